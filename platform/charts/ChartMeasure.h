#pragma once
// What the chart's data cursor can measure over the points of a channel in view (gaps, NaN
// values, are skipped).
#include <QPointF>
#include <QVector>

#include <optional>

namespace chartmeasure {
// Highest minus lowest value; nothing without a value.
std::optional<double> peakToPeak(const QVector<QPointF>& points);
// X distance between the last two upward crossings of the values' middle (halfway between their
// lowest and highest): the period of an oscillating loop; nothing with fewer than two crossings.
std::optional<double> period(const QVector<QPointF>& points);
}  // namespace chartmeasure
