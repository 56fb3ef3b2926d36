#pragma once
// Time on the charts: day numbers (days since 30 December 1899, the time of day as the
// fraction) and the chart's date-and-time label letters: d dd day, m mm month, mmm its short
// name, yy yyy year, h hh hour, nn minutes, ss seconds, zzz milliseconds, am/pm a 12-hour clock.
#include <QDateTime>
#include <QString>

namespace charttime {
// To the whole second, as every sample is stamped.
double dayNumber(const QDateTime& t);
QDateTime fromDayNumber(double days);
QString format(double days, const QString& fmt);
// Where the time of day starts in a format that writes the date first and the time after a
// blank ("m/d/yy h:nn:ss am/pm" gives 7); -1 for a format without those two parts.
int timePartAt(const QString& fmt);
}  // namespace charttime
