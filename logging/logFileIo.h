#pragma once
// Writing data and signature files: each line goes to the file in one write and is handed to
// the system before the call returns, so a station killed between two lines leaves every
// written line whole. A write that the disk cuts short is taken back.
#include "core/Failure.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace logio {
// Creates the file anew (an existing one is replaced) holding these bytes.
std::optional<Failure> create(const QString& path, const QByteArray& bytes);
// Appends the bytes; a missing file is created.
std::optional<Failure> append(const QString& path, const QByteArray& bytes);
// The last line of a file without its line end; empty when the file is missing or empty.
QString lastLine(const QString& path);
// The station's file-error numbers for a system error number.
Failure fromErrno(int err);
// True for the file errors that stop a log: 52, 53, 54, 57, 61, 67 and 68.
bool stopsLog(qint32 number);
}  // namespace logio
