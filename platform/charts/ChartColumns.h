#pragma once
// The points of several chart channels that share one time column, made once by whoever read
// them and then drawn in place by the chart (ChartView::setChannelColumns): a plot of a million
// rows is handed over, never copied point by point. Keys ascend (rows given out of order are
// put in order of time once, when made); a NaN value is a gap. For every block of kBlock rows
// the smallest and largest value of each column are kept, so that a view of many points is drawn
// from the blocks instead of from every point.
//
// A column holds doubles, or, half the size, decimal codes: the value is code / 10^decimals,
// which is the very double that reading the decimal text gives (an integer below 2^53 divided
// once by an exact power of ten), kGap a gap. Logged values are short decimals, so a plot of
// many rows holds less than its file.
//
// Threads: made (constructor) on any one thread, then handed over whole, for example through a
// queued signal; after that only the receiving thread reads or changes it.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

class ChartColumns {
public:
    static constexpr int kBlock = 64;
    static constexpr int32_t kGap = std::numeric_limits<int32_t>::min();  // a gap among codes
    static constexpr int kMostDecimals = 9;

    struct Column {
        std::vector<double> values;  // or, when empty,
        std::vector<int32_t> codes;  // value = code / 10^decimals
        int decimals = 0;
    };

    // values[c] holds one value per key (a shorter column is padded with gaps).
    ChartColumns(std::vector<double> keys, std::vector<std::vector<double>> values);
    ChartColumns(std::vector<double> keys, std::vector<Column> columns);

    int rows() const { return int(m_keys.size()); }
    int columns() const { return int(m_columns.size()); }
    const std::vector<double>& keys() const { return m_keys; }
    double value(int column, int row) const {
        const Column& c = m_columns[size_t(column)];
        return c.codes.empty() ? c.values[size_t(row)] : decode(c.codes[size_t(row)], c.decimals);
    }
    static double decode(int32_t code, int decimals) {
        return code == kGap ? std::numeric_limits<double>::quiet_NaN() : double(code) / kTens[decimals];
    }
    // The code of v with `decimals` decimals, when it has one that decodes to v exactly.
    static bool encode(double v, int decimals, int32_t& code);

    // The smallest and largest value of a column over rows [first, last); NaN, NaN when all are gaps.
    std::pair<double, double> range(int column, int first, int last) const;
    std::pair<double, double> range(int column) const { return range(column, 0, rows()); }
    // The first row at or after `key` (rows() when none).
    int rowAt(double key) const;
    // Changes one value (a column of codes that cannot hold it turns to doubles); the block figures follow.
    void setValue(int column, int row, double v);

private:
    static constexpr double kTens[kMostDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    void summarise(int column);
    std::pair<double, double> fold(int column, int first, int last) const;

    std::vector<double> m_keys;
    std::vector<Column> m_columns;
    std::vector<std::vector<double>> m_low, m_high;  // per column, per block; NaN: all gaps
};
