/*
 * Stateless conversions from time spans, slider positions and live values to plain numbers.
 */
#include "trends/trendRules.h"

#include <cmath>

namespace trendrules {
SampleRate sampleRate(double days, double hours, double minutes) {
    const double s = days * 24 * 60 * 60 + hours * 60 * 60 + minutes * 60;
    const double t = s / 1000;
    if (t < -1) return {1, 1000};
    // One minute gives 60 / 1000 = 0.06 and a 100 ms interval; one day gives 86.4, so 86
    // one-second ticks.
    if (t <= 0.06) return {1, 100};
    return {std::nearbyint(t), 1000};
}

double zoomSpan(int& position, double base) {
    // Position 99 leaves 1% of base; 100 would give a zero span.
    if (position == 100) position = 99;
    return (100 - position) * 0.01 * base;
}

int minutesOfSpan(double days) {
    if (!std::isfinite(days)) return 0;
    const double frac = days - std::floor(days);
    // Rounding absorbs floating-point error before the minutes are cut; the modulo wraps 86400 to
    // 0.
    const long long secs = std::llround(frac * 86400.0) % 86400;
    return int((secs / 60) % 60);
}

std::optional<double> liveNumber(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty()) return 0.0;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d)) return std::nullopt;
        return d;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}
}  // namespace trendrules
