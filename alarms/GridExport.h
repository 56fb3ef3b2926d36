#pragma once
// A grid written as comma-separated text: no quotes, "," between cells, CR LF after each row.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;

QByteArray gridCsv(const QStringList& headers, const QList<QStringList>& rows);
// The visible columns of a table widget, its heading row first.
QStringList visibleHeaders(const QTableWidget& grid);
QList<QStringList> visibleRows(const QTableWidget& grid);
QList<int> visibleWidthsInChars(const QTableWidget& grid);
// A column wide enough for `chars` characters (grown with the font as twips are).
int columnPx(const QTableWidget& grid, int chars);
