#pragma once
// The setpoint course of a profile over time: from (0, 0), each Ramp and Dwell stage adds its
// duration and ends at its setpoint, an End stage adds its End SP at the same time, a Jump stage
// adds nothing. Only defined for ramp times, never for ramp rates.
#include "profilers/StageProfile.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>

class QCustomPlot;

namespace profileplot {
// loop 1 or 2; rows: the stages shown (the profile's total).
QVector<QPointF> points(const StageProfile& profile, int loop, int rows);

struct Channel {
    QString title;
    QColor color;
    QVector<QPointF> points;
};
// Draws the channels with one repaint; the time axis is titled for the schedule's base name.
void draw(QCustomPlot& plot, const QVector<Channel>& channels, const QString& scheduleBase);
}  // namespace profileplot
