#include "platform/modbus/SerialLine.h"

#include <QFile>

#include <asm/termbits.h>  // termios2, for a rate without a B constant (not with <termios.h>: they clash)
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
speed_t standardRate(qint32 baud) {
    switch (baud) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        default: return 0;
    }
}
}  // namespace

bool SerialLine::open(const SerialSettings& s) {
    close();
    const QByteArray path = QFile::encodeName(s.device());
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Only a terminal is a line: a plain file, a FIFO or /dev/null would read as ever ready.
    if (!::isatty(fd)) {
        ::close(fd);
        return false;
    }
    // The station's own line: no other program opens it while the station has it.
    ::ioctl(fd, TIOCEXCL);
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) == 0) {
        // Raw: no echo, no line editing, no character translation, no flow control.
        t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
        t.c_oflag &= ~tcflag_t(OPOST);
        t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CBAUD);
        t.c_cflag |= CREAD | CLOCAL;
        switch (s.dataBits) {
            case QSerialPort::Data5: t.c_cflag |= CS5; break;
            case QSerialPort::Data6: t.c_cflag |= CS6; break;
            case QSerialPort::Data7: t.c_cflag |= CS7; break;
            default: t.c_cflag |= CS8; break;
        }
        if (s.parity == QSerialPort::EvenParity) t.c_cflag |= PARENB;
        if (s.parity == QSerialPort::OddParity) t.c_cflag |= PARENB | PARODD;
        if (s.parity != QSerialPort::NoParity) t.c_iflag |= INPCK;
        if (s.stopBits == QSerialPort::TwoStop) t.c_cflag |= CSTOPB;
        const speed_t rate = standardRate(s.baud);
        if (rate != 0) {
            t.c_cflag |= rate;
            t.c_ispeed = t.c_ospeed = s.baud;
        } else {
            t.c_cflag |= BOTHER;
            t.c_ispeed = t.c_ospeed = static_cast<speed_t>(s.baud);
        }
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::ioctl(fd, TCSETS2, &t);  // refused by some pseudo-terminals: the line still works
    }
    ::ioctl(fd, TCFLSH, TCIOFLUSH);
    m_fd = fd;
    return true;
}

void SerialLine::close() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}

ssize_t SerialLine::read(char* buf, size_t size) {
    if (m_fd < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, size);
        if (n > 0) return n;
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

ssize_t SerialLine::write(const char* buf, size_t size) {
    if (m_fd < 0) return -1;
    for (;;) {
        const ssize_t n = ::write(m_fd, buf, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

void SerialLine::dropInput() {
    if (m_fd >= 0) ::ioctl(m_fd, TCFLSH, TCIFLUSH);
}
