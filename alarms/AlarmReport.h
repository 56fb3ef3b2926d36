#pragma once
// Reading daily alarm logs for the viewer, over their text only.
#include <QList>
#include <QString>
#include <QStringList>

// A file opened in the viewer: one row per line, its fields split at every comma, up to the
// first empty line.
QList<QStringList> alfRows(const QStringList& lines);
// The custom report's rows of one file: every line that holds `find` (literally, without regard
// to case), as its first five fields; a shorter line fills the fields it has.
QList<QStringList> alfMatches(const QStringList& lines, const QString& find);
