/*
 * Measures a channel's swing and its period in passes over the points, the period by interpolating
 * where the values rise through their middle.
 */
#include "platform/charts/ChartMeasure.h"

#include <cmath>

namespace chartmeasure {
std::optional<double> peakToPeak(const QVector<QPointF>& points) {
    std::optional<double> lo, hi;
    for (const QPointF& p : points) {
        if (std::isnan(p.y())) continue;
        lo = lo ? std::min(*lo, p.y()) : p.y();
        hi = hi ? std::max(*hi, p.y()) : p.y();
    }
    if (!lo) return std::nullopt;
    return *hi - *lo;
}

std::optional<double> period(const QVector<QPointF>& points) {
    std::optional<double> lo, hi;
    for (const QPointF& p : points) {
        if (std::isnan(p.y())) continue;
        lo = lo ? std::min(*lo, p.y()) : p.y();
        hi = hi ? std::max(*hi, p.y()) : p.y();
    }
    // A flat line has no middle to cross.
    if (!lo || *hi <= *lo) return std::nullopt;
    const double mid = (*lo + *hi) / 2;
    std::optional<double> last, before;
    const QPointF* prev = nullptr;
    for (const QPointF& p : points) {
        if (std::isnan(p.y())) {
            // Forgetting the point before a gap keeps a crossing from being interpolated across
            // it.
            prev = nullptr;
            continue;
        }
        // Below, then at or above: a point exactly on the middle counts once.
        if (prev && prev->y() < mid && p.y() >= mid) {
            // Where the line between the two points crosses the middle.
            const double f = (mid - prev->y()) / (p.y() - prev->y());
            before = last;
            last = prev->x() + f * (p.x() - prev->x());
        }
        prev = &p;
    }
    if (!last || !before) return std::nullopt;
    return *last - *before;
}
}  // namespace chartmeasure
