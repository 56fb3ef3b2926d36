#pragma once
// Rules the trend windows, the set-up dialog and the tuning trend share.
#include <QVariant>

#include <cstdint>
#include <optional>

namespace trendrules {
// Sampling for a time span: the ticks let pass between samples and the timer interval.
struct SampleRate {
    double plotTrend;
    int intervalMs;
};
SampleRate sampleRate(double days, double hours, double minutes);

// A zoom slider's span: position 100 is put back to 99 (p is changed); -100 doubles the base.
double zoomSpan(int& position, double base);

// Minutes within the hour of a span in days read as a time of day, to the nearest second.
int minutesOfSpan(double days);

// A tagDatabase live value as a number: empty counts as 0, text must be a number.
std::optional<double> liveNumber(const QVariant& v);
}  // namespace trendrules
