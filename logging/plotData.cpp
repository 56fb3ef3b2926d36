#include "logging/plotData.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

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
std::string lowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::optional<double> parsedNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    double v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal as the station writes it ("-12.5", "1013", ".25"): its digits as one integer
// below 2^53 and the count of its decimals. Its value, the digits divided once by an exact power
// of ten, is the very double from_chars gives for the text, and comes several times faster.
struct Plain {
    unsigned long long digits = 0;
    int decimals = 0;
    bool negative = false;
    double value() const { return (negative ? -1.0 : 1.0) * (double(digits) / kTens[decimals]); }
};
std::optional<Plain> plain(std::string_view s) {
    Plain n;
    const char* p = s.data();
    const char* const e = p + s.size();
    n.negative = p < e && *p == '-';
    if (p < e && (*p == '-' || *p == '+')) ++p;
    bool dot = false, any = false;
    for (; p < e; ++p) {
        const unsigned d = unsigned(*p - '0');
        if (d < 10) {
            if (n.digits >= (1ULL << 53) / 10) return std::nullopt;
            n.digits = n.digits * 10 + d;
            n.decimals += dot;
            any = true;
        } else if (*p == '.' && !dot) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    if (!any || n.decimals >= int(std::size(kTens))) return std::nullopt;
    return n;
}

// A cell's number; anything but a plain decimal (an exponent, many digits, text) goes to from_chars.
std::optional<double> number(std::string_view s) {
    if (const auto n = plain(s)) return n->value();
    return parsedNumber(s);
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

TimeReader::TimeReader(const QString& dateFormat, const QString& timeFormat) {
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
    bool named = false, unused = false;
    fields(dateFormat, m_date, named);
    fields(timeFormat, m_time, unused);
    if (!named) return;
    for (const QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat})
        for (int m = 1; m <= 12; ++m) m_months.push_back(lowerCase(QLocale::system().monthName(m, f).toLatin1().toStdString()));
}

std::optional<double> TimeReader::days(std::string_view date, std::string_view time) const {
    double day = 0;
    if (!m_lastDate.empty() && date == m_lastDate) {
        day = m_lastDay;
    } else {
        int y = -1, mo = -1, d = -1;
        const char* p = date.data();
        const char* e = p + date.size();
        for (const Field& f : m_date) {
            if (f.width >= 3 && (f.kind == 'M' || f.kind == 'd')) {
                // A month's or a weekday's name: the month's is looked up, the weekday's passed over.
                while (p < e && !isAlpha(*p)) ++p;
                const char* b = p;
                while (p < e && (isAlpha(*p) || *p == '.' || (unsigned char)*p >= 0xC0)) ++p;
                if (b == p) return std::nullopt;
                if (f.kind == 'd') continue;
                const auto at = std::find(m_months.begin(), m_months.end(), lowerCase(std::string(b, p)));
                if (at == m_months.end()) return std::nullopt;
                mo = int(at - m_months.begin()) % 12 + 1;
                continue;
            }
            while (p < e && !isDigit(*p)) ++p;
            int v = 0;
            const auto r = std::from_chars(p, e, v);
            if (r.ec != std::errc()) return std::nullopt;
            if (f.kind == 'y' && f.width <= 2 && r.ptr - p <= 2) v += 2000;
            p = r.ptr;
            (f.kind == 'y' ? y : f.kind == 'M' ? mo : d) = v;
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

namespace {
struct Span {
    int first, last;  // grid rows, inclusive
};

// What the parsing threads read, and where each writes its own rows of keys and values. A
// channel's plan is the decimals of its codes, or -1 for doubles; a channel whose cells do not
// all fit its codes is marked failed and read again as doubles.
struct Parse {
    const DataFileModel& model;
    const QList<Block>& blocks;
    const std::vector<Span>& spans;   // each block's rows, clamped to the grid
    const std::vector<Span>& merged;  // the rows of any block, in grid order
    const std::vector<size_t>& at;    // index in the columns of each merged span's first row
    const std::vector<Channel>& channels;
    std::vector<double>& keys;
    std::vector<ChartColumns::Column>& columns;
    const std::vector<int>& plan;
    std::atomic<bool>* failed;
    const std::vector<char>& only;  // when not empty: the channels read again (no keys, no notes)
    const std::function<bool(int)>& progress;
    long long total;  // cells to handle
};

// How far the parsing threads are, together.
struct Progress {
    std::atomic<long long> done{0};
    std::atomic<bool> stop{false};
    std::mutex lock;  // progress is reported in order, one call per whole percent
    int lastPercent = -1;
    bool cancelled = false;
};

struct Part {
    std::vector<std::vector<Note>> notes;  // per channel, in row order
    bool failed = false;
    QString failure;
};

// A cell into its channel's column at index i.
void store(const Parse& p, size_t channel, size_t i, std::string_view t) {
    ChartColumns::Column& column = p.columns[channel];
    const int decimals = p.plan[channel];
    if (decimals < 0) {
        if (const auto v = number(t)) column.values[i] = *v;
        return;
    }
    if (const auto n = plain(t)) {
        // The same decimal with more decimals: code / 10^decimals is still exactly the double of its text.
        const double code = n->decimals <= decimals ? double(n->digits) * kTens[decimals - n->decimals] : 1e300;
        if (code < 2147483647.0) column.codes[i] = int32_t(n->negative ? -code : code);
        else p.failed[channel] = true;
    } else if (parsedNumber(t)) {
        p.failed[channel] = true;
    }
}

// Parses the rows whose column index lies in [from, to).
void parseRows(const Parse& p, Progress& g, size_t from, size_t to, const TimeReader& reader, Part& out) {
    out.notes.resize(p.channels.size());
    std::string line;
    std::vector<std::string_view> fields;
    size_t k = size_t(std::upper_bound(p.at.begin(), p.at.end(), from) - p.at.begin()) - 1;
    int r = p.merged[k].first + int(from - p.at[k]);
    long long pending = 0;
    int passed = r;  // the first row whose bytes this thread still holds
    for (size_t i = from; i < to; ++i, ++r) {
        if (r > p.merged[k].last) {
            p.model.releaseRows(passed, r - 1);
            r = passed = p.merged[++k].first;
        }
        split(p.model.lineBytes(r, line), fields);
        const std::optional<double> x = fields.size() >= 2 ? reader.days(fields[0], fields[1]) : std::nullopt;
        if (!x) {
            out.failed = true;
            out.failure = QString::fromLatin1(line.data(), qsizetype(std::min<size_t>(line.size(), 60)));
            g.stop = true;
            return;
        }
        if (p.only.empty()) p.keys[i] = *x;
        size_t channel = 0;
        for (int b = 0; b < int(p.blocks.size()); ++b) {
            const Block& block = p.blocks[b];
            const int width = std::max(0, block.lastCol - block.firstCol + 1);
            if (r < p.spans[size_t(b)].first || r > p.spans[size_t(b)].last) {
                channel += size_t(width);
                continue;
            }
            for (int c = block.firstCol; c <= block.lastCol; ++c, ++channel) {
                if (!p.only.empty() && !p.only[channel]) continue;
                const std::string_view t = size_t(c) < fields.size() ? fields[size_t(c)] : std::string_view();
                store(p, channel, i, t);
                if (p.only.empty() && p.channels[channel].messages && t != "." && !t.empty() && !number(t))
                    out.notes[channel].push_back({*x, QString::fromLatin1(t.data(), qsizetype(t.size()))});
            }
            pending += width;
        }
        // Progress and the cancel are looked at every so many rows, not at every one.
        if ((i & 255) == 255 || i + 1 == to) {
            // The rows read so far leave memory: the plot keeps its numbers, not the file too.
            if ((i & 4095) == 4095 || i + 1 == to) {
                p.model.releaseRows(passed, r);
                passed = r + 1;
            }
            const long long done = g.done += pending;
            pending = 0;
            if (g.stop) return;
            const int percent = p.total ? int(std::min<long long>(100, done * 100 / p.total)) : 100;
            std::lock_guard<std::mutex> lock(g.lock);
            if (percent > g.lastPercent) {
                g.lastPercent = percent;
                if (p.progress && !p.progress(percent)) {
                    g.cancelled = true;
                    g.stop = true;
                    return;
                }
            }
        }
    }
}

// Each channel's decimals, from the first rows of its block: the most any plain number there
// has; -1 (doubles) when a number there is not a plain decimal or has too many decimals. A later
// cell that does not fit fails the channel, which is then read again as doubles.
std::vector<int> planColumns(const DataFileModel& m, const QList<Block>& blocks, const std::vector<Span>& spans, size_t channels) {
    std::vector<int> plan(channels, 0);
    std::string line;
    std::vector<std::string_view> fields;
    size_t channel = 0;
    for (int b = 0; b < int(blocks.size()); ++b) {
        const Block& block = blocks[b];
        for (int r = spans[size_t(b)].first; r <= std::min(spans[size_t(b)].last, spans[size_t(b)].first + 255); ++r) {
            split(m.lineBytes(r, line), fields);
            for (int c = block.firstCol; c <= block.lastCol; ++c) {
                int& d = plan[channel + size_t(c - block.firstCol)];
                const std::string_view t = size_t(c) < fields.size() ? fields[size_t(c)] : std::string_view();
                if (const auto n = plain(t)) {
                    if (d >= 0) d = n->decimals <= ChartColumns::kMostDecimals ? std::max(d, n->decimals) : -1;
                } else if (parsedNumber(t)) {
                    d = -1;
                }
            }
        }
        channel += size_t(std::max(0, block.lastCol - block.firstCol + 1));
    }
    return plan;
}
}  // namespace

Result build(const DataFileModel& m, const QList<Block>& blocks, const std::function<bool(int)>& progress, const TimeReader& reader) {
    Result res;
    const int rows = m.rowCount();
    std::vector<Span> spans;
    long long total = 0;
    int rangeFirst = std::numeric_limits<int>::max(), rangeLast = 0;
    for (const Block& b : blocks) {
        spans.push_back({std::max(1, b.firstRow), std::min(rows, b.lastRow)});
        rangeFirst = std::min(rangeFirst, spans.back().first);
        rangeLast = std::max(rangeLast, spans.back().last);
        total += (long long)std::max(0, spans.back().last - spans.back().first + 1) * std::max(0, b.lastCol - b.firstCol + 1);
    }
    // The rows of any block, each once and in grid order: the rows between two blocks are not plotted.
    std::vector<Span> sorted = spans;
    std::sort(sorted.begin(), sorted.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<Span> merged;
    for (const Span& s : sorted) {
        if (s.first > s.last) continue;
        if (!merged.empty() && s.first <= merged.back().last + 1) merged.back().last = std::max(merged.back().last, s.last);
        else merged.push_back(s);
    }
    std::vector<size_t> at;
    size_t plotted = 0;
    for (const Span& s : merged) {
        at.push_back(plotted);
        plotted += size_t(s.last - s.first + 1);
    }

    std::string headings;
    std::vector<std::string_view> titles;
    split(m.lineBytes(0, headings), titles);
    for (const Block& b : blocks)
        for (int c = b.firstCol; c <= b.lastCol; ++c) {
            Channel ch;
            ch.number = int(res.channels.size());
            ch.title = size_t(c) < titles.size() ? QString::fromLatin1(titles[size_t(c)].data(), qsizetype(titles[size_t(c)].size())) : QString();
            ch.messages = ch.title == QStringLiteral("Operator Message");
            res.channels.push_back(std::move(ch));
        }
    const size_t channels = res.channels.size();
    const std::vector<int> plan = planColumns(m, blocks, spans, channels);
    std::vector<double> keys(plotted);
    std::vector<ChartColumns::Column> columns(channels);
    const auto widen = [&](size_t c) { columns[c].values.assign(plotted, std::numeric_limits<double>::quiet_NaN()); };
    for (size_t c = 0; c < channels; ++c) {
        if (plan[c] < 0) widen(c);
        else columns[c].codes.assign(plotted, ChartColumns::kGap), columns[c].decimals = plan[c];
    }
    const std::unique_ptr<std::atomic<bool>[]> failed(new std::atomic<bool>[channels]());

    // A large plot is parsed by a few threads, each its own run of rows (and its own reader, whose
    // last date it keeps); a small one by this thread alone.
    constexpr size_t kRowsPerThread = 65536;
    const size_t threads = std::clamp<size_t>(plotted / kRowsPerThread, 1, std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<TimeReader> readers(threads, reader);
    Progress g;
    const auto parse = [&](const Parse& p, std::vector<Part>& parts) {
        std::vector<std::thread> helpers;
        for (size_t t = 1; t < threads; ++t)
            helpers.emplace_back([&, t] { parseRows(p, g, plotted * t / threads, plotted * (t + 1) / threads, readers[t], parts[t]); });
        parseRows(p, g, 0, plotted / threads, readers[0], parts[0]);
        for (std::thread& h : helpers) h.join();
    };
    std::vector<Part> parts(threads);
    const std::vector<char> all;
    parse(Parse{m, blocks, spans, merged, at, res.channels, keys, columns, plan, failed.get(), all, progress, total}, parts);
    for (const Part& part : parts)
        if (part.failed) {
            res.failed = true;
            res.failure = part.failure;
            return res;
        }
    if (g.cancelled) {
        res.cancelled = true;
        return res;
    }
    // Channels whose cells did not all fit their codes: read again, as doubles.
    std::vector<char> again(channels, 0);
    std::vector<int> widePlan = plan;
    for (size_t c = 0; c < channels; ++c)
        if (failed[c]) {
            again[c] = 1;
            widePlan[c] = -1;
            std::vector<int32_t>().swap(columns[c].codes);
            widen(c);
        }
    if (std::count(again.begin(), again.end(), 1)) {
        std::vector<Part> redo(threads);
        parse(Parse{m, blocks, spans, merged, at, res.channels, keys, columns, widePlan, failed.get(), again, progress, total}, redo);
        if (g.cancelled) {
            res.cancelled = true;
            return res;
        }
    }
    for (const Part& part : parts)
        for (size_t c = 0; c < channels; ++c)
            res.channels[c].notes.insert(res.channels[c].notes.end(), part.notes[c].begin(), part.notes[c].end());
    res.columns = std::make_shared<ChartColumns>(std::move(keys), std::move(columns));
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
