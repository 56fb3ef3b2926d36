#include "platform/charts/ChartTicker.h"

#include "platform/charts/ChartTime.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDay = 86400;
constexpr int kMaxTicks = 2000;

// The finest step, in seconds, whose labels a format tells apart.
double resolution(const QString& format) {
    QString f = format.toLower();
    f.remove(QStringLiteral("am/pm"));
    if (f.contains(QLatin1Char('z'))) return 0.001;
    if (f.contains(QLatin1Char('s'))) return 1;
    if (f.contains(QLatin1Char('n'))) return 60;
    if (f.contains(QLatin1Char('h'))) return 3600;
    if (f.contains(QLatin1Char('d'))) return kDay;
    if (f.contains(QLatin1Char('m'))) return 31 * kDay;
    if (f.contains(QLatin1Char('y'))) return 366 * kDay;
    return 1;
}
}  // namespace

double ChartTicker::timeStep(double seconds, const QString& format) {
    // Steps a clock or a calendar reads at a glance; days beyond two weeks are about a month,
    // a quarter, half a year and years.
    static const double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30,
                                    60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200,
                                    kDay, 2 * kDay, 3 * kDay, 7 * kDay, 14 * kDay, 30 * kDay, 61 * kDay, 91 * kDay, 182 * kDay,
                                    365 * kDay, 730 * kDay, 1826 * kDay, 3652 * kDay};
    double want = std::max(seconds, resolution(format));
    if (!std::isfinite(want)) want = 1;
    for (double s : kSteps)
        if (s >= want * (1 - 1e-9)) return s;
    double s = kSteps[std::size(kSteps) - 1];
    while (s < want) s *= 10;
    return s;
}

double ChartTicker::wholeStep(double seconds, const QString& format, const std::function<bool(double)>& fits) {
    // From the coarsest unit down: as many of it as the step needs, until one fits.
    static const double kUnits[] = {kDay, 43200, 21600, 10800, 3600, 1800, 900, 600, 300, 60, 30, 15, 10, 5,
                                    1,    0.5,   0.1,   0.05,  0.01, 0.005, 0.001};
    const double want = std::max(seconds, resolution(format));
    if (!std::isfinite(want)) return 1;
    double step = want;
    for (double u : kUnits) {
        if (u < resolution(format) * (1 - 1e-9)) break;
        step = std::ceil(want / u * (1 - 1e-9)) * u;
        if (fits(step)) return step;
    }
    return step;
}

double ChartTicker::valueStep(double v, int decimals) {
    const double finest = std::pow(10.0, -std::clamp(decimals, 0, 15));
    double want = std::max(v, finest);
    if (!std::isfinite(want) || want <= 0) return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(want)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= want * (1 - 1e-9)) return m * decade;
    return 10 * decade;
}

QString ChartTicker::label(double tick) const {
    if (dateTime && m_lines == 2) {
        const int at = charttime::timePartAt(format);
        if (at > 0) return charttime::format(tick, format.left(at).trimmed()) + QLatin1Char('\n') + charttime::format(tick, format.mid(at));
    }
    if (dateTime) return charttime::format(tick, format);
    return QString::number(tick == 0 ? 0.0 : tick, 'f', std::clamp(decimals, 0, 15));
}

bool ChartTicker::horizontal() const { return !m_axis || m_axis->orientation() == Qt::Horizontal; }

const ChartTicker::Text& ChartTicker::text(double tick) {
    const QFont font = m_axis->tickLabelFont();
    if (font != m_textsFont || format != m_textsFormat || decimals != m_textsDecimals || dateTime != m_textsDateTime ||
        m_lines != m_textsLines || m_texts.size() > 2000) {
        m_texts.clear();
        m_textsFont = font;
        m_textsFormat = format;
        m_textsDecimals = decimals;
        m_textsDateTime = dateTime;
        m_textsLines = m_lines;
    }
    auto it = m_texts.find(tick);
    if (it == m_texts.end()) {
        const QString t = label(tick);
        it = m_texts.insert(tick, {t, QFontMetrics(font).boundingRect(0, 0, 0, 0, Qt::TextDontClip, t)});
    }
    return *it;
}

const ChartTicker::Widest& ChartTicker::widest() {
    const QFont font = m_axis->tickLabelFont();
    if (m_widest.one >= 0 && m_widest.font == font && m_widest.format == format) return m_widest;
    m_widest = {font, format, 0, 0};
    const QFontMetrics fm(font);
    const auto width = [&](const QString& t) { return fm.boundingRect(0, 0, 0, 0, Qt::TextDontClip, t).width(); };
    const int at = charttime::timePartAt(format);
    const QString date = at > 0 ? format.left(at).trimmed() : QString(), time = at > 0 ? format.mid(at) : QString();
    // Every month's name and number, two-digit days, hours, minutes and seconds, morning and
    // afternoon: the widest each field can be.
    for (int month = 1; month <= 12; ++month)
        for (int hour : {10, 22}) {
            const double t = charttime::dayNumber(QDateTime(QDate(2088, month, 28), QTime(hour, 58, 58))) + 0.888 / kDay;
            m_widest.one = std::max(m_widest.one, width(charttime::format(t, format)));
            if (at > 0)
                m_widest.two = std::max({m_widest.two, width(charttime::format(t, date)), width(charttime::format(t, time))});
        }
    return m_widest;
}

QRect ChartTicker::labelRect(double tick, const QRect& b) const {
    const int at = int(std::lround(m_axis->coordToPixel(tick)));
    if (horizontal()) return QRect(at - b.width() / 2, 0, b.width(), b.height());
    return QRect(0, at - b.height() / 2, b.width(), b.height());
}

double ChartTicker::getTickStep(const QCPRange& range) {
    if (!m_axis || !m_axis->axisRect()) return QCPAxisTicker::getTickStep(range);
    m_rect = m_axis->axisRect()->rect();
    const double size = range.size();
    if (!(size > 0) || !std::isfinite(size)) return 1;
    const double perPixel = size / std::max(horizontal() ? m_rect.width() : m_rect.height(), 20);
    const auto plain = [&](double v) { return dateTime ? timeStep(v * kDay, format) / kDay : valueStep(v, decimals); };
    const QFontMetrics fm(m_axis->tickLabelFont());
    if (!horizontal()) return plain(fm.height() * 1.5 * perPixel);
    const int gap = fm.horizontalAdvance(QLatin1Char('0')) + 4;
    if (dateTime) {
        // Labels stand whole from the plot area's start to the chart's end: ticks a step apart
        // put at least two there wherever they fall when twice the step fits in that reach
        // less one label.
        const int reach = m_axis->parentPlot() ? m_axis->parentPlot()->viewport().right() - m_rect.left() : m_rect.width();
        // A plain step on one line, else on two; where neither does, a whole number of days,
        // hours, minutes or seconds, as round as will do.
        const Widest& w = widest();
        const auto twoShow = [&](double step, int width) { return 2 * step / perPixel <= reach - width - 2; };
        const double finest[2] = {(w.one + gap) * perPixel, (w.two + gap) * perPixel};
        const int widths[2] = {w.one, w.two};
        const int tries = w.two > 0 ? 2 : 1;
        for (bool whole : {false, true})
            for (int i = 0; i < tries; ++i) {
                const auto fits = [&](double seconds) { return twoShow(seconds / kDay, widths[i]); };
                const double step = whole ? wholeStep(finest[i] * kDay, format, fits) / kDay : plain(finest[i]);
                if (twoShow(step, widths[i])) {
                    m_lines = i + 1;
                    return step;
                }
            }
        m_lines = tries;
        return plain(finest[tries - 1]);
    }
    // Along the axis the labels' widths decide: from the narrowest step the first label
    // allows, each next plain step until the widest of its labels fits between two ticks.
    double step = plain((fm.boundingRect(0, 0, 0, 0, Qt::TextDontClip, label(range.lower)).width() + gap) * perPixel);
    for (int tries = 0; tries < 64; ++tries) {
        int widest = 0;
        for (double t : createTickVector(step, range))
            if (range.contains(t)) widest = std::max(widest, text(t).bounds.width());
        if (widest + gap <= step / perPixel * (1 + 1e-9)) break;
        step = plain(step * (1 + 1e-6));
    }
    return step;
}

QVector<double> ChartTicker::createTickVector(double tickStep, const QCPRange& range) {
    QVector<double> ticks;
    if (!(tickStep > 0) || !std::isfinite(range.lower) || !std::isfinite(range.upper)) return ticks;
    // A time step counts in seconds, so that ticks fall on whole seconds, minutes and days.
    const double unit = dateTime ? kDay : 1;
    const double step = dateTime ? std::round(tickStep * kDay * 1000) / 1000 : tickStep;
    const double lo = range.lower * unit, hi = range.upper * unit;
    const double first = std::floor(lo / step), last = std::ceil(hi / step);
    if (last - first > kMaxTicks) return ticks;
    for (double k = first; k <= last; ++k) ticks << k * step / unit;
    return ticks;
}

QVector<QString> ChartTicker::createLabelVector(const QVector<double>& ticks, const QLocale&, QChar, int) {
    QVector<QString> labels;
    labels.reserve(ticks.size());
    if (!m_axis || !m_axis->axisRect() || !m_axis->parentPlot()) {
        for (double t : ticks) labels << label(t);
        return labels;
    }
    QVector<QRect> bounds;
    for (double t : ticks) {
        const Text& k = text(t);
        labels << k.text;
        bounds << k.bounds;
    }
    // A label is shown only when it lies whole beside the plot area (a time label may reach
    // into the chart's right margin) and clear of the one before it.
    const QRect area = m_axis->axisRect()->rect(), view = m_axis->parentPlot()->viewport();
    const int gap = 2;
    QRect previous;
    bool any = false;
    for (int i = 0; i < labels.size(); ++i) {
        const QRect r = labelRect(ticks[i], bounds[i]);
        const bool inside = horizontal() ? r.left() >= area.left() && r.right() <= view.right()
                                         : r.top() >= view.top() && r.bottom() <= view.bottom();
        const bool clear = !any || (horizontal() ? r.left() > previous.right() + gap
                                                              : std::abs(r.center().y() - previous.center().y()) > r.height() + gap);
        if (!inside || !clear) {
            labels[i].clear();
            continue;
        }
        previous = r;
        any = true;
    }
    return labels;
}
