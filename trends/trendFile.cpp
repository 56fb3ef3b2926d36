/*
 * Turns the lines of a trend set-up file into TrendSetupData and back. Reading goes strictly
 * downwards, because the pen count decides where the channel count lies and that in turn how many
 * channels follow. A failure ends the reading but keeps what was taken so far, with reached
 * telling the caller how much of it counts. The order of lines in write must match the indexes in
 * read.
 */
#include "trends/trendFile.h"

#include "platform/files/TextFile.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace trendfile {
namespace {
std::optional<int32_t> toInt32(double v) {
    const double r = std::nearbyint(v);  // halves to the even neighbour
    if (!std::isfinite(r) || r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(r);
}
std::optional<int16_t> toInt16(double v) {
    const auto i = toInt32(v);
    // Rounding has already been done by toInt32, so 32767.4 is accepted and 32767.5 is not.
    if (!i || *i < std::numeric_limits<int16_t>::min() || *i > std::numeric_limits<int16_t>::max()) return std::nullopt;
    return int16_t(*i);
}

// Lines as the reader's buffer holds them: past the end of the file an empty text, past the
// buffer a failure.
class Lines {
public:
    Lines(const QStringList& l, int max) : m_lines(l), m_max(max) {}
    std::optional<QString> at(qint64 i) const {
        if (i < 0 || i >= m_max) return std::nullopt;
        return i < m_lines.size() ? m_lines[i] : QString();
    }

private:
    const QStringList& m_lines;
    int m_max;
};
}  // namespace

double leadingNumber(const QString& s) {
    int i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t'))) ++i;
    const int start = i;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (i < s.size() && s[i].isDigit()) ++i, ++digits;
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < s.size() && s[i].isDigit()) ++i, ++digits;
    }
    if (digits == 0) return 0;
    // The exponent joins the number only when digits follow it: "12e3x" gives 12000, while "12em"
    // gives 12.
    int end = i;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
        if (j < s.size() && s[j].isDigit()) {
            while (j < s.size() && s[j].isDigit()) ++j;
            end = j;
        }
    }
    bool ok = false;
    const double v = s.mid(start, end - start).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

std::optional<double> wholeNumber(const QString& s) {
    bool ok = false;
    // Unlike leadingNumber, trailing text makes this fail: "12 rows" gives nothing here and 12
    // there. Counts use this strict form.
    const double v = s.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString numberText(double v) {
    QString t = QString::number(v, 'g', 15);
    // Fifteen digits keep common values short; if they do not read back as the same double, the
    // shortest exact form is used. So 0.1 stays 0.1, but 0.1 + 0.2 needs 0.30000000000000004.
    if (t.toDouble() != v) t = QString::number(v, 'g', QLocale::FloatingPointShortest);
    return (v >= 0 ? QStringLiteral(" ") : QString()) + t + QLatin1Char(' ');
}

qint64 maxBytes(int maxLines) { return textfile::capFor(maxLines, textfile::nameChars); }

ReadResult read(const QStringList& lines, int maxLines) {
    ReadResult r;
    if (lines.size() > maxLines) return r;
    // A short file still runs through the head, its absent lines reading as empty text and hence
    // 0. The caller must ask holds() before using a head value.
    r.headLines = int(std::min<qsizetype>(lines.size(), 17));
    const Lines at(lines, maxLines);
    TrendSetupData& d = r.data;
    // The unchecked dereference relies on maxLines being at least 17.
    const auto num = [&](int i) { return leadingNumber(*at.at(i)); };
    // Lines 0 to 16 always lie inside the buffer; a colour or count too big for its kind fails.
    const auto int32At = [&](int i) { return toInt32(num(i)); };
    if (at.at(0)->trimmed().isEmpty()) d.days.reset();
    else d.days = num(0);
    if (at.at(1)->trimmed().isEmpty()) d.hours.reset();
    else d.hours = num(1);
    d.mins = num(2);
    d.plotTrend = num(3);
    const auto interval = int32At(4);
    // Fields set before this point may hold values, but reached is still Nothing, so they do not
    // count.
    if (!interval) return r;
    d.intervalMs = *interval;
    d.yMin = num(5);
    d.ySpan = num(6);
    d.xSpan = num(7);
    int32_t* const ints[] = {&d.xLabelsColor, &d.xScaleColor, &d.xMinor, &d.yLabelsColor,
                             &d.yScaleColor,  &d.legendColor, &d.yMinor, &d.background};
    for (int k = 0; k < 8; ++k) {
        const auto v = int32At(8 + k);
        if (!v) return r;
        *ints[k] = *v;
    }
    d.format = *at.at(16);
    r.reached = ReadResult::Head;

    const auto n = [&]() -> std::optional<int16_t> {
        const auto t = at.at(17);
        if (!t) return std::nullopt;
        const auto v = wholeNumber(*t);
        return v ? toInt16(*v) : std::nullopt;
    }();
    // Without a usable pen count the start of the channels is unknown, so reading stops with the
    // head alone.
    if (!n || *n < 0) return r;
    QVector<int16_t> pens;
    for (int i = 0; i < *n; ++i) {
        const auto t = at.at(18 + i);
        if (!t) return r;
        const auto row = toInt16(leadingNumber(*t));
        if (!row) return r;
        pens << *row;
    }
    const auto cText = at.at(18 + *n);
    const auto cNum = cText ? wholeNumber(*cText) : std::nullopt;
    const auto c = cNum ? toInt16(*cNum) : std::nullopt;
    if (!c || *c < 0) return r;
    r.reached = ReadResult::Channels;
    for (int j = 0; j < *c; ++j) {
        const qint64 base = 19 + *n + 3 * j;
        const auto title = at.at(base), color = at.at(base + 1), width = at.at(base + 2);
        if (!title) return r;
        TrendChannelSpec ch;
        ch.title = *title;
        const auto cv = color ? wholeNumber(*color) : std::nullopt;
        const auto ci = cv ? toInt32(*cv) : std::nullopt;
        // The title is already known, so the channel is kept without colour and width. Reading
        // stops here, and later channels are dropped.
        if (!ci) {
            ch.hasColor = ch.hasWidth = false;
            d.channels << ch;
            return r;
        }
        ch.color = *ci;
        const auto wv = width ? wholeNumber(*width) : std::nullopt;
        const auto wi = wv ? toInt32(*wv) : std::nullopt;
        if (!wi) {
            ch.hasWidth = false;
            d.channels << ch;
            return r;
        }
        ch.width = *wi;
        d.channels << ch;
    }
    // Pens are handed over last, so a failure among the channels leaves the list empty even though
    // the rows were read.
    d.pens = pens;
    r.reached = ReadResult::All;
    return r;
}

QStringList write(const TrendSetupData& d) {
    QStringList l;
    // An unset day or hour becomes an empty line, which read turns back into unset; writing 0
    // would lose that difference.
    l << (d.days ? numberText(*d.days) : QString()) << (d.hours ? numberText(*d.hours) : QString())
      << numberText(d.mins) << numberText(d.plotTrend) << numberText(d.intervalMs) << numberText(d.yMin)
      << numberText(d.ySpan) << numberText(d.xSpan) << numberText(d.xLabelsColor) << numberText(d.xScaleColor)
      << numberText(d.xMinor) << numberText(d.yLabelsColor) << numberText(d.yScaleColor) << numberText(d.legendColor)
      << numberText(d.yMinor) << numberText(d.background) << d.format << numberText(d.pens.size());
    for (int16_t p : d.pens) l << numberText(p);
    l << numberText(d.channels.size());
    for (const TrendChannelSpec& c : d.channels) l << c.title << numberText(c.color) << numberText(c.width);
    return l;
}
}  // namespace trendfile
