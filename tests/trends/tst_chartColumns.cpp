// Shared chart columns and their drawing: ranges from the block figures against every value,
// decimal codes against doubles, rows put in order of time, a changed value; and a channel of
// many points drawn on a chart, every pixel column's stroke against the rows in it, over the whole
// span (drawn from the block figures) and zoomed in (point by point), with gaps.
#include "platform/charts/ChartColumns.h"
#include "platform/charts/ChartView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <qcustomplot.h>

#include <cmath>
#include <random>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The values of a column with gaps: a wave, noise, spikes, and a run of gaps.
std::vector<double> wave(int rows, int decimals) {
    std::mt19937 rng(7);
    std::vector<double> v(static_cast<size_t>(rows));
    const double ten = std::pow(10.0, decimals);
    for (int r = 0; r < rows; ++r) {
        double x = 50 + 30 * std::sin(r / 4000.0) + std::uniform_int_distribution<int>(-20, 20)(rng) / 10.0;
        if (r % 7919 == 0) x += 40;  // a spike one row wide
        v[size_t(r)] = (r >= rows / 4 && r < rows / 4 + rows / 20) || r % 1013 == 5 ? kNaN : std::round(x * ten) / ten;
    }
    return v;
}

std::vector<double> seconds(int rows) {
    std::vector<double> k(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) k[size_t(r)] = 46373 + r / 86400.0;
    return k;
}

ChartColumns::Column coded(const std::vector<double>& values, int decimals) {
    ChartColumns::Column c;
    c.decimals = decimals;
    for (double v : values) {
        int32_t code = 0;
        EXPECT_TRUE(ChartColumns::encode(v, decimals, code)) << v;
        c.codes.push_back(code);
    }
    return c;
}

std::pair<double, double> bruteRange(const std::vector<double>& v, int first, int last) {
    double lo = kNaN, hi = kNaN;
    for (int i = first; i < last; ++i)
        if (!std::isnan(v[size_t(i)])) lo = std::isnan(lo) ? v[size_t(i)] : std::min(lo, v[size_t(i)]), hi = std::isnan(hi) ? v[size_t(i)] : std::max(hi, v[size_t(i)]);
    return {lo, hi};
}
}  // namespace

TEST(ChartColumns, RangesCodesOrderAndChanges) {
    const int rows = 5000;
    const std::vector<double> values = wave(rows, 1);
    std::vector<ChartColumns::Column> cols(2);
    cols[0].values = values;
    cols[1] = coded(values, 1);
    const ChartColumns c(seconds(rows), cols);
    std::mt19937 rng(3);
    for (int k = 0; k < 2000; ++k) {
        int a = std::uniform_int_distribution<int>(-3, rows + 3)(rng), b = std::uniform_int_distribution<int>(-3, rows + 3)(rng);
        if (k % 10 == 0) b = a + k % 130;  // short ranges: partial blocks alone
        const auto want = bruteRange(values, std::clamp(std::min(a, b), 0, rows), std::clamp(std::max(a, b), 0, rows));
        for (int col : {0, 1}) {
            const auto got = c.range(col, std::min(a, b), std::max(a, b));
            EXPECT_TRUE(got.first == want.first || (std::isnan(got.first) && std::isnan(want.first))) << a << ".." << b << " column " << col;
            EXPECT_TRUE(got.second == want.second || (std::isnan(got.second) && std::isnan(want.second))) << a << ".." << b << " column " << col;
        }
    }
    for (int r = 0; r < rows; ++r)
        EXPECT_TRUE(c.value(1, r) == values[size_t(r)] || (std::isnan(c.value(1, r)) && std::isnan(values[size_t(r)]))) << r;

    // Codes hold what their decimals reach and no more.
    int32_t code = 0;
    EXPECT_TRUE(ChartColumns::encode(-12.5, 1, code));
    EXPECT_EQ(code, -125);
    EXPECT_FALSE(ChartColumns::encode(12.25, 1, code));
    EXPECT_FALSE(ChartColumns::encode(3e9, 0, code));
    EXPECT_FALSE(ChartColumns::encode(0.1 + 0.2, 9, code));

    // Rows out of order of time are put in order, rows of one time keeping theirs.
    ChartColumns moved(std::vector<double>{3, 1, 2, 1}, std::vector<ChartColumns::Column>{coded({30, 10, 20, 11}, 0)});
    EXPECT_EQ(moved.keys(), (std::vector<double>{1, 1, 2, 3}));
    EXPECT_EQ(moved.value(0, 0), 10);
    EXPECT_EQ(moved.value(0, 1), 11);
    EXPECT_EQ(moved.value(0, 3), 30);

    // A value the codes cannot hold turns the column to doubles; the figures follow.
    moved.setValue(0, 2, 20.75);
    EXPECT_EQ(moved.value(0, 2), 20.75);
    EXPECT_EQ(moved.value(0, 3), 30);
    moved.setValue(0, 3, -5);
    EXPECT_EQ(moved.range(0), std::make_pair(-5.0, 20.75));
}

// A channel of shared columns drawn: every pixel column's red pixels lie within the values of the
// rows that fall in it or beside it (the lines between rows), every row that is not a gap is drawn
// within two pixels of its place, and where all the rows around are gaps nothing is drawn.
TEST(ChartColumns, DrawnStrokesFollowTheRows) {
    const int rows = 200000;
    const std::vector<double> values = wave(rows, 2);
    const auto columns = std::make_shared<ChartColumns>(seconds(rows), std::vector<ChartColumns::Column>{coded(values, 2)});
    const std::vector<double>& keys = columns->keys();
    const struct {
        const char* name;
        double from, span;
        bool gaps;  // a run of pixel columns with nothing but gaps around
    } views[] = {{"the whole span", keys.front(), keys.back() - keys.front(), true},
                 {"a five-hundredth of it", keys[rows / 2], (keys.back() - keys.front()) / 500, false},
                 {"the edge of the gaps", keys[rows / 4 - 300], 900 / 86400.0, true}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        ChartView chart;
        chart.resize(700, 360);
        chart.setLegendVisible(false);
        const int ch = chart.addChannel();
        chart.setChannelColor(ch, 0x0000FF);  // red, as the files give colours (blue, green, red)
        chart.setChannelColumns(ch, columns, 0);
        chart.setMin(ChartView::X, view.from);
        chart.setSpan(ChartView::X, view.span);
        chart.setMin(ChartView::Y, 0);
        chart.setSpan(ChartView::Y, 140);
        QCustomPlot& p = *chart.plot();
        p.resize(700, 360);
        p.replot(QCustomPlot::rpImmediateRefresh);
        const QImage img = p.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect area = p.axisRect()->rect();
        const int width = img.width();
        // For each pixel column: the values of the rows within two pixels of it (a pixel column's
        // stroke stands where its first row falls, and drawing without smoothing goes half a pixel
        // aside), and of the rows just outside those, which lines from it may reach.
        std::vector<double> lo(size_t(width), kNaN), hi(size_t(width), kNaN);
        std::vector<int> firstRow(size_t(width), -1), lastRow(size_t(width), -1);
        for (int r = 0; r < rows; ++r) {
            const int x = int(std::lround(p.xAxis->coordToPixel(keys[size_t(r)])));
            for (int X = std::max(0, x - 2); X <= std::min(width - 1, x + 2); ++X) {
                if (firstRow[size_t(X)] < 0) firstRow[size_t(X)] = r;
                lastRow[size_t(X)] = r;
            }
        }
        const auto fold = [&](int X, int r) {
            if (r < 0 || r >= rows || std::isnan(values[size_t(r)])) return;
            lo[size_t(X)] = std::isnan(lo[size_t(X)]) ? values[size_t(r)] : std::min(lo[size_t(X)], values[size_t(r)]);
            hi[size_t(X)] = std::isnan(hi[size_t(X)]) ? values[size_t(r)] : std::max(hi[size_t(X)], values[size_t(r)]);
        };
        for (int X = area.left(); X <= area.right(); ++X) {
            int before = -1, after = rows;  // the rows just outside the column's window
            if (firstRow[size_t(X)] >= 0) {
                const auto [a, b] = columns->range(0, firstRow[size_t(X)], lastRow[size_t(X)] + 1);
                if (!std::isnan(a)) lo[size_t(X)] = a, hi[size_t(X)] = b;
                before = firstRow[size_t(X)] - 1, after = lastRow[size_t(X)] + 1;
            } else {
                const double key = p.xAxis->pixelToCoord(X);
                after = int(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
                before = after - 1;
            }
            // A line from the row before to the row after crosses the column when neither is a gap.
            if (before >= 0 && after < rows && !std::isnan(values[size_t(before)]) && !std::isnan(values[size_t(after)])) {
                fold(X, before);
                fold(X, after);
            }
        }
        const QRgb red = qRgb(255, 0, 0);
        int wrong = 0, emptyColumns = 0;
        for (int X = area.left() + 1; X < area.right() && wrong < 5; ++X) {
            const bool none = std::isnan(lo[size_t(X)]);
            emptyColumns += none;
            for (int Y = area.top(); Y <= area.bottom(); ++Y) {
                if (img.pixel(X, Y) != red) continue;
                const double top = p.yAxis->coordToPixel(hi[size_t(X)]), bottom = p.yAxis->coordToPixel(lo[size_t(X)]);
                if (!none && Y >= top - 1.5 && Y <= bottom + 1.5) continue;
                ++wrong;
                ADD_FAILURE() << "pixel " << X << "," << Y << (none ? " where all rows around are gaps" : " outside the rows' values");
                break;
            }
        }
        EXPECT_EQ(emptyColumns > 0, view.gaps) << "a run of gaps shows as one";
        int missing = 0;
        for (int r = 0; r < rows && missing < 5; ++r) {
            if (std::isnan(values[size_t(r)])) continue;
            const QPointF at(p.xAxis->coordToPixel(keys[size_t(r)]), p.yAxis->coordToPixel(values[size_t(r)]));
            if (!QRectF(area).adjusted(2, 2, -2, -2).contains(at)) continue;
            // A row between two gaps is a single point: no line is drawn to or from it.
            if (r > 0 && r + 1 < rows && std::isnan(values[size_t(r - 1)]) && std::isnan(values[size_t(r + 1)])) continue;
            bool drawn = false;
            for (int dx = -2; dx <= 2 && !drawn; ++dx) {
                for (int dy = -1; dy <= 1 && !drawn; ++dy) drawn = img.pixel(int(std::lround(at.x())) + dx, int(std::lround(at.y())) + dy) == red;
            }
            if (!drawn) {
                ++missing;
                ADD_FAILURE() << "row " << r << " (" << values[size_t(r)] << ") is not drawn near " << at.x() << "," << at.y();
            }
        }
    }
}
