#include "logging/plotData.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace plotdata {
Refusal check(const QList<Block>& blocks) {
    if (blocks.isEmpty()) return Refusal::TooFewRows;
    for (const Block& b : blocks) {
        if (b.lastRow - b.firstRow < 3) return Refusal::TooFewRows;
        if (b.firstCol == 1 || b.firstCol == 3 || b.firstCol == 4 || b.firstCol < 1) return Refusal::NotDataColumn;
    }
    return Refusal::None;
}

QString refusalText(Refusal r) {
    switch (r) {
    case Refusal::TooFewRows:
        return QStringLiteral("you must select at least 4 cells\r\nfor historical trend!");
    case Refusal::NotDataColumn:
        return QStringLiteral("Only data cells can be used\r\nfor historical trend!");
    case Refusal::None:
        break;
    }
    return QString();
}

namespace {
QString systemTimeFormat() {
    QString fmt = QLocale::system().timeFormat(QLocale::LongFormat);
    fmt.remove(QLatin1Char('t'));
    return fmt.trimmed();
}

// Days from 1 January 1970 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}
constexpr long long kEpochTo1970 = 25569;  // 30 December 1899 to 1 January 1970

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::optional<double> number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    double v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The fields of a line; the empty field after a final "," is not one.
void split(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    size_t b = 0;
    for (;;) {
        const size_t c = line.find(',', b);
        if (c == std::string_view::npos) {
            if (b < line.size()) out.push_back(line.substr(b));
            return;
        }
        out.push_back(line.substr(b, c - b));
        b = c + 1;
    }
}
}  // namespace

TimeReader::TimeReader() : TimeReader(QLocale::system().dateFormat(QLocale::ShortFormat), systemTimeFormat()) {}

TimeReader::TimeReader(const QString& dateFormat, const QString& timeFormat) : m_dateFormat(dateFormat), m_timeFormat(timeFormat) {
    auto fields = [](const QString& f, std::vector<Field>& out, bool& named) {
        for (qsizetype i = 0; i < f.size();) {
            const QChar c = f[i];
            if (c == QLatin1Char('\'')) {  // quoted text
                const qsizetype j = f.indexOf(QLatin1Char('\''), i + 1);
                i = j < 0 ? f.size() : j + 1;
                continue;
            }
            qsizetype j = i;
            while (j < f.size() && f[j] == c) ++j;
            const int w = int(j - i);
            const char k = c.toLatin1();
            if (k == 'd' || k == 'M' || k == 'y' || k == 'H' || k == 'h' || k == 'm' || k == 's' || k == 'A' || k == 'a' || k == 'z') {
                if ((k == 'M' || k == 'd') && w >= 3) named = true;
                if (k != 'z') out.push_back({k == 'A' ? 'a' : k, w});
            }
            i = j;
        }
    };
    bool unused = false;
    fields(dateFormat, m_date, m_namedDate);
    fields(timeFormat, m_time, unused);
}

std::optional<double> TimeReader::days(std::string_view date, std::string_view time) const {
    double day = 0;
    if (!m_lastDate.empty() && date == m_lastDate) {
        day = m_lastDay;
    } else {
        int y = -1, mo = -1, d = -1;
        if (m_namedDate) {
            const QDate q = QLocale::system().toDate(QString::fromLatin1(date.data(), qsizetype(date.size())), m_dateFormat);
            if (!q.isValid()) return std::nullopt;
            y = q.year(), mo = q.month(), d = q.day();
        } else {
            const char* p = date.data();
            const char* e = p + date.size();
            for (const Field& f : m_date) {
                while (p < e && !isDigit(*p)) ++p;
                int v = 0;
                const auto r = std::from_chars(p, e, v);
                if (r.ec != std::errc()) return std::nullopt;
                if (f.kind == 'y' && f.width <= 2 && r.ptr - p <= 2) v += 2000;
                p = r.ptr;
                (f.kind == 'y' ? y : f.kind == 'M' ? mo : d) = v;
            }
        }
        if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || !QDate::isValid(y, mo, d)) return std::nullopt;
        day = double(daysFromCivil(y, unsigned(mo), unsigned(d)) + kEpochTo1970);
        m_lastDate.assign(date);
        m_lastDay = day;
    }
    int h = 0, mi = 0, s = 0;
    bool pm = false, twelve = false;
    const char* p = time.data();
    const char* e = p + time.size();
    for (const Field& f : m_time) {
        if (f.kind == 'a') {
            while (p < e && !isAlpha(*p)) ++p;
            if (p == e) return std::nullopt;
            pm = *p == 'p' || *p == 'P';
            while (p < e && isAlpha(*p)) ++p;
            continue;
        }
        while (p < e && !isDigit(*p)) ++p;
        int v = 0;
        const auto r = std::from_chars(p, e, v);
        if (r.ec != std::errc()) return std::nullopt;
        p = r.ptr;
        if (f.kind == 'H' || f.kind == 'h') {
            h = v;
            twelve = f.kind == 'h';
        } else if (f.kind == 'm') {
            mi = v;
        } else if (f.kind == 's') {
            s = v;
        }
    }
    if (twelve) h = h % 12 + (pm ? 12 : 0);
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    return day + double(h * 3600 + mi * 60 + s) / 86400.0;
}

std::optional<double> rowTime(const DataFileModel& m, int gridRow, const TimeReader& reader) {
    std::vector<std::string_view> f;
    std::string line;
    split(m.lineBytes(gridRow, line), f);
    if (gridRow < 1 || f.size() < 2) return std::nullopt;
    return reader.days(f[0], f[1]);
}

Result build(const DataFileModel& m, const QList<Block>& blocks, const std::function<bool(int)>& progress, const TimeReader& reader) {
    Result res;
    const int rows = m.rowCount();
    struct Span {
        int first, last;  // grid rows, inclusive
    };
    std::vector<Span> spans;  // the blocks' rows, clamped to the grid
    long long total = 0;
    int rangeFirst = std::numeric_limits<int>::max(), rangeLast = 0;
    for (const Block& b : blocks) {
        spans.push_back({std::max(1, b.firstRow), std::min(rows, b.lastRow)});
        rangeFirst = std::min(rangeFirst, spans.back().first);
        rangeLast = std::max(rangeLast, spans.back().last);
        total += (long long)std::max(0, b.lastRow - b.firstRow + 1) * std::max(0, b.lastCol - b.firstCol + 1);
    }
    // The rows of any block, each once and in grid order: the rows between two blocks are not plotted.
    std::vector<Span> rowSet = spans;
    std::sort(rowSet.begin(), rowSet.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<Span> merged;
    size_t plotted = 0;
    for (const Span& s : rowSet) {
        if (s.first > s.last) continue;
        if (!merged.empty() && s.first <= merged.back().last + 1) merged.back().last = std::max(merged.back().last, s.last);
        else merged.push_back(s);
    }
    for (const Span& s : merged) plotted += size_t(s.last - s.first + 1);

    std::string headings, line;
    std::vector<std::string_view> fields;
    split(m.lineBytes(0, headings), fields);
    const std::vector<std::string_view> titles = fields;
    for (const Block& b : blocks)
        for (int c = b.firstCol; c <= b.lastCol; ++c) {
            Channel ch;
            ch.number = int(res.channels.size());
            ch.title = size_t(c) < titles.size() ? QString::fromLatin1(titles[size_t(c)].data(), qsizetype(titles[size_t(c)].size())) : QString();
            ch.messages = ch.title == QStringLiteral("Operator Message");
            res.channels.push_back(std::move(ch));
        }
    constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> keys(plotted);
    std::vector<std::vector<double>> values(res.channels.size(), std::vector<double>(plotted, kGap));

    long long done = 0;
    int lastPercent = -1;
    size_t at = 0;  // index of the row in the columns
    for (const Span& s : merged) {
        for (int r = s.first; r <= s.last; ++r, ++at) {
            split(m.lineBytes(r, line), fields);
            const std::optional<double> x = fields.size() >= 2 ? reader.days(fields[0], fields[1]) : std::nullopt;
            if (!x) {
                res.failed = true;
                res.failure = QString::fromLatin1(line.data(), qsizetype(std::min<size_t>(line.size(), 60)));
                return res;
            }
            keys[at] = *x;
            size_t channel = 0;
            for (int k = 0; k < int(blocks.size()); ++k) {
                const Block& b = blocks[k];
                const int width = std::max(0, b.lastCol - b.firstCol + 1);
                if (r < spans[size_t(k)].first || r > spans[size_t(k)].last) {
                    channel += size_t(width);
                    continue;
                }
                for (int c = b.firstCol; c <= b.lastCol; ++c, ++channel) {
                    const std::string_view t = size_t(c) < fields.size() ? fields[size_t(c)] : std::string_view();
                    if (const auto v = number(t)) values[channel][at] = *v;
                    else if (res.channels[channel].messages && t != "." && !t.empty())
                        res.channels[channel].notes.push_back({*x, QString::fromLatin1(t.data(), qsizetype(t.size()))});
                }
                done += width;
            }
            const int percent = total ? int(done * 100 / total) : 100;
            if (percent != lastPercent) {
                lastPercent = percent;
                if (progress && !progress(percent)) {
                    res.cancelled = true;
                    return res;
                }
            }
        }
    }
    res.columns = std::make_shared<ChartColumns>(std::move(keys), std::move(values));
    if (rangeFirst <= rangeLast) {
        const auto a = rowTime(m, rangeFirst, reader);
        const auto z = rowTime(m, rangeLast, reader);
        if (a && z) {
            res.xMin = *a;
            res.xSpan = *z - *a;
        }
    }
    return res;
}
}  // namespace plotdata
