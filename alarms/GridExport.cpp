/*
 * Reads a table widget as plain strings and joins such strings into comma-separated text.
 * Headings, rows and widths skip hidden columns by the same test, so the three lists match column
 * by column.
 */
#include "alarms/GridExport.h"

#include "platform/widgets/GridFit.h"

#include <QTableWidget>

QByteArray gridCsv(const QStringList& headers, const QList<QStringList>& rows) {
    QByteArray out;
    // An empty heading list writes no line at all, whereas an empty row still writes its CR LF.
    if (!headers.isEmpty()) out += headers.join(QLatin1Char(',')).toLatin1() + "\r\n";
    for (const QStringList& r : rows) out += r.join(QLatin1Char(',')).toLatin1() + "\r\n";
    return out;
}

QStringList visibleHeaders(const QTableWidget& grid) {
    QStringList out;
    for (int c = 0; c < grid.columnCount(); ++c)
        if (!grid.isColumnHidden(c)) out << (grid.horizontalHeaderItem(c) ? grid.horizontalHeaderItem(c)->text() : QString());
    return out;
}

QList<QStringList> visibleRows(const QTableWidget& grid) {
    QList<QStringList> out;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c)
            if (!grid.isColumnHidden(c)) cells << (grid.item(r, c) ? grid.item(r, c)->text() : QString());
        out << cells;
    }
    return out;
}

QList<int> visibleWidthsInChars(const QTableWidget& grid) {
    QList<int> out;
    // The minimum of 1 keeps the division below valid. A 130 pixel column with 7 pixel characters
    // gives 18, and a very narrow one still gives 4.
    const int charPx = qMax(1, grid.fontMetrics().averageCharWidth());
    for (int c = 0; c < grid.columnCount(); ++c)
        if (!grid.isColumnHidden(c)) out << qMax(4, grid.columnWidth(c) / charPx);
    return out;
}

int columnPx(const QTableWidget&, int chars) { return gridfit::chars(chars) + 10; }
