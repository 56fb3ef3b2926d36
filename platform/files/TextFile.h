#pragma once
// Plain-text project files: Latin-1, CR LF written, CR LF or LF read.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace textfile {
// All lines of a file without their line ends; nullopt when it cannot be opened or is no plain
// file (a FIFO, device, folder or socket is refused before it is opened, never waited on).
// A final line end does not make an extra empty line. Without a cap: for files whose format sets
// no bound (logs); a file of a known format is read with one of the overloads below.
std::optional<QStringList> readLines(const QString& path);
// The whole file as bytes; nullopt when it cannot be opened.
std::optional<QByteArray> readAll(const QString& path);

// The same for a file of a known format: one larger than `maxBytes` is refused (nullopt, as a
// damaged file) without being read, so a file far larger than its format can hold costs no memory.
std::optional<QStringList> readLines(const QString& path, qint64 maxBytes);
std::optional<QByteArray> readAll(const QString& path, qint64 maxBytes);
// A generous cap for a format of at most `lines` lines of at most `lineChars` characters each:
// twice that, and never less than 4 KB.
constexpr qint64 capFor(qint64 lines, qint64 lineChars) { return 2 * lines * (lineChars + 2) + 4096; }
// Widest values the formats hold, for the caps: a number, a name or text, a folder path.
constexpr qint64 numberChars = 32, nameChars = 256, pathChars = 4096;

// Replaces the whole file atomically: a failed write leaves the old file whole. Temporaries
// that a killed save of the same file left beside it ("<name>.XXXXXX"), untouched for minutes,
// are removed first. An existing file keeps its permissions.
bool writeLines(const QString& path, const QStringList& lines, const char* eol = "\r\n");
bool writeAll(const QString& path, const QByteArray& bytes);
// The same for files holding users, passwords, rights or mail settings: readable and writable
// by their owner alone, whatever the file was before.
bool writePrivateLines(const QString& path, const QStringList& lines);

// Appends one line in one write (logs that are only ever appended to): a line the disk cuts
// short is taken back, false returned. A missing file is created; anything but a plain file is
// refused, a FIFO without waiting for a reader.
bool appendLine(const QString& path, const QString& line, const char* eol = "\r\n");

// Lines of Latin-1 text split at LF, a CR before it dropped; a final line end adds no line.
QStringList splitLines(const QByteArray& text);

// One field of a comma-separated log line, whatever its source: line breaks and other control
// characters become blanks and commas are dropped, so it can neither add nor shift fields.
QString recordField(const QString& s);
// The same for the logs that spreadsheets and CSV readers open (audit trail, alarm log, error
// log): a double quote is dropped too, as a quote would make such a reader join fields, and
// lines, up to the next one.
QString csvField(const QString& s);

// Numbers in files use the C locale whatever the user's locale.
std::optional<qint16> toInt16(const QString& s);
std::optional<double> toDouble(const QString& s);
// "True"/"False" or a number (0 = False, anything else = True).
std::optional<bool> toSwitch(const QString& s);
// A switch kept as the text read ("1"/"0" as the configurator writes it, or "True"/"False"):
// anything that is no switch counts as off.
bool switchOn(const QString& s);
QString fromDouble(double v);

// A number as shown on screens and pages: at most 15 significant digits, no trailing zeros, no "-0".
QString plainNumber(double v);
// A table value as shown: a number as its plain text, a text unchanged.
QString plainValue(const QVariant& v);
}  // namespace textfile
