/*
 * Turns timer ticks into chart points. A tick either moves timerCounter towards plotTrend or, once
 * it has got there, samples the pens and sets it back to 0: with plotTrend 2, two ticks count and
 * the third samples. Pen i feeds channel i, so the pen list and the chart's channels must be kept
 * in the same order.
 */
#include "trends/TrendSampler.h"

#include "comms/commsCls.h"
#include "core/Failure.h"
#include "core/Services.h"
#include "platform/charts/ChartView.h"
#include "trends/trendRules.h"

void TrendSampler::setPens(const QVector<int16_t>& p) {
    pens = p;
    // Failures are remembered by pen index, and an index can stand for another tag once the list
    // changes.
    m_failing.clear();
}

bool TrendSampler::tick(ChartView& chart, double x, const Log& log) {
    if (chart.channelCount() == 0) return false;
    if (timerCounter < plotTrend) {
        if (timerCounter == 32767) {
            // A divider beyond the counter's range never samples: said once, not every tick.
            if (!m_counterStuck) log(QStringLiteral("Overflow"), failure::Overflow);
            m_counterStuck = true;
            return false;
        }
        ++timerCounter;
        return false;
    }
    m_counterStuck = false;
    const commsCls& c = *svc().comms;
    for (int i = 0; i < pens.size(); ++i) {
        const int row = pens[i];
        QString why;
        int number = 0;
        std::optional<double> v;
        // The row is tested before tag() is asked for it.
        if (row < 0 || row > commsCls::tagDbSize) {
            why = QStringLiteral("Subscript out of range");
            number = failure::SubscriptOutOfRange;
        } else if (!(v = trendrules::liveNumber(c.tag(tagcol::LiveValue, row)))) {
            why = QStringLiteral("Type mismatch");
            number = failure::TypeMismatch;
        } else if (i >= chart.channelCount()) {
            why = QStringLiteral("Subscript out of range");
            number = failure::SubscriptOutOfRange;
        }
        if (number == 0) {
            chart.addPoint(i, x, *v);
            m_failing.remove(i);
            continue;
        }
        // A pen without a channel has nowhere to put a gap and gets only the log line.
        if (i < chart.channelCount()) chart.addGap(i, x);
        if (!m_failing.contains(i)) {
            m_failing.insert(i);
            log(QStringLiteral("%1 (pen %2, row %3)").arg(why).arg(i + 1).arg(row), number);
        }
    }
    timerCounter = 0;
    return true;
}
