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


// Opens `path` only when it is a plain file: the name is looked at first (a missing one passes
// only when `oflags` creates it) and the opened descriptor once more, so a name swapped in
// between is refused too. O_NONBLOCK: a FIFO put there since the look opens at once (a writer's
// open fails with ENXIO) instead of waiting; the flag is cleared again on the plain file.
int openPlain(const QString& path, int oflags, mode_t mode) {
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
    } else if (errno != ENOENT || !(oflags & O_CREAT)) {
        return -1;
    }
    int fd;
    do fd = ::open(name.constData(), oflags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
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
}  // namespace

int openFd(const QString& path) { return openPlain(path, O_RDONLY, 0); }

int openWriteFd(const QString& path, int flags, unsigned mode) { return openPlain(path, flags | O_WRONLY | O_CREAT, mode_t(mode)); }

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
