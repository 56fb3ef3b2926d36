/*
 * Writes bytes to log files through file descriptors and turns system error numbers into the
 * station's numbered failures. Creating and appending differ just in the open flag and share one
 * routine, where an empty optional means success. The number in a Failure is what the logger later
 * gives to stopsLog to decide whether a log may go on.
 */
#include "logging/logFileIo.h"

#include "platform/files/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logio {
namespace {
std::optional<Failure> writeWhole(int fd, const QByteArray& bytes) {
    if (const int err = regularfile::writeWhole(fd, bytes)) return fromErrno(err);
    return std::nullopt;
}

std::optional<Failure> openAndWrite(const QString& path, int flags, const QByteArray& bytes) {
    if (path.isEmpty()) return fromErrno(EINVAL);
    const int fd = regularfile::openWriteFd(path, flags, 0644);
    if (fd < 0) return fromErrno(errno);
    auto f = writeWhole(fd, bytes);
    // Closing can be the first place a write error shows, so it counts too, but an earlier failure
    // is kept because it is nearer the cause. An interrupted close is not taken as a failure.
    if (::close(fd) != 0 && !f && errno != EINTR) f = fromErrno(errno);
    return f;
}
}  // namespace

std::optional<Failure> create(const QString& path, const QByteArray& bytes) { return openAndWrite(path, O_TRUNC, bytes); }

std::optional<Failure> append(const QString& path, const QByteArray& bytes) { return openAndWrite(path, O_APPEND, bytes); }

QString lastLine(const QString& path) {
    QFile f(path);
    if (!regularfile::open(f, path)) return QString();
    const qint64 size = f.size();
    // A record line is a few hundred characters: the tail of the file holds the last one whole.
    const qint64 from = size > 8192 ? size - 8192 : 0;
    f.seek(from);
    // Line ends at the tail must go first, or the last break found would be the one that closes
    // the final line and the result would be empty.
    QByteArray tail = f.readAll();
    while (tail.endsWith('\n') || tail.endsWith('\r')) tail.chop(1);
    const qsizetype nl = tail.lastIndexOf('\n');
    return QString::fromLatin1(nl < 0 ? tail : tail.mid(nl + 1));
}

Failure fromErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return {53, QStringLiteral("File not found")};
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return {61, QStringLiteral("Disk full")};
    case EMFILE:
    case ENFILE:
        return {67, QStringLiteral("Too many files")};
    case ENXIO:
    case ENODEV:
        return {68, QStringLiteral("Device unavailable")};
    case EINVAL:
    case ENAMETOOLONG:
        return {52, QStringLiteral("Bad file name or number")};
    case EISDIR:
        return {54, QStringLiteral("Bad file mode")};
    case EACCES:
    case EPERM:
    case EROFS:
        return {75, QStringLiteral("Path/File access error")};
    default:
        return {57, QStringLiteral("Device I/O error")};
    }
}

// 75, the access error, is left out: writeSlot then keeps the log active and tries again with the
// next row.
bool stopsLog(qint32 number) {
    switch (number) {
    case 52: case 53: case 54: case 57: case 61: case 67: case 68:
        return true;
    default:
        return false;
    }
}
}  // namespace logio
