// The sample rule, the zoom rule and the reading of live values.
#include "trends/trendRules.h"

#include <gtest/gtest.h>

// Checks the plain calculations behind the trends, without a window or fixture: a time span
// becomes a tick divider and timer interval, a slider position becomes a zoomed span, and a live
// value becomes a number or nothing.
TEST(SampleRule, SpansGiveTheirDividerAndInterval) {
    // Above the shortest spans the dividers fit seconds / 1000 rounded half to even: 25 min is
    // 1500 s and gives 2, 75 min is 4500 s and gives 4.
    struct Case {
        double d, h, m, plotTrend;
        int interval;
    } cases[] = {{0, 0, 1, 1, 100},   {0, 0, 2, 0, 1000},  {0, 0, 8, 0, 1000},   {0, 0, 9, 1, 1000},
                 {0, 0, 25, 2, 1000}, {0, 1, 15, 4, 1000}, {7, 23, 59, 691, 1000}, {0, 0, -2000, 1, 1000}};
    for (const Case& c : cases) {
        const auto r = trendrules::sampleRate(c.d, c.h, c.m);
        EXPECT_EQ(r.plotTrend, c.plotTrend) << c.d << "d " << c.h << "h " << c.m << "m";
        EXPECT_EQ(r.intervalMs, c.interval) << c.d << "d " << c.h << "h " << c.m << "m";
    }
}

TEST(ZoomRule, EndsOfTheSlider) {
    int p = 100;
    // The position is passed by reference and pulled back to 99, so 1% of the span remains instead
    // of zero.
    EXPECT_DOUBLE_EQ(trendrules::zoomSpan(p, 2.0), 0.02);
    EXPECT_EQ(p, 99);
    p = -100;
    EXPECT_DOUBLE_EQ(trendrules::zoomSpan(p, 2.0), 4.0);
    p = 0;
    EXPECT_DOUBLE_EQ(trendrules::zoomSpan(p, 2.0), 2.0);
}

TEST(ZoomRule, MinutesWithinTheHour) {
    EXPECT_EQ(trendrules::minutesOfSpan(0.00694444444444444), 10);
    // 90 minutes lose their whole hour, which leaves 30.
    EXPECT_EQ(trendrules::minutesOfSpan(90.0 / 1440), 30);
    EXPECT_EQ(trendrules::minutesOfSpan(1.0 / 1440), 1);
}

TEST(LiveValues, EmptyIsZeroAndTextMustBeANumber) {
    EXPECT_EQ(trendrules::liveNumber(QVariant()), 0.0);
    EXPECT_EQ(trendrules::liveNumber(QString()), 0.0);
    EXPECT_EQ(trendrules::liveNumber(QStringLiteral(" 25.5")), 25.5);
    EXPECT_EQ(trendrules::liveNumber(12), 12.0);
    EXPECT_FALSE(trendrules::liveNumber(QStringLiteral("Open")).has_value());
}
