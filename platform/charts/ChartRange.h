#pragma once
// The range an axis fitted to data shows: the data's lowest to highest value with room at
// either end, so that a trace at either end and the markers on it stand inside the frame
// instead of on its border; a single value stands in the middle of a span of 1.
#include <cmath>
#include <utility>

namespace chartrange {
inline constexpr double kRoom = 0.05;  // of the data's span, at each end

inline std::pair<double, double> withRoom(double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return {0, 1};
    if (hi - lo <= 1e-12 * std::max(1.0, std::abs(lo))) return {lo - 0.5, lo + 0.5};
    const double room = (hi - lo) * kRoom;
    return {lo - room, hi + room};
}
}  // namespace chartrange
