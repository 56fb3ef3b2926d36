#pragma once
// Opening a file for reading only when it is a plain file. A FIFO in a file's place would hold
// the reader in open() until some writer came, a device (/dev/zero) would never end, and a
// folder or socket is no file at all: each is refused before it is opened. The name is looked
// at first and the opened descriptor once more, so a name swapped in between is refused too;
// the open itself never waits.
#include <QByteArray>
#include <QString>

class QFile;

namespace regularfile {
// A read-only descriptor of `path` (a link to a plain file counts), or -1 with errno set
// (ENOENT, EACCES, ..., or EINVAL for a FIFO, device or socket, EISDIR for a folder).
int openFd(const QString& path);
// The same, owned by `f`. False, with `f` closed and its name as it was, on refusal (so
// f.exists() still tells a missing file from one refused); once open, Qt keeps no name for it.
bool open(QFile& f, const QString& path);
// A write-only descriptor of `path`, `flags` adding O_APPEND or O_TRUNC; a missing file is
// created with `mode` (less the umask). Anything but a plain file is refused as openFd refuses
// it: a FIFO never holds the writer until some reader comes, a device is never written.
int openWriteFd(const QString& path, int flags, unsigned mode = 0666);
// Writes all of `bytes` at the descriptor's position (the end, for O_APPEND). On failure the
// file is cut back to the size it had, so no half line is left behind, and the system's error
// number is returned (ENOSPC for a write that made no progress); 0 when all was written.
int writeWhole(int fd, const QByteArray& bytes);
// Whether `path` names a plain file now (a link to one counts).
bool isRegular(const QString& path);
}  // namespace regularfile
