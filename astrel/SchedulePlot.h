#pragma once
// The schedule as a plot of its loop set points over time, and the printout of its grid.
#include "astrel/profileCls.h"

#include <QDateTime>
#include <QPointF>
#include <QStringList>
#include <QVector>

class ChartView;
class QPrinter;

namespace astrel {
constexpr int kMaxPlotChannels = 7;
// (0, 0), then per stage the time at its end in hours and the SP of that loop (by loop number).
QVector<QPointF> schedulePoints(const profileCls& m, int loop);
// One channel per loop (the first seven), titled by its tag; X titled with the schedule's name.
void plotSchedule(ChartView& chart, const profileCls& m, const QVector<int>& loops, const QStringList& titles,
                  const QString& baseName);
// The grid as printed: headers, rows of cell texts, "Schedule:<path> - Printed at - ..." above.
QString scheduleGridHtml(const QStringList& headers, const QVector<QStringList>& rows, const QString& path,
                         const QDateTime& when);
void printScheduleGrid(QPrinter& printer, const QString& html);
}  // namespace astrel
