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
    long long total = 0;
    int rangeFirst = std::numeric_limits<int>::max(), rangeLast = 0;
    for (const Block& b : blocks) {
        rangeFirst = std::min(rangeFirst, std::max(1, b.firstRow));
        rangeLast = std::max(rangeLast, std::min(rows, b.lastRow));
        total += (long long)std::max(0, b.lastRow - b.firstRow + 1) * std::max(0, b.lastCol - b.firstCol + 1);
    }
    std::string headings, line;
    std::vector<std::string_view> fields;
    split(m.lineBytes(0, headings), fields);
    const std::vector<std::string_view> titles = fields;
    long long done = 0;
    int lastPercent = -1;
    int channelNo = 0;
    for (const Block& b : blocks) {
        const int first = std::max(1, b.firstRow), last = std::min(rows, b.lastRow);
        const size_t base = res.channels.size();
        for (int c = b.firstCol; c <= b.lastCol; ++c) {
            Channel ch;
            ch.number = channelNo++;
            ch.title = size_t(c) < titles.size() ? QString::fromLatin1(titles[size_t(c)].data(), qsizetype(titles[size_t(c)].size())) : QString();
            ch.messages = ch.title == QStringLiteral("Operator Message");
            ch.x.reserve(size_t(std::max(0, last - first + 1)));
            ch.y.reserve(ch.x.capacity());
            res.channels.push_back(std::move(ch));
        }
        for (int r = first; r <= last; ++r) {
            split(m.lineBytes(r, line), fields);
            const std::optional<double> x = fields.size() >= 2 ? reader.days(fields[0], fields[1]) : std::nullopt;
            if (!x) {
                res.failed = true;
                res.failure = QString::fromLatin1(line.data(), qsizetype(std::min<size_t>(line.size(), 60)));
                return res;
            }
            for (int c = b.firstCol; c <= b.lastCol; ++c) {
                Channel& ch = res.channels[base + size_t(c - b.firstCol)];
                const std::string_view t = size_t(c) < fields.size() ? fields[size_t(c)] : std::string_view();
                if (const auto v = number(t)) {
                    ch.x.push_back(*x);
                    ch.y.push_back(*v);
                } else if (!ch.messages) {
                    ch.x.push_back(*x);
                    ch.y.push_back(std::numeric_limits<double>::quiet_NaN());
                } else if (t != ".") {
                    ch.notes.push_back({*x, QString::fromLatin1(t.data(), qsizetype(t.size()))});
                }
            }
            done += b.lastCol - b.firstCol + 1;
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
