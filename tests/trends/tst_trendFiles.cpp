// Trend settings and view files: the line format, its limits and what a damaged file keeps.
#include "trends/trendFile.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "platform/files/TextFile.h"

namespace {
// A complete setup for the tests to write, damage and read back. Days is set to 0, which differs
// from being unset, and the format is left at its default. The x span of 75 minutes is a fraction
// of a day with no exact binary form, so it also tests that reals are written with enough digits.
TrendSetupData twoPens() {
    TrendSetupData d;
    d.days = 0;
    d.hours = 1;
    d.mins = 15;
    d.plotTrend = 4;
    d.intervalMs = 1000;
    d.yMin = -20;
    d.ySpan = 2.5;
    d.xSpan = 75.0 / 1440;
    d.pens = {61, 7679};
    d.channels = {{QStringLiteral("Zone 1"), 255, 2}, {QStringLiteral("Bath PV"), 65280, 1}};
    return d;
}

// Pads with empty lines up to `count`; a list that is already as long comes back unchanged.
QStringList withLines(QStringList l, int count) {
    while (l.size() < count) l << QString();
    return l;
}
}  // namespace

TEST(TrendFile, TwoPensWriteTheirLineCountAndReadBack) {
    const QStringList lines = trendfile::write(twoPens());
    // 17 head lines, the pen count and the channel count make 19; each pen adds one line and each
    // channel three (title, colour and one more), which gives 27.
    ASSERT_EQ(lines.size(), 19 + 2 + 3 * 2);
    // A number ends in a space and also starts with one unless it is negative, when the minus sign
    // takes that place, as in the next check.
    EXPECT_EQ(lines[17], QStringLiteral(" 2 "));
    EXPECT_EQ(lines[5], QStringLiteral("-20 "));
    EXPECT_EQ(lines[16], QStringLiteral("m/d/yy h:nn:ss am/pm"));
    const auto r = trendfile::read(lines, trendfile::kSettingsMaxLines);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data.pens, (QVector<int16_t>{61, 7679}));
    ASSERT_EQ(r.data.channels.size(), 2);
    EXPECT_EQ(r.data.channels[1].title, QStringLiteral("Bath PV"));
    EXPECT_EQ(r.data.channels[1].color, 65280);
    EXPECT_EQ(r.data.ySpan, 2.5);
    EXPECT_EQ(r.data.xSpan, 75.0 / 1440);  // every real reads back to the same value
    EXPECT_EQ(*r.data.hours, 1);
}

TEST(TrendFile, WrittenFileHasCrLfLinesAnIndependentReaderCounts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Trend1.trn"));
    ASSERT_TRUE(textfile::writeLines(path, trendfile::write(twoPens())));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys;b=open(sys.argv[1],'rb').read();"
                                                   "print(b.count(b'\\r\\n'), b.count(b'\\n'), b.split(b'\\r\\n')[18])"),
              path});
    ASSERT_TRUE(py.waitForFinished(20000));
    // Equal counts of CRLF and LF mean that no line ends in a bare LF, and 27 of them that the
    // last line is ended too. Index 18 is the first pen row, right after the pen count.
    EXPECT_EQ(QString::fromLatin1(py.readAllStandardOutput()).trimmed(), QStringLiteral("27 27 b' 61 '"));
}

TEST(TrendFile, AWindowNeverSetUpWritesEmptySpanLinesThatReadAsNothing) {
    TrendSetupData d;
    const QStringList lines = trendfile::write(d);
    ASSERT_EQ(lines.size(), 19);
    // An unset value is written as an empty line, not as a zero, so reading can tell "never set"
    // from 0.
    EXPECT_TRUE(lines[0].isEmpty());
    EXPECT_TRUE(lines[1].isEmpty());
    const auto r = trendfile::read(lines, trendfile::kSettingsMaxLines);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.data.days.has_value());
    EXPECT_TRUE(r.data.pens.isEmpty());
    EXPECT_TRUE(r.data.channels.isEmpty());
}

TEST(TrendFile, EachKindHasItsOwnLimitOfLines) {
    // The 19 lines already form a whole file, so the empty lines added below change only its
    // length.
    const QStringList base = trendfile::write(TrendSetupData{});
    struct Case {
        int lines, limit;
        bool ok;
    } cases[] = {{101, trendfile::kViewMaxLines, true},
                 {102, trendfile::kViewMaxLines, false},
                 {151, trendfile::kSettingsMaxLines, true},
                 {152, trendfile::kSettingsMaxLines, false}};
    for (const Case& c : cases) {
        const auto r = trendfile::read(withLines(base, c.lines), c.limit);
        EXPECT_EQ(r.ok(), c.ok) << c.lines << " lines, limit " << c.limit;
        if (!c.ok) {
            // Length is judged before any line is taken over; a file one line too long doesn't
            // even yield its head.
            EXPECT_EQ(r.reached, trendfile::ReadResult::Nothing) << "too long: nothing applied";
        }
    }
}

TEST(TrendFile, PenRowsPastTheBufferFail) {
    QStringList l = trendfile::write(TrendSetupData{});
    l[17] = QStringLiteral(" 90 ");  // 90 pen rows would run to line 107 of a view
    const auto r = trendfile::read(l, trendfile::kViewMaxLines);
    // The head comes before the pen count, so it has already been read when the pen rows fail.
    EXPECT_EQ(r.reached, trendfile::ReadResult::Head);
}

TEST(TrendFile, LettersInAColourLineReadAsBlackButFailAChannelColour) {
    QStringList l = trendfile::write(twoPens());
    l[8] = QStringLiteral("red");
    auto r = trendfile::read(l, trendfile::kSettingsMaxLines);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data.xLabelsColor, 0);

    // Starts again from undamaged lines, so that the colour changed above plays no part in this
    // failure.
    l = trendfile::write(twoPens());
    // Index 25: the 19 fixed lines, two pen rows and the three lines of channel 0 are passed, then
    // the title of channel 1.
    l[19 + 2 + 3 + 1] = QStringLiteral("green");  // colour of channel 1
    r = trendfile::read(l, trendfile::kSettingsMaxLines);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.reached, trendfile::ReadResult::Channels);
    ASSERT_EQ(r.data.channels.size(), 2) << "channel 1 is on the chart with its title";
    EXPECT_FALSE(r.data.channels[1].hasColor);
    // Pen rows stand before the channels in the file, yet the result holds none of them: pens are
    // handed over only when the channels have been read as well.
    EXPECT_TRUE(r.data.pens.isEmpty()) << "the pen list of before stays";
}

TEST(TrendFile, AFileEndingAfterTheFormatKeepsItsHeadOnly) {
    // Keeps indexes 0 to 16, so the format is the last line and the pen count is missing.
    const QStringList l = trendfile::write(twoPens()).mid(0, 17);
    const auto r = trendfile::read(l, trendfile::kSettingsMaxLines);
    EXPECT_EQ(r.reached, trendfile::ReadResult::Head);
    EXPECT_EQ(r.data.ySpan, 2.5);
}

// leadingNumber() takes what it can from the front and gives 0 when there is nothing, while
// wholeNumber() accepts only a line that is a number throughout, apart from spaces around it. So
// "12abc" is 12 to the first and nothing to the second. A number too large for a double, such as
// 1e999, counts as none for both.
TEST(TrendFile, LeadingNumbersAndRequiredNumbers) {
    struct Case {
        const char* text;
        double leading;
        bool whole;
    } cases[] = {{" 12.5 ", 12.5, true}, {"12abc", 12, false}, {"", 0, false}, {"abc", 0, false},
                 {"-3e2", -300, true}, {" 7E", 7, false}, {"+.5", 0.5, true}, {"1e999", 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(trendfile::leadingNumber(QString::fromLatin1(c.text)), c.leading) << c.text;
        EXPECT_EQ(trendfile::wholeNumber(QString::fromLatin1(c.text)).has_value(), c.whole) << c.text;
    }
}

TEST(TrendFile, CountsRoundHalfToEvenAndMustFitSixteenBits) {
    QStringList l = trendfile::write(TrendSetupData{});
    // Rounding up to 1 would take the channel count line as a pen row and leave no channel count,
    // so the read would fail.
    l[17] = QStringLiteral("0.5");  // rounds to 0 pens
    EXPECT_TRUE(trendfile::read(l, 151).ok());
    l[17] = QStringLiteral("40000");
    EXPECT_FALSE(trendfile::read(l, 151).ok());
    l[17] = QStringLiteral("1");
    l[18] = QStringLiteral("40000");  // a pen row beyond 16 bits
    // The pen row has taken the place of the channel count, so a new count is added; without it
    // the file would fail for being short, whatever the pen row held.
    l << QStringLiteral("0");
    EXPECT_FALSE(trendfile::read(l, 151).ok());
}

TEST(TrendFile, GarbageNeverBreaksTheReaders) {
    // Lines cut from real files, numbers at the edges of their kinds and plain noise.
    const QStringList pool = {QString(),       QStringLiteral(" 0 "), QStringLiteral("-1"), QStringLiteral("32768"),
                              QStringLiteral("2147483648"), QStringLiteral("1e308"), QStringLiteral("nan"),
                              QStringLiteral("inf"), QStringLiteral(" 3 "), QStringLiteral("Zone 1"),
                              QStringLiteral("\xff\xfe"), QStringLiteral("-32769"), QStringLiteral(" 12 ")};
    // A fixed start gives the same 3000 files on every run, so a failure can be repeated. The
    // unsigned arithmetic below wraps round by definition.
    quint32 seed = 7;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int readWhole = 0;
    for (int run = 0; run < 3000; ++run) {
        QStringList lines;
        // Lengths from 0 to 159 fall on both sides of the two limits, 101 and 151 lines.
        const int n = int(next() % 160);
        for (int i = 0; i < n; ++i) lines << pool[int(next() % quint32(pool.size()))];
        const auto r = trendfile::read(lines, run % 2 ? trendfile::kViewMaxLines : trendfile::kSettingsMaxLines);
        if (r.ok()) {
            ++readWhole;
            // What was read writes back to a file that reads the same.
            const auto again = trendfile::read(trendfile::write(r.data), trendfile::kSettingsMaxLines);
            EXPECT_TRUE(again.ok() || trendfile::write(r.data).size() > trendfile::kSettingsMaxLines);
            EXPECT_EQ(again.data.pens, r.data.pens);
        }
    }
    // The checks on writing back run only for files read whole; without this the test could pass
    // having compared nothing.
    EXPECT_GT(readWhole, 0) << "some of the noise must make a whole file";
}
