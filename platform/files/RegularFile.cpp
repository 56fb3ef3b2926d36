#include "platform/files/RegularFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {
namespace {
// errno for a name that is there but is no plain file.
int refusal(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : EINVAL; }
}  // namespace

int openFd(const QString& path) {
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = refusal(st);
        return -1;
    }
    // O_NONBLOCK: should the name have become a FIFO since the look, open() returns at once
    // instead of waiting for a writer; the look below refuses it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    int e = 0;
    if (::fstat(fd, &st) != 0) e = errno;
    else if (!S_ISREG(st.st_mode)) e = refusal(st);
    if (e != 0) {
        ::close(fd);
        errno = e;
        return -1;
    }
    // Plain files ignore the flag; cleared all the same so reads behave as they always do.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int openWriteFd(const QString& path, int flags, unsigned mode) {
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = refusal(st);
            return -1;
        }
    } else if (errno != ENOENT) {
        return -1;
    }
    // O_NONBLOCK: a FIFO put there since the look fails at once (ENXIO) instead of waiting.
    int fd;
    do fd = ::open(name.constData(), flags | O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode_t(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENXIO) errno = EINVAL;
        return -1;
    }
    int e = 0;
    if (::fstat(fd, &st) != 0) e = errno;
    else if (!S_ISREG(st.st_mode)) e = refusal(st);
    if (e != 0) {
        ::close(fd);
        errno = e;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

int writeWhole(int fd, const QByteArray& bytes) {
    struct stat st {};
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            if (done > 0 && before >= 0) {
                const int undone = ::ftruncate(fd, before);
                (void)undone;  // nothing more can be done for the file
            }
            return err;
        }
        done += n;
    }
    return 0;
}

bool open(QFile& f, const QString& path) {
    if (f.isOpen()) f.close();
    const int fd = openFd(path);
    if (fd < 0) return false;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool isRegular(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace regularfile
