#pragma once
// One sampling tick of a real-time trend: every plotTrend + 1 ticks each pen's live value goes
// to its chart channel, all pens of one sample at the same X. A pen that cannot be sampled
// (row outside the table, text that is no number, no channel for it) gets a gap, the other
// pens go on, and its failure is logged once until it samples again.
#include <QSet>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

class ChartView;

class TrendSampler {
public:
    QVector<int16_t> pens;  // tagDatabase rows, in channel order
    double plotTrend = 0;
    int16_t timerCounter = 0;

    // Failure lines go to `log(description, number)`.
    using Log = std::function<void(const QString& description, int number)>;
    // Returns true when this tick took a sample.
    bool tick(ChartView& chart, double x, const Log& log);
    // A new pen list starts without failure episodes.
    void setPens(const QVector<int16_t>& p);

private:
    QSet<int> m_failing;  // pens whose last sample failed
    bool m_counterStuck = false;
};
