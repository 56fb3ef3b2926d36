#pragma once
// Dated notes kept with a schedule: one file per schedule base name in the family's schedules
// folder ("<base>_N.nts"), written whole with every save of the schedule.
//
// File: the line "KESTOVA PROFILE NOTES 2", then one line per note, newest first:
// stamp TAB row height TAB text, with "\\", tab and line breaks in the text escaped
// as "\\\\", "\\t", "\\n" and "\\r". UTF-8, CR LF, so that a note keeps every character
// typed. Files of the first version ("KESTOVA PROFILE NOTES 1", Latin-1) are still read.
#include <QList>
#include <QString>

struct ProfileNote {
    QString stamp;  // "<short date> - <time>" when it was created
    QString text;
    int height = 30;
    bool operator==(const ProfileNote&) const = default;
};

namespace profilenotes {
constexpr int kMaxText = 300;
// <projectFolder>/<folder>/<base name of schedulePath>_N.nts
QString pathFor(const QString& projectFolder, const QString& folder, const QString& schedulePath);
QByteArray encode(const QList<ProfileNote>& notes);
// False for a file that is not a notes file or is damaged.
bool decode(const QByteArray& bytes, QList<ProfileNote>* notes);
// A new note's stamp in the user's short date and time formats.
QString stampNow();
}  // namespace profilenotes
