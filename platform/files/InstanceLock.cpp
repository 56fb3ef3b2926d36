/*
 * Holds an flock lock for as long as m_fd stays open; closing the descriptor gives the lock up,
 * and the lock file itself is left in place.
 */
#include "platform/files/InstanceLock.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

QString InstanceLock::lockPath(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QLatin1Char('/') + name + QStringLiteral(".lock");
}

bool InstanceLock::acquire(const QString& name) {
    if (m_fd >= 0) return true;
    const QByteArray path = QFile::encodeName(lockPath(name));
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
    // the lock on after this process ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // cannot tell: let the station run rather than refuse it
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
