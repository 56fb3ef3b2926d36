#include "platform/charts/ChartColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

// Smallest and largest of the values that are not gaps, folded into lo and hi.
void fold(const double* p, const double* e, double& lo, double& hi) {
    for (; p < e; ++p) {
        const double v = *p;
        if (v == v) {  // not NaN
            lo = std::isnan(lo) || v < lo ? v : lo;
            hi = std::isnan(hi) || v > hi ? v : hi;
        }
    }
}
}  // namespace

ChartColumns::ChartColumns(std::vector<double> keys, std::vector<std::vector<double>> values)
    : m_keys(std::move(keys)), m_values(std::move(values)) {
    for (std::vector<double>& v : m_values) v.resize(m_keys.size(), kGap);
    // A clock set back while a file was written leaves rows out of time order.
    if (!std::is_sorted(m_keys.begin(), m_keys.end())) {
        std::vector<int> order(m_keys.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return m_keys[size_t(a)] < m_keys[size_t(b)]; });
        std::vector<double> moved(m_keys.size());
        const auto reorder = [&](std::vector<double>& v) {
            for (size_t i = 0; i < order.size(); ++i) moved[i] = v[size_t(order[i])];
            v.swap(moved);
        };
        reorder(m_keys);
        for (std::vector<double>& v : m_values) reorder(v);
    }
    m_low.resize(m_values.size());
    m_high.resize(m_values.size());
    for (int c = 0; c < columns(); ++c) summarise(c);
}

void ChartColumns::summarise(int column) {
    const std::vector<double>& v = m_values[size_t(column)];
    const size_t blocks = (v.size() + kBlock - 1) / kBlock;
    std::vector<double>& lo = m_low[size_t(column)];
    std::vector<double>& hi = m_high[size_t(column)];
    lo.assign(blocks, kGap);
    hi.assign(blocks, kGap);
    for (size_t b = 0; b < blocks; ++b) {
        const double* p = v.data() + b * kBlock;
        fold(p, std::min(p + kBlock, v.data() + v.size()), lo[b], hi[b]);
    }
}

std::pair<double, double> ChartColumns::range(int column, int first, int last) const {
    double lo = kGap, hi = kGap;
    first = std::max(first, 0);
    last = std::min(last, rows());
    if (first >= last) return {lo, hi};
    const double* v = m_values[size_t(column)].data();
    const int fullFrom = (first + kBlock - 1) / kBlock, fullTo = last / kBlock;  // whole blocks [fullFrom, fullTo)
    if (fullFrom >= fullTo) {
        fold(v + first, v + last, lo, hi);
        return {lo, hi};
    }
    fold(v + first, v + fullFrom * kBlock, lo, hi);
    const std::vector<double>& bl = m_low[size_t(column)];
    const std::vector<double>& bh = m_high[size_t(column)];
    fold(bl.data() + fullFrom, bl.data() + fullTo, lo, hi);
    fold(bh.data() + fullFrom, bh.data() + fullTo, lo, hi);
    fold(v + fullTo * kBlock, v + last, lo, hi);
    return {lo, hi};
}

int ChartColumns::rowAt(double key) const { return int(std::lower_bound(m_keys.begin(), m_keys.end(), key) - m_keys.begin()); }

void ChartColumns::setValue(int column, int row, double v) {
    std::vector<double>& values = m_values[size_t(column)];
    values[size_t(row)] = v;
    const size_t b = size_t(row) / kBlock;
    const double* p = values.data() + b * kBlock;
    const double* e = values.data() + values.size();
    double lo = kGap, hi = kGap;
    fold(p, std::min(p + kBlock, e), lo, hi);
    m_low[size_t(column)][b] = lo;
    m_high[size_t(column)][b] = hi;
}
