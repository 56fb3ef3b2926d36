/*
 * Keeps chart rows as sorted keys with columns held either as doubles or as 32-bit codes, and
 * finds the lowest and highest value over a span of rows. The constructor evens out and sorts the
 * rows, then summarise() stores the extremes of each block of kBlock rows through fold(). range()
 * combines those stored extremes with folds of the loose rows at either end, so setValue() has to
 * refold the block it touches. Throughout, an empty codes vector marks a column held as doubles.
 */
#include "platform/charts/ChartColumns.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Leaves codes empty, which makes each column one of doubles.
std::vector<ChartColumns::Column> wide(std::vector<std::vector<double>> values) {
    std::vector<ChartColumns::Column> out(values.size());
    for (size_t c = 0; c < values.size(); ++c) out[c].values = std::move(values[c]);
    return out;
}

// Element i of the result is the old element order[i]: order 2, 0, 1 turns a, b, c into c, a, b.
// The order needs as many entries as v.
template <class T>
void reorder(std::vector<T>& v, const std::vector<int>& order) {
    std::vector<T> moved(v.size());
    for (size_t i = 0; i < order.size(); ++i) moved[i] = v[size_t(order[i])];
    v.swap(moved);
}
}  // namespace

ChartColumns::ChartColumns(std::vector<double> keys, std::vector<std::vector<double>> values)
    : ChartColumns(std::move(keys), wide(std::move(values))) {}

ChartColumns::ChartColumns(std::vector<double> keys, std::vector<Column> data) : m_keys(std::move(keys)), m_columns(std::move(data)) {
    for (Column& c : m_columns) {
        // Every column gets exactly one entry per key: short ones are filled with gaps, long ones
        // are cut. Later indexing by row relies on this.
        if (c.codes.empty()) c.values.resize(m_keys.size(), kNaN);
        else c.codes.resize(m_keys.size(), kGap);
        // decimals is used as an index into kTens, so it must be in range before any encoding.
        c.decimals = std::clamp(c.decimals, 0, kMostDecimals);
    }
    // A clock set back while a file was written leaves rows out of time order.
    if (!std::is_sorted(m_keys.begin(), m_keys.end())) {
        std::vector<int> order(m_keys.size());
        std::iota(order.begin(), order.end(), 0);
        // Stable, so rows with equal keys keep the order they came in. The keys and all columns
        // move by the same order, which keeps each row together.
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return m_keys[size_t(a)] < m_keys[size_t(b)]; });
        reorder(m_keys, order);
        for (Column& c : m_columns) {
            if (c.codes.empty()) reorder(c.values, order);
            else reorder(c.codes, order);
        }
    }
    // The summaries go by row position, so they are built only after sorting.
    m_low.resize(m_columns.size());
    m_high.resize(m_columns.size());
    for (int c = 0; c < columns(); ++c) summarise(c);
}

// Returns false when v has no exact code at this number of decimals; code may have been
// overwritten by then and must not be used.
bool ChartColumns::encode(double v, int decimals, int32_t& code) {
    if (std::isnan(v)) {
        code = kGap;
        return true;
    }
    const double scaled = std::round(v * kTens[decimals]);
    // Written as a negated "less than" so that infinity is refused along with values too large for
    // the cast below.
    if (!(std::abs(scaled) < 2147483647.0)) return false;
    code = int32_t(scaled);
    // Only a value that decodes to the very same double counts as encoded, so nothing is rounded
    // silently.
    return decode(code, decimals) == v;
}

// Lowest and highest over rows first up to but not including last, gaps passed over; both are NaN
// when no value is found. The bounds are not checked here, range() clips them.
std::pair<double, double> ChartColumns::fold(int column, int first, int last) const {
    const Column& c = m_columns[size_t(column)];
    if (c.codes.empty()) {
        double lo = kNaN, hi = kNaN;
        for (const double* p = c.values.data() + first, *e = c.values.data() + last; p < e; ++p) {
            const double v = *p;
            if (v == v) {  // not NaN
                lo = std::isnan(lo) || v < lo ? v : lo;
                hi = std::isnan(hi) || v > hi ? v : hi;
            }
        }
        return {lo, hi};
    }
    // Codes keep the order of their values: the smallest code is the smallest value.
    int32_t lo = std::numeric_limits<int32_t>::max(), hi = kGap;
    bool any = false;
    for (const int32_t* p = c.codes.data() + first, *e = c.codes.data() + last; p < e; ++p)
        if (*p != kGap) {
            lo = std::min(lo, *p);
            hi = std::max(hi, *p);
            any = true;
        }
    return any ? std::pair{decode(lo, c.decimals), decode(hi, c.decimals)} : std::pair{kNaN, kNaN};
}

void ChartColumns::summarise(int column) {
    // Rounded up, so a last, partly filled block gets a summary too.
    const size_t blocks = (m_keys.size() + kBlock - 1) / kBlock;
    std::vector<double>& lo = m_low[size_t(column)];
    std::vector<double>& hi = m_high[size_t(column)];
    lo.assign(blocks, kNaN);
    hi.assign(blocks, kNaN);
    for (size_t b = 0; b < blocks; ++b)
        std::tie(lo[b], hi[b]) = fold(column, int(b * kBlock), int(std::min(m_keys.size(), (b + 1) * kBlock)));
}

std::pair<double, double> ChartColumns::range(int column, int first, int last) const {
    first = std::max(first, 0);
    last = std::min(last, rows());
    if (first >= last) return {kNaN, kNaN};
    // Were a block 100 rows, rows 250 to 719 (last = 720) would give fullFrom 3 and fullTo 7: fold
    // 250 to 299, take the stored blocks 3 to 6, fold 700 to 719.
    const int fullFrom = (first + kBlock - 1) / kBlock, fullTo = last / kBlock;  // whole blocks [fullFrom, fullTo)
    // No whole block lies inside; without this exit the head fold could run past last.
    if (fullFrom >= fullTo) return fold(column, first, last);
    double lo = kNaN, hi = kNaN;
    const auto take = [&lo, &hi](double a, double b) {
        // fold() gives NaN for both ends or for neither, so testing one is enough.
        if (std::isnan(a)) return;
        lo = std::isnan(lo) || a < lo ? a : lo;
        hi = std::isnan(hi) || b > hi ? b : hi;
    };
    const auto [headLo, headHi] = fold(column, first, fullFrom * kBlock);
    take(headLo, headHi);
    const std::vector<double>& bl = m_low[size_t(column)];
    const std::vector<double>& bh = m_high[size_t(column)];
    for (int b = fullFrom; b < fullTo; ++b) take(bl[size_t(b)], bh[size_t(b)]);
    const auto [tailLo, tailHi] = fold(column, fullTo * kBlock, last);
    take(tailLo, tailHi);
    return {lo, hi};
}

// The first row whose key is not below the given one, or rows() when all are below; it relies on
// the sorted keys.
int ChartColumns::rowAt(double key) const { return int(std::lower_bound(m_keys.begin(), m_keys.end(), key) - m_keys.begin()); }

// Row and column must exist. A value that fits the column's codes is stored as a code; one that
// does not turns the whole column into doubles first.
void ChartColumns::setValue(int column, int row, double v) {
    Column& c = m_columns[size_t(column)];
    int32_t code = kGap;
    if (!c.codes.empty() && encode(v, c.decimals, code)) {
        c.codes[size_t(row)] = code;
    } else {
        if (!c.codes.empty()) {
            c.values.resize(c.codes.size());
            for (size_t i = 0; i < c.codes.size(); ++i) c.values[i] = decode(c.codes[i], c.decimals);
            // Swapping with an empty vector frees the memory and marks the column as doubles from
            // here on.
            std::vector<int32_t>().swap(c.codes);
        }
        c.values[size_t(row)] = v;
    }
    // The whole block is folded again, because overwriting its old lowest or highest value can
    // narrow the range.
    const size_t b = size_t(row) / kBlock;
    std::tie(m_low[size_t(column)][b], m_high[size_t(column)][b]) = fold(column, int(b * kBlock), int(std::min(m_keys.size(), (b + 1) * kBlock)));
}
