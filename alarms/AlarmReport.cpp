/*
 * Splits log lines into rows at their commas; alfRows stops at an empty line, while alfMatches
 * reads on to the end.
 */
#include "alarms/AlarmReport.h"

QList<QStringList> alfRows(const QStringList& lines) {
    QList<QStringList> out;
    for (const QString& l : lines) {
        if (l.isEmpty()) break;
        out << l.split(QLatin1Char(','));
    }
    return out;
}

QList<QStringList> alfMatches(const QStringList& lines, const QString& find) {
    QList<QStringList> out;
    // Every line contains the empty string, so without this test all would match.
    if (find.isEmpty()) return out;
    for (const QString& l : lines) {
        if (!l.contains(find, Qt::CaseInsensitive)) continue;
        // "a,b" gains three empty fields; a line of seven loses two.
        QStringList f = l.split(QLatin1Char(','));
        while (f.size() < 5) f << QString();
        out << f.mid(0, 5);
    }
    return out;
}
