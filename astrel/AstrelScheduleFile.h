#pragma once
// Astrel schedule files: 100 lines (the header, then stages 1..99) of 28 comma-separated
// numbers, C locale, CR LF after every line. The reader is a pure function over the text and
// checks the whole file before anyone touches the model.
#include "astrel/profileCls.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace astrel {

// A word as file text: whole numbers without point or exponent, others with "." and at most
// 15 significant digits.
QByteArray numberText(double v);
QByteArray formatSchedule(const ScheduleTable& t);

// The table of a file's text; nullopt for a file that is not exactly 100 lines (CR LF or a
// lone CR ending each) of at least 28 plain numbers, whose stage count is not 1..99, or whose
// minutes/seconds or recycle word of a stage in use is no 16-bit word. Fields after the 28th
// are ignored.
std::optional<ScheduleTable> parseSchedule(const QByteArray& text);

// The file's name without folders, cut before its first "." (Batch.A.txt gives Batch).
QString scheduleBaseName(const QString& path);
// A name a schedule may be saved under: 1..10 characters, no folder separator.
bool scheduleNameAllowed(const QString& base);

// The whole file written atomically; the error text ("" on success).
QString writeScheduleFile(const QString& path, const ScheduleTable& t);
// nullopt when the file cannot be read or is refused.
std::optional<ScheduleTable> readScheduleFile(const QString& path);

// Opens a file into the model and makes it the current file; a refused file changes neither.
bool loadSchedule(profileCls& model, QString& currentPath, const QString& file);
// Writes the model under its file's base name; the error text ("" on success). The current
// path changes only on success.
QString saveSchedule(profileCls& model, QString& currentPath, const QString& file);

// The notes file of a schedule: "<projectFolder>/Schedules/<base>_N.nts", whatever folder the
// schedule lies in; empty for a base name that could reach outside that folder.
QString scheduleNotesPath(const QString& projectFolder, const QString& scheduleFile);

inline QString notCompatibleText() {
    return QStringLiteral("Schedule file is not compatible, empty or damaged. Please select another file.");
}

}  // namespace astrel
