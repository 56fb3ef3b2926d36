#pragma once
// The points of several chart channels that share one time column, made once by whoever read
// them and then drawn in place by the chart (ChartView::setChannelColumns): a plot of a million
// rows is handed over, never copied point by point. Keys ascend (rows given out of order are
// put in order of time once, when made); a NaN value is a gap. For every block of kBlock rows
// the smallest and largest value of each column are kept, so that a view of many points is drawn
// from the blocks instead of from every point.
//
// Threads: made (constructor) on any one thread, then handed over whole, for example through a
// queued signal; after that only the receiving thread reads or changes it.
#include <cstddef>
#include <utility>
#include <vector>

class ChartColumns {
public:
    static constexpr int kBlock = 64;

    // values[c] holds one value per key (a shorter column is padded with gaps).
    ChartColumns(std::vector<double> keys, std::vector<std::vector<double>> values);

    int rows() const { return int(m_keys.size()); }
    int columns() const { return int(m_values.size()); }
    const std::vector<double>& keys() const { return m_keys; }
    const std::vector<double>& values(int column) const { return m_values[size_t(column)]; }
    double value(int column, int row) const { return m_values[size_t(column)][size_t(row)]; }

    // The smallest and largest value of a column over rows [first, last); NaN, NaN when all are gaps.
    std::pair<double, double> range(int column, int first, int last) const;
    std::pair<double, double> range(int column) const { return range(column, 0, rows()); }
    // The first row at or after `key` (rows() when none).
    int rowAt(double key) const;
    // Changes one value; the block figures follow.
    void setValue(int column, int row, double v);

private:
    void summarise(int column);

    std::vector<double> m_keys;
    std::vector<std::vector<double>> m_values;
    std::vector<std::vector<double>> m_low, m_high;  // per column, per block; NaN: all gaps
};
