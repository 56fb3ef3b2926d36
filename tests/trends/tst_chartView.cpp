// The chart layer: ring buffers, tracking, spans and the day-number labels.
#include "platform/charts/ChartLegend.h"
#include "platform/charts/ChartMeasure.h"
#include "platform/charts/ChartTime.h"
#include "platform/charts/ChartView.h"
#include "platform/widgets/WinColor.h"
#include "support/ChartReading.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <qcustomplot.h>

#include <cmath>

// Indexes count from the oldest point still held: of 2500 points the first 500 are dropped, so
// index 0 reads 500 and index 1999 reads 2499.
TEST(ChartView, ARingKeepsTheNewestPoints) {
    ChartView c;
    const int ch = c.addChannel();
    c.setRingBufferSize(ch, 2000);
    for (int i = 0; i < 2500; ++i) c.addPoint(ch, 46000 + i / 86400.0, i);
    EXPECT_EQ(c.pointCount(ch), 2000);
    EXPECT_EQ(c.point(ch, 0).y(), 500);
    EXPECT_EQ(c.point(ch, 1999).y(), 2499);
}

// The count may run up to a sixteenth over the default size, so the test checks a range and finds
// the newest point through pointCount() instead of a fixed index.
TEST(ChartView, ChannelsWithoutARingSizeAreBoundedToo) {
    ChartView c;
    const int ch = c.addChannel();
    for (int i = 0; i < 3 * ChartView::kDefaultRing; ++i) c.addPoint(ch, 46000 + i / 86400.0, i);
    EXPECT_LE(c.pointCount(ch), ChartView::kDefaultRing + ChartView::kDefaultRing / 16);
    EXPECT_GE(c.pointCount(ch), ChartView::kDefaultRing);
    EXPECT_EQ(c.point(ch, c.pointCount(ch) - 1).y(), 3 * ChartView::kDefaultRing - 1);
}

TEST(ChartView, TrackingMovesTheAxisOnlyWhileOn) {
    ChartView c;
    c.setMin(ChartView::X, 46000);
    c.setSpan(ChartView::X, 0.01);
    const int ch = c.addChannel();
    c.addPoint(ch, 46000.5, 1);
    EXPECT_EQ(c.min(ChartView::X), 46000);
    c.setTracking(true);
    // The same time is added again, so the move comes from tracking and not from a later point.
    // The right edge lands on 46000.5 and the span stays, which puts the left edge at 46000.49.
    c.addPoint(ch, 46000.5, 1);
    EXPECT_NEAR(c.max(ChartView::X), 46000.5, 1e-9);
    EXPECT_EQ(c.span(ChartView::X), 0.01);
}

TEST(ChartView, ChannelIndexesOutsideTheListThrow) {
    ChartView c;
    // No channel exists yet, so even index 0 is out of range.
    EXPECT_THROW(c.addPoint(0, 1, 1), std::out_of_range);
    c.addChannel();
    c.removeAllChannels();
    EXPECT_EQ(c.channelCount(), 0);
}

TEST(ChartTime, DayNumbersAndLabelLetters) {
    const QDateTime t(QDate(2026, 12, 17), QTime(15, 4, 5, 600));
    // Day numbers are whole days since 30 December 1899 with the time of day as the fraction: 17
    // December 2026 is 46373, and 15:04:05 adds 54245 / 86400. The 600 ms are dropped.
    const double d = charttime::dayNumber(t);
    EXPECT_DOUBLE_EQ(d, 46373 + (15 * 3600 + 4 * 60 + 5) / 86400.0) << "to the whole second";
    EXPECT_EQ(charttime::format(d, QStringLiteral("m/d/yy h:nn:ss am/pm")), QStringLiteral("12/17/26 3:04:05 pm"));
    EXPECT_EQ(charttime::format(d, QStringLiteral("d mmm h:nn:ss am/pm")), QStringLiteral("17 Dec 3:04:05 pm"));
    // nn stands for minutes, because m is the month, and yyy gives a four-digit year. Without
    // am/pm the hours run to 24. The milliseconds read .000 because dayNumber() had already cut
    // them off.
    EXPECT_EQ(charttime::format(d, QStringLiteral("m/d/yyy hh:nn:ss.zzz")), QStringLiteral("12/17/2026 15:04:05.000"));
    EXPECT_EQ(charttime::format(0, QStringLiteral("m/d/yyy")), QStringLiteral("12/30/1899"));
}

// Red is the lowest byte and blue the third, the reverse of Qt's QRgb, so pure blue is 255 * 65536
// = 16711680.
TEST(WinColor, RedInTheLowByte) {
    EXPECT_EQ(wincolor::toQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(wincolor::fromQColor(QColor(0, 0, 255)), 16711680);
    EXPECT_EQ(wincolor::fromQColor(Qt::white), 16777215);
}

TEST(ChartView, TheLegendShowsTitlesAtOnceAndNewValuesAtMostOnceASecond) {
    ChartView c;
    const int ch = c.addChannel();
    c.setDecimals(ChartView::Y, 1);
    c.setChannelTitle(ch, QStringLiteral("PV = "));
    c.addPoint(ch, 46000, 25);
    // The legend takes its text during a replot, so the test forces one before each reading that
    // must hold at once.
    c.plot()->replot();
    EXPECT_EQ(c.legendText(ch), QStringLiteral("PV = 25.0"));
    c.addPoint(ch, 46000.1, 26);
    // This replot comes well within a second of the first, so the legend still shows 25.0 although
    // the point is already in the channel.
    c.plot()->replot();
    EXPECT_EQ(c.legendText(ch), QStringLiteral("PV = 25.0"));
    // The test asks for no replot here: the chart has to bring the held-back value to the legend
    // by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.legendText(ch) == QStringLiteral("PV = 26.0"); }, 3000));
    // A new title is not held back as values are. A title ending in "= " runs straight into the
    // value, while a plain one such as Zone is set off by two spaces.
    c.setChannelTitle(ch, QStringLiteral("Zone"));
    c.plot()->replot();
    EXPECT_EQ(c.legendText(ch), QStringLiteral("Zone  26.0"));
}

TEST(ChartCursor, MeasuresChannelZeroInView) {
    ChartView c;
    c.setMin(ChartView::X, 46000);
    c.setSpan(ChartView::X, 600 / 86400.0);
    c.setDecimals(ChartView::Y, 1);
    c.setDateTimeFormat(QStringLiteral("hh:nn:ss"));
    const int ch = c.addChannel();
    // A loop oscillating between 90 and 110 with a period of two minutes, one point a second.
    for (int s = 0; s <= 600; ++s) c.addPoint(ch, 46000 + s / 86400.0, 100 + 10 * std::sin(2 * M_PI * s / 120.0));
    c.setCursorVisible(true);
    // The position is a percentage of the span: 50 of 600 s is 300 s after midnight, two and a
    // half periods in, where the sine is back at zero and Y reads 100.0.
    c.setCursorPosition(50);
    c.setCursorMode(ChartView::ValueXY);
    EXPECT_EQ(c.cursorText(), QStringLiteral("X: 00:05:00  Y: 100.0"));
    c.setCursorMode(ChartView::ValueY);
    EXPECT_EQ(c.cursorText(), QStringLiteral("Y: 100.0"));
    c.setCursorMode(ChartView::PeakPeak);
    // The extremes fall on whole seconds, 30 and 90 within each period, so the sampled points
    // reach 110 and 90 and the difference is exactly 20.
    EXPECT_EQ(c.cursorText(), QStringLiteral("Peak-Peak: 20.0"));
    c.setCursorMode(ChartView::Period);
    EXPECT_EQ(c.cursorText(), QStringLiteral("Period: 0:02:00"));
}

TEST(ChartCursor, APeriodNeedsTwoCrossings) {
    // These values rise only once and fall once, so there is no second rise to measure to. In the
    // five-point case below, the line rises through 1 at times 0.5 and 2.5, which gives the period
    // of 2.0.
    EXPECT_FALSE(chartmeasure::period({{0, 1}, {1, 2}, {2, 1}}).has_value());
    EXPECT_FALSE(chartmeasure::period({}).has_value());
    EXPECT_DOUBLE_EQ(*chartmeasure::period({{0, 0}, {1, 2}, {2, 0}, {3, 2}, {4, 0}}), 2.0);
    // A point that is a gap has no value, so a list of gaps alone has no peak-to-peak either.
    EXPECT_FALSE(chartmeasure::peakToPeak({{0, qQNaN()}}).has_value());
}

TEST(ChartView, AnnotationsNeedTheirChannelAndGoAllAtOnce) {
    ChartView c;
    // An annotation hangs on a channel, so adding one before any channel exists throws. Once there
    // is one, the call returns the annotation's index, counted from 0.
    EXPECT_THROW(c.addAnnotation(0, 46000, 1, 255, QStringLiteral("Batch started")), std::out_of_range);
    c.addChannel();
    EXPECT_EQ(c.addAnnotation(0, 46000, 1, 255, QStringLiteral("Batch started")), 0);
    EXPECT_EQ(c.addAnnotation(0, 46000.1, 2, 255, QStringLiteral("Door open")), 1);
    EXPECT_EQ(c.annotationText(1), QStringLiteral("Door open"));
    // Annotations are items of the plot, so removing them has to take their items away as well as
    // empty the list; the item count below checks that.
    c.removeAllAnnotations();
    EXPECT_EQ(c.annotationCount(), 0);
    EXPECT_EQ(c.plot()->itemCount(), 2) << "the cursor's line and text stay";
}

namespace {
// Every tick label an axis draws, where the plot library puts it: time labels centred under their
// ticks below the plot area, value labels right-aligned left of it, centred on their ticks.
struct Label {
    QRect rect;
    QString text;
};
// Works the rectangles out from the ticks, font metrics and paddings, as the plot offers no list
// of them. Call it after a replot, since the ticks and the axis scale are settled there. Ticks
// with an empty text are left out, so the result can be shorter than the tick vector.
QVector<Label> labelsOf(QCPAxis* a) {
    QVector<Label> out;
    const QFontMetrics fm(a->tickLabelFont());
    const QRect area = a->axisRect()->rect();
    const QVector<double> ticks = a->tickVector();
    const QVector<QString> texts = a->tickVectorLabels();
    for (int i = 0; i < ticks.size() && i < texts.size(); ++i) {
        if (texts[i].isEmpty()) continue;
        // Only the width and height of this box are used. A time label 60 px wide on a tick at 200
        // starts at 170.
        const QRect b = fm.boundingRect(0, 0, 0, 0, Qt::TextDontClip, texts[i]);
        const int at = int(std::lround(a->coordToPixel(ticks[i])));
        if (a->orientation() == Qt::Horizontal)
            out.push_back({QRect(at - b.width() / 2, area.bottom() + 1 + a->tickLengthOut() + a->tickLabelPadding(), b.width(), b.height()), texts[i]});
        else
            out.push_back({QRect(area.left() - a->tickLengthOut() - a->tickLabelPadding() - b.width(), at - b.height() / 2, b.width(), b.height()),
                           texts[i]});
    }
    return out;
}
}  // namespace

// Labels that can be read at any size and span: none runs into another or past the chart's
// edge, time ticks fall on whole seconds, minutes, hours or days, and grid lines mark the minor
// ticks of both axes.
TEST(ChartLabels, NeverOverlapNorLeaveTheChart) {
    const double kSecond = 1 / 86400.0;
    // Spans are in days. wholeSeconds is the smallest unit the format can show, and ticks must be
    // multiples of it: 60 where seconds are missing, 0.001 where milliseconds are shown. A finer
    // tick would carry a label that is not its true time.
    const struct {
        QString format;
        double span, wholeSeconds;
    } kinds[] = {{QStringLiteral("m/d/yy h:nn:ss am/pm"), 0.0069, 1},  {QStringLiteral("m/d/yy h:nn:ss am/pm"), 10 * kSecond, 1},
                 {QStringLiteral("m/d/yy h:nn:ss am/pm"), 2.0 / 24, 1}, {QStringLiteral("m/d/yy h:nn:ss am/pm"), 1, 1},
                 {QStringLiteral("m/d/yy h:nn:ss am/pm"), 400, 1},      {QStringLiteral("hh:nn:ss"), 90 * kSecond, 1},
                 {QStringLiteral("m/d hh:nn"), 0.3, 60},                {QStringLiteral("hh:nn:ss.zzz"), 2 * kSecond, 0.001}};
    for (const QSize size : {QSize(300, 140), QSize(460, 180), QSize(900, 400), QSize(1800, 700)}) {
        for (const auto& k : kinds) {
            ChartView c;
            c.resize(size);
            c.setTitleText(QStringLiteral("Real Time Trend"));
            c.setDateTimeFormat(k.format);
            c.setDateTimeLabels();
            c.setMin(ChartView::X, 46373 + 13 * 3600 * kSecond + 17 * kSecond);  // not on a whole minute
            c.setSpan(ChartView::X, k.span);
            c.setMin(ChartView::Y, -50);
            c.setSpan(ChartView::Y, 1050);
            for (int p = 0; p < 3; ++p) c.setChannelTitle(c.addChannel(), QStringLiteral("Zone %1 PV").arg(p + 1));
            c.show();
            QCustomPlot& plot = *c.plot();
            plot.replot();
            // Margins depend on the labels and the labels on the room left by the margins, so the
            // second replot works from the layout the first one left.
            plot.replot();
            const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " +
                                      k.format.toStdString() + " span " + std::to_string(k.span);
            const QVector<Label> x = labelsOf(plot.xAxis), y = labelsOf(plot.yAxis);
            // Both axes go into one list, so labels that meet in the corner between the axes are
            // caught as well.
            QVector<Label> all = x;
            all += y;
            for (int i = 0; i < all.size(); ++i) {
                EXPECT_TRUE(plot.rect().contains(all[i].rect)) << where << " " << all[i].text.toStdString() << " leaves the chart";
                for (int j = i + 1; j < all.size(); ++j)
                    EXPECT_FALSE(all[i].rect.intersects(all[j].rect))
                        << where << " " << all[i].text.toStdString() << " runs into " << all[j].text.toStdString();
            }
            // On the 300 px chart a long date and time may find no room, so having no time label
            // is accepted there.
            if (size.width() >= 460) {
                EXPECT_FALSE(x.isEmpty()) << where;
            }
            EXPECT_GE(y.size(), 2) << where;
            for (double t : plot.xAxis->tickVector()) {
                // Near 46373 a double moves in steps of about 7e-12 days, some 0.0006 ms, so with
                // the millisecond format even an exact tick misses a whole number slightly; the
                // tolerance covers that.
                const double units = t * 86400 / k.wholeSeconds;
                EXPECT_NEAR(units, std::round(units), 1e-3) << where << " tick off the whole " << k.wholeSeconds << " s";
            }
            for (QCPAxis* a : {plot.xAxis, plot.yAxis}) EXPECT_TRUE(a->grid()->subGridVisible()) << where;
        }
    }
}

// The result is the index where the time starts: 7 in "m/d/yy h:nn:ss am/pm", after six characters
// and a space. It is -1 without a date in front, without a time, with the time first, or with no
// space between the two.
TEST(ChartTime, TheTimeOfDayAfterADate) {
    const std::pair<const char*, int> formats[] = {{"m/d/yy h:nn:ss am/pm", 7}, {"m/d/yyy h:nn:ss am/pm", 8}, {"d mmm h:nn:ss am/pm", 6},
                                                   {"m/d hh:nn:ss", 4},          {"hh:nn:ss", -1},           {"hh:nn:ss.zzz", -1},
                                                   {"hh:nn m/d", -1},            {"m/d/yy", -1},             {"m/d/yyh:nn", -1}};
    for (const auto& [f, at] : formats) EXPECT_EQ(charttime::timePartAt(QString::fromLatin1(f)), at) << f;
}

// Wherever the legend goes, it keeps within the chart's width and its share of the height, and
// shortens titles only when whole ones would need more rows, never below the shortest.
TEST(ChartLegendPlan, KeepsToItsRoomAndShortensOnlyWhenItMust) {
    // Counts of 1 to 14 are taken one by one, then 27 and 40.
    for (int lines = 1; lines <= 40; lines += lines < 14 ? 1 : 13)
        for (int width : {300, 490, 800, 1280, 2500})
            for (int maxRows : {1, 2, 5})
                for (int titleWidth : {0, 120}) {
                    chartlegend::Room r;
                    r.lines = lines;
                    r.width = width;
                    r.titleWidth = titleWidth;
                    r.maxRows = maxRows;
                    r.margins = 12;
                    r.spacing = 10;
                    r.shortest = 40;
                    // Titles of 150 to 290 px, an icon and a value of 60 px.
                    r.lineWidth = [](int i, int cap) {
                        const int title = 150 + 10 * (i % 15);
                        return 80 + (cap < 0 ? title : std::min(title, cap));
                    };
                    const chartlegend::Plan p = chartlegend::plan(r);
                    const std::string where = std::to_string(lines) + " lines, " + std::to_string(width) + " px, " +
                                              std::to_string(maxRows) + " rows, title " + std::to_string(titleWidth);
                    ASSERT_GE(p.perRow, 1) << where;
                    // Rounds up, so a last row that is partly filled counts: 14 lines at 4 a row
                    // make 4 rows.
                    const int rows = (lines + p.perRow - 1) / p.perRow;
                    const int w = chartlegend::rowWidth(r, p.perRow, p.titleWidth);
                    // A single line in a row may be wider than the chart, as nothing is left to
                    // move to another row; only fuller rows must fit.
                    if (p.perRow > 1) {
                        EXPECT_LE(w + (p.place == chartlegend::BesideTitle && rows == 1 ? titleWidth : 0), width) << where;
                    }
                    // At the shortest title the row limit may be broken, because no more can be
                    // cut. With 40 lines on 300 px, at most two lines of 120 px fit a row, which
                    // makes 20 rows.
                    if (p.titleWidth != r.shortest) {
                        EXPECT_LE(rows, std::max(1, maxRows)) << where;
                    }
                    // A titleWidth of -1 means titles are shown whole; zero or more is the cap
                    // they are cut to.
                    if (p.titleWidth >= 0) {
                        EXPECT_GE(p.titleWidth, r.shortest) << where;
                        // Whole titles would not have kept to the rows.
                        chartlegend::Room whole = r;
                        // With the shortest set above any title, a cap no longer cuts anything. If
                        // the plan still does not come back as -1, whole titles could not have
                        // kept to the limit and shortening was needed.
                        whole.shortest = 100000;
                        EXPECT_NE(chartlegend::plan(whole).titleWidth, -1) << where;
                    }
                    // The legend stands beside the title only as a single row of whole titles that
                    // fits next to it. Without a title there is nothing to go below, so it counts
                    // as beside however many rows it has.
                    EXPECT_EQ(p.place, rows == 1 && p.titleWidth < 0 && titleWidth + w <= width ? chartlegend::BesideTitle
                                       : titleWidth == 0                                         ? chartlegend::BesideTitle
                                                                                                 : chartlegend::BelowTitle)
                        << where;
                }
}

// A shortened legend line shows its whole title and value under the pointer.
TEST(ChartLegendPlan, AShortenedLineShowsItWholeUnderThePointer) {
    ChartView c;
    c.resize(490, 260);
    c.setTitleText(QStringLiteral("Real Time Trend"));
    // Twelve wide titles on a 490 px chart leave no room for whole ones, which forces the
    // shortening the test needs.
    const QString name = QString(21, QLatin1Char('W')) + QStringLiteral("7");
    for (int p = 0; p < 12; ++p) c.setChannelTitle(c.addChannel(), name);
    c.show();
    c.plot()->replot();
    CachedLegendItem* line = legendLines(c.plot()->legend).value(0);
    ASSERT_TRUE(line);
    // Stops here if the title was not cut, since the tooltip check would then prove nothing.
    ASSERT_TRUE(line->shortened());
    // The event goes straight to the plot, so the test does not depend on the real pointer or the
    // hover delay.
    QHelpEvent e(QEvent::ToolTip, line->outerRect().center(), c.plot()->mapToGlobal(line->outerRect().center()));
    QCoreApplication::sendEvent(c.plot(), &e);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    // The channels have no points, so the tooltip holds the title without a value.
    EXPECT_EQ(QToolTip::text(), name);
}

// Time labels at every span from a minute to sixteen days, in each format of the set-up, on
// charts from narrower than a trend's default to the screen's width, at the usual and a larger
// font: at least two, none running into another text or past the chart's edge, wherever the
// ticks fall.
TEST(ChartLabels, AtLeastTwoTimeLabelsAtEverySpanWidthAndFont) {
    constexpr double kMinute = 1 / 1440.0;
    const double spans[] = {kMinute,      2 * kMinute,  3 * kMinute, 5 * kMinute, 7 * kMinute, 10 * kMinute, 25 * kMinute,
                            40 * kMinute, 90 * kMinute, 4.0 / 24,    10.0 / 24,   1,           1.5,          3,
                            5,            7,            8,           12,          16};
    const char* formats[] = {"hh:nn:ss", "hh:nn:ss.zzz", "m/d hh:nn:ss", "d mmm h:nn:ss am/pm", "m/d/yy h:nn:ss am/pm",
                             "m/d/yyy h:nn:ss am/pm"};
    // Faults are gathered over all 4560 combinations and reported once, with the first 25 spelled
    // out, so one bad layout rule does not flood the log.
    QStringList faults;
    for (double scale : {1.0, 1.5}) {
        // Stays alive for the whole round, so each chart below is made and measured while this
        // scale is set.
        const chartreading::FontScale font(scale);
        for (const char* format : formats)
            for (int width : {500, 560, 700, 900, 1280}) {
                // One chart serves all spans and phases of its format and width, so a layout left
                // over from the span before is put to the test too.
                ChartView c;
                c.resize(width, 260);
                c.setTitleText(QStringLiteral("Real Time Trend"));
                c.setAxisTitle(ChartView::X, QStringLiteral("Time"));
                c.setAxisTitle(ChartView::Y, QStringLiteral("Scale"));
                c.setDateTimeFormat(QString::fromLatin1(format));
                c.setDateTimeLabels();
                c.show();
                for (double span : spans)
                    for (double phase : {0.0, 0.07, 0.19, 0.43}) {
                        c.setSpan(ChartView::X, span);
                        // The start moves on from noon by a part of the span, so ticks fall at
                        // different distances from the edges: a 10-minute span at phase 0.19
                        // starts 1.9 minutes after noon.
                        c.setMin(ChartView::X, 46373.5 + span * phase);
                        for (const QString& f : chartreading::unreadable(*c.plot(), 0, true))
                            faults << QStringLiteral("%1, fonts at %2, %3 px, span %4 min, phase %5: %6")
                                          .arg(QString::fromLatin1(format))
                                          .arg(scale)
                                          .arg(width)
                                          .arg(span / kMinute)
                                          .arg(phase)
                                          .arg(f);
                    }
            }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults, the first:\n  " << faults.mid(0, 25).join(QStringLiteral("\n  ")).toStdString();
}
