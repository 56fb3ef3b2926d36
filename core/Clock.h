#pragma once
// The station's wall clock; tests move it to cross midnight and the like.
#include <QDateTime>
#include <QString>
#include <functional>

namespace clockx {
QDateTime now();
void setSource(std::function<QDateTime()> source);  // empty restores the system clock
// Date and time as the system writes them (short date, time with seconds).
QString dateText(const QDate& d);
QString timeText(const QTime& t);
// "<date> at <time>" of the clock's present moment, as the printouts' headers write it.
QString nowAtText();
// "<date> - <time>" of the present moment: the stamp of grid rows (alarms, notes, errors).
QString nowStampText();
}  // namespace clockx
