#pragma once
// The notebook file of a device's general or service notes ("General Notes_<n>.nts").
//
// Layout (UTF-8, CR LF written, LF also read):
//   Kestova Notes 1
//   Headers<TAB><date/time heading><TAB><notes heading><TAB><heading row height>
//   Notes<TAB><count>
//   <row height><TAB><date/time><TAB><text>          one line per note, newest first
//   End
// Texts escape "\" as "\\", TAB as "\t", CR as "\r" and LF as "\n"; no other escape exists.
// Row heights are whole grid units (1..999); a note's text holds at most 300 characters.
// Anything else, a missing line or a count that does not match, makes the file damaged: it is
// read whole or not at all.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace notesfile {
constexpr int kMaxText = 300;
constexpr int kMaxHeight = 999;

struct Note {
    QString when;  // "<short date> - <long time>" of its creation
    QString text;
    int height = 65;
    bool operator==(const Note&) const = default;
};

struct Notebook {
    QString whenHeading = QStringLiteral("Date/Time");
    QString textHeading = QStringLiteral("User Notes");
    int headingHeight = 15;
    QList<Note> notes;  // newest first
    bool operator==(const Notebook&) const = default;
};

QByteArray write(const Notebook& book);
// The notebook a file's bytes hold; nullopt when they are damaged in any way.
std::optional<Notebook> read(const QByteArray& bytes);

// Replaces the file atomically; false when it could not be written (the old file stays whole).
bool save(const QString& path, const Notebook& book);
}  // namespace notesfile
