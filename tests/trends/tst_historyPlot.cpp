// The historical plot: filled through its entry point, zoomed, saved as JPEG, printed to PDF.
#include "TrendFixture.h"

#include "platform/charts/ChartColumns.h"
#include "platform/charts/ChartView.h"
#include "platform/widgets/InstrSlider.h"
#include "platform/peripherals/Printing.h"
#include "platform/widgets/WinColor.h"
#include "support/ChartReading.h"
#include "windows/LayoutCheck.h"
#include "platform/widgets/Twips.h"
#include "security/securityCls.h"
#include "trends/TrendSetup.h"
#include "trends/frmHistoryPlot.h"
#include "trends/historyPlotData.h"
#include "core/guiCls.h"
#include "platform/widgets/InstrNumberBox.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <qcustomplot.h>

#include <cmath>

// Opens the historical plot through showHistoryPlot() with data built by sample(), then checks
// axis ranges, slider zoom, the set-up dialog, window size, JPEG and PDF output, closing, and how
// messages and traces are drawn. The plot is a single window, so tests that loop over many cases
// load new data into the same one, and its size carries over from case to case. Saving runs
// through the fixture: a test queues a path in `answers`, acts, then reads the messages gathered
// in `boxes`. Tests that measure pixels replot first, because item positions and the picture
// follow from the last drawing.
class HistoryPlotTest : public TrendTest {
protected:
    // With the defaults, column 0 runs from 0 to 59 and column 1 from 10 to 69, so the data as a
    // whole spans 0 to 69. Expected axis limits in the tests are worked out from these numbers, so
    // a change here moves them all.
    HistoryPlotData sample(int columns = 2, double level = 0, bool messages = false) {
        HistoryPlotData d;
        d.title = QStringLiteral("Batch 7");
        std::vector<double> times;
        std::vector<std::vector<double>> values;
        // Times are in days, so 1/1440 is one minute and the 60 rows cover 59 minutes, starting at
        // midday.
        for (int r = 0; r < 60; ++r) times.push_back(46000.5 + r / 1440.0);
        for (int c = 0; c < columns; ++c) {
            d.columnTitles << QStringLiteral("Col %1").arg(c + 1);
            std::vector<double> v;
            // The single gap sits in the middle of column 0, away from its lowest and highest
            // value, so it doesn't alter the range.
            for (int r = 0; r < 60; ++r) v.push_back(r == 30 && c == 0 ? qQNaN() : level + 10.0 * c + r);
            values.push_back(v);
        }
        if (messages) {
            d.columnTitles << QStringLiteral("Operator Message");
            // The message column has as many rows as the others but no value in any of them; its
            // index is `columns`, one past the last value column, and the notes below refer to it
            // by that index.
            values.emplace_back(times.size(), qQNaN());
            d.notes = {{columns, times[10], QStringLiteral("Door opened")}, {columns, times[59], QStringLiteral("File stopped by Ann")}};
        }
        // The vectors are moved out here, so everything that reads `times`, such as the notes, has
        // to come before this.
        d.columns = std::make_shared<ChartColumns>(std::move(times), std::move(values));
        return d;
    }
};

TEST_F(HistoryPlotTest, TheEntryPointFillsTheChartAndSetsTheZoomBases) {
    frmHistoryPlot* h = showHistoryPlot(*area, sample());
    ASSERT_TRUE(h->isVisible());
    EXPECT_EQ(h->windowTitle(), QStringLiteral("Historical Trend Plot"));
    ChartView& c = *h->iPlotX;
    ASSERT_EQ(c.channelCount(), 2);
    EXPECT_EQ(c.pointCount(0), 60);
    EXPECT_TRUE(std::isnan(c.point(0, 30).y())) << "a row without a value is a gap";
    EXPECT_EQ(c.titleText(), QStringLiteral("Batch 7"));
    // The rows' times and values, with a twentieth of their span to spare at either end.
    EXPECT_NEAR(c.min(ChartView::X), 46000.5 - 59 / 1440.0 / 20, 1e-9);
    // A twentieth on each side makes the span 1.1 times that of the data: 64.9 minutes for 59
    // minutes of rows.
    EXPECT_NEAR(h->historyXspan, 1.1 * 59 / 1440.0, 1e-9);
    // The values run from 0 to 69, which puts the lower limit at -3.45 and the span at 75.9.
    EXPECT_NEAR(c.min(ChartView::Y), 0 - 69 / 20.0, 1e-9);
    EXPECT_NEAR(h->historyYspan, 1.1 * 69, 1e-9);
    EXPECT_EQ(historyPlotWindow(*area), h) << "one instance";
}

TEST_F(HistoryPlotTest, ZoomAtTheSliderEndsKeepsTheLeftEdge) {
    frmHistoryPlot* h = showHistoryPlot(*area, sample());
    const double left = h->iPlotX->min(ChartView::X);
    // The span is the zoom base times (1 - position / 100), so a position of 100 would leave no
    // span at all; the slider stops at 99, which leaves one hundredth.
    h->DateSlider->setPosition(100);
    EXPECT_EQ(h->DateSlider->position(), 99);
    EXPECT_NEAR(h->iPlotX->span(ChartView::X), 0.01 * h->historyXspan, 1e-12);
    EXPECT_DOUBLE_EQ(h->iPlotX->min(ChartView::X), left);
    h->DateSlider->setPosition(-100);
    EXPECT_NEAR(h->iPlotX->span(ChartView::X), 2 * h->historyXspan, 1e-12);
    h->YSlider->setPosition(50);
    EXPECT_DOUBLE_EQ(h->iPlotX->span(ChartView::Y), 0.5 * h->historyYspan);
}

TEST_F(HistoryPlotTest, TheSetUpChangesTheSpanButTheNextSliderMoveUsesTheZoomBase) {
    // Fourteen columns give values from 0 to 13 * 10 + 59 = 189, so the zoom base of the value
    // axis is 1.1 * 189 = 207.9.
    frmHistoryPlot* h = showHistoryPlot(*area, sample(14));
    services->gui->curTrendForm = QStringLiteral("History Plot");
    TrendSetup dlg;
    dlg.fillFromHistory(*h->iPlotX);
    EXPECT_FALSE(dlg.PenAssign[0]->isEnabled());
    EXPECT_EQ(dlg.PenAssign[11]->currentText(), QStringLiteral("Col 12"));
    dlg.TrendZeroAnalog->setValue(-10);
    dlg.TrendSpanAnalog->setValue(500);
    dlg.PWidth[0]->setValue(3);
    dlg.okButton();
    // The span is the distance between the two limits entered, 500 - (-10), and not the upper
    // limit itself.
    EXPECT_DOUBLE_EQ(h->iPlotX->span(ChartView::Y), 510);
    EXPECT_EQ(h->iPlotX->channelWidth(0), 3);
    EXPECT_EQ(h->iPlotX->channelWidth(13), 1);
    // Position 1 gives 0.99 * 207.9 = 205.821. Had the dialog replaced the zoom base, it would be
    // 0.99 * 510 = 504.9.
    h->YSlider->setPosition(1);
    EXPECT_DOUBLE_EQ(h->iPlotX->span(ChartView::Y), 0.99 * h->historyYspan);
}

TEST_F(HistoryPlotTest, SizeSnapsBackInBothDirections) {
    frmHistoryPlot* h = showHistoryPlot(*area, sample());
    // The width asked for is too large and the height too small, so this one resize tests
    // shrinking and growing together.
    h->resize(twips::toPx(9000), twips::toPx(5000));
    EXPECT_EQ(h->size(), QSize(twips::toPx(8130), twips::toPx(5055)));
}

TEST_F(HistoryPlotTest, JpegIsAJpegAndARefusedRightWritesNothing) {
    frmHistoryPlot* h = showHistoryPlot(*area, sample());
    const QString path = projectPath(QStringLiteral("plot.jpg"));
    answers << path;
    h->saveJpeg();
    EXPECT_TRUE(fileType(path).startsWith(QStringLiteral("JPEG image data"))) << fileType(path).toStdString();

    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.CurUserLevel = 1;
    // The right is taken from level 1, the level set as the current user's just above, so the
    // refusal applies to the next save.
    s.setRight(1, 60, false);
    const QString denied = projectPath(QStringLiteral("denied.jpg"));
    // A usable path is queued even though the save is to be refused, so that a missing file can't
    // be put down to a cancelled dialog.
    answers << denied;
    boxes.clear();
    h->saveJpeg();
    EXPECT_FALSE(QFile::exists(denied));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Access denied to operator level security!"));

    answers.clear();
    boxes.clear();
    // The right is still withheld here, so the lack of a message also shows that the path is asked
    // for before the right is checked.
    h->saveJpeg();  // cancelled: no message
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(HistoryPlotTest, PrintsToPdf) {
    frmHistoryPlot* h = showHistoryPlot(*area, sample());
    const QString pdf = projectPath(QStringLiteral("plot.pdf"));
    // The target stays set until it is changed, so it is cleared straight after printing;
    // otherwise later printing in the same process would still go to this file.
    printing::setPdfTarget(pdf);
    h->printTrend();
    printing::setPdfTarget(QString());
    EXPECT_TRUE(fileType(pdf).startsWith(QStringLiteral("PDF document"))) << fileType(pdf).toStdString();
}

TEST_F(HistoryPlotTest, AMinimisedPlotDoesNotClose) {
    // QPointer turns null when the window is deleted, which lets the test tell a refused close
    // from an accepted one.
    QPointer<frmHistoryPlot> h = showHistoryPlot(*area, sample());
    h->showMinimized();
    h->close();
    ASSERT_TRUE(h);
    h->showNormal();
    h->close();
    // Deletion may come only once control is back in the event loop, so the test keeps events
    // running for up to five seconds instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h; }, 5000));
}

// Operator messages stand inside the value axis whatever the level of the data: the marker on the
// message channel and the text above it, both within the plot area (the last row's text ends at
// its point).
TEST_F(HistoryPlotTest, MessagesShowInsideTheValueRange) {
    frmHistoryPlot* h = showHistoryPlot(*area, sample(1, 200, true));  // data from 200 to 259
    ChartView& c = *h->iPlotX;
    QCustomPlot& p = *c.plot();
    p.replot();
    ASSERT_EQ(c.annotationCount(), 2);
    const double lo = c.min(ChartView::Y), hi = c.max(ChartView::Y);
    EXPECT_NEAR(lo, 200 - 59 / 20.0, 1e-9) << "the lowest value above the frame";
    int notes = 0;
    for (int i = 0; i < p.itemCount(); ++i) {
        auto* t = qobject_cast<QCPItemText*>(p.item(i));
        // The plot may hold other items besides the two texts. They are skipped, and the count
        // after the loop catches a message that was never drawn.
        if (!t || (t->text() != QLatin1String("Door opened") && t->text() != QLatin1String("File stopped by Ann"))) continue;
        ++notes;
        const QPointF at = t->position->coords();
        EXPECT_GT(at.y(), lo) << t->text().toStdString();
        EXPECT_LT(at.y(), hi) << t->text().toStdString();
        // The anchor lying in range doesn't prove that the whole text fits, so its box is compared
        // in pixels as well, with one pixel to spare for rounding.
        const QRectF box(t->topLeft->pixelPosition(), t->bottomRight->pixelPosition());
        EXPECT_TRUE(QRectF(p.axisRect()->rect()).adjusted(-1, -1, 1, 1).contains(box)) << t->text().toStdString() << " runs out of the plot";
    }
    EXPECT_EQ(notes, 2);
    // Each message is marked on its channel at its time.
    const QPointF mark = c.point(1, 10);
    // sample() filled this column with NaN, and NaN fails both comparisons, so passing means the
    // plot gave the message's point a value of its own.
    EXPECT_GT(mark.y(), lo);
    EXPECT_LT(mark.y(), hi);
    // A point with gaps on both sides has no line to a neighbour, so without a scatter shape it
    // would be invisible.
    EXPECT_NE(p.graph(1)->scatterStyle().shape(), QCPScatterStyle::ssNone);
}

// Operator messages close in time take rows of their own: every note whole inside the plot
// area and clear of every other, however many come together and however close, from the
// shortest message to the longest an operator can type, at the default and the widest size and
// zoomed in and out.
TEST_F(HistoryPlotTest, NotesCloseInTimeStayReadable) {
    const QString longest = QStringLiteral("Heater check door closed at step 4 by the night shift, ok!");
    // The number and space put in front make this 60 characters for notes 1 to 9.
    ASSERT_EQ(longest.size(), 58);
    QStringList faults;
    for (const QString& text : {QStringLiteral("Door"), longest.left(30), longest})
        for (int count : {2, 3, 6, 12})
            for (int apart : {0, 1, 4, 15}) {  // rows (minutes) between two notes
                // Skips combinations that would need a row before the first: 6 notes 15 apart
                // reach back 75 rows, but only 59 lie before the last.
                if ((count - 1) * apart > 59) continue;
                HistoryPlotData d = sample(1, 0, true);  // a value column and the messages' column
                const std::vector<double>& times = d.columns->keys();
                d.notes.clear();
                for (int k = 0; k < count; ++k) {
                    // Counts back from the last row: 3 notes 4 apart stand at rows 51, 55 and 59.
                    const int row = 59 - (count - 1 - k) * apart;  // the last at the plot's end
                    d.notes.push_back({1, times[size_t(row)], QStringLiteral("%1 %2").arg(k + 1).arg(text)});
                }
                frmHistoryPlot* h = showHistoryPlot(*area, d);
                const QSize first = h->size();
                for (const QSize size : {first, area->viewport()->size()})
                    for (int zoom : {0, 50, -100}) {
                        h->resize(size);
                        h->DateSlider->setPosition(zoom);
                        QCustomPlot& p = *h->iPlotX->plot();
                        p.replot(QCustomPlot::rpImmediateRefresh);
                        if (size == first && zoom == 0 && apart <= 1)
                            layoutcheck::shoot(h, QStringLiteral("HistoryPlot_%1notes_%2chars_%3apart").arg(count).arg(text.size() + 2).arg(apart));
                        QVector<chartreading::Text> notes;
                        // Axis labels and other texts are drawn too; the notes are picked out by
                        // their ending, as each starts with its own number.
                        for (const chartreading::Text& t : chartreading::drawnTexts(p))
                            if (t.text.endsWith(text)) notes << t;
                        const QString where = QStringLiteral("%1 notes of %2 characters %3 rows apart, %4x%5, zoom %6: ")
                                                  .arg(count)
                                                  .arg(text.size() + 2)
                                                  .arg(apart)
                                                  .arg(h->width())
                                                  .arg(h->height())
                                                  .arg(zoom);
                        // Zoomed in, the notes after the axis' end are out of view.
                        int inView = 0;
                        // Zoom 50 keeps the left edge and halves the span, so the axis ends 29.5
                        // minutes after the first row. Of 12 notes 4 apart, at rows 15 to 59, only
                        // those at 15, 19, 23 and 27 remain in view.
                        for (const HistoryPlotData::Note& n : d.notes) inView += n.x <= h->iPlotX->max(ChartView::X);
                        if (notes.size() != inView) faults << where + QStringLiteral("%1 of %2 drawn").arg(notes.size()).arg(inView);
                        for (int i = 0; i < notes.size(); ++i) {
                            if (!QRectF(p.axisRect()->rect()).adjusted(-1, -1, 1, 1).contains(notes[i].rect))
                                faults << where + notes[i].text + QStringLiteral(" leaves the plot area");
                            for (int j = i + 1; j < notes.size(); ++j)
                                if (notes[i].rect.intersects(notes[j].rect))
                                    faults << where + notes[i].text + QStringLiteral(" runs into ") + notes[j].text;
                        }
                    }
                // The window is used again for the next case, which takes its size on opening as
                // the default one.
                h->resize(first);
            }
    // Faults are gathered over all combinations and only the first 20 printed, so one broken
    // layout rule doesn't flood the log.
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults, the first:\n  " << faults.mid(0, 20).join(QStringLiteral("\n  ")).toStdString();
}

// Every trace stands inside the frame, visibly: a column that never changes, at any level, and the
// lowest and highest values of the data, away from the plot area's border.
TEST_F(HistoryPlotTest, EveryTraceStandsInsideTheFrame) {
    const struct {
        const char* what;
        std::vector<double> low, high;  // a column each (high may be left out)
    } cases[] = {
        {"35 throughout", std::vector<double>(60, 35.0), {}},
        {"0 throughout", std::vector<double>(60, 0.0), {}},
        {"-3276.7 throughout", std::vector<double>(60, -3276.7), {}},
        {"65535 throughout", std::vector<double>(60, 65535.0), {}},
        {"one column at the lowest, one at the highest", std::vector<double>(60, 20.0), std::vector<double>(60, 80.0)},
        {"0.001 apart", std::vector<double>(60, 5.0), std::vector<double>(60, 5.001)},
    };
    for (const auto& k : cases) {
        // Only the 60 times are wanted from sample(0), which has no columns; each case supplies
        // its own values.
        HistoryPlotData d = sample(0);
        std::vector<double> times = d.columns->keys();
        std::vector<std::vector<double>> values{k.low};
        d.columnTitles << QStringLiteral("Low");
        if (!k.high.empty()) {
            values.push_back(k.high);
            d.columnTitles << QStringLiteral("High");
        }
        d.columns = std::make_shared<ChartColumns>(std::move(times), std::move(values));
        frmHistoryPlot* h = showHistoryPlot(*area, d);
        QCustomPlot& p = *h->iPlotX->plot();
        p.replot(QCustomPlot::rpImmediateRefresh);
        const QRect frame = p.axisRect()->rect();
        const QImage image = p.toPixmap().toImage();
        for (int ch = 0; ch < h->iPlotX->channelCount(); ++ch) {
            // Each column is constant, so its first point gives the height of the whole trace.
            // Pixel rows count downwards, hence the top border is the smaller number.
            const double y = p.yAxis->coordToPixel(h->iPlotX->point(ch, 0).y());
            EXPECT_GT(y, frame.top() + 2) << k.what << ", channel " << ch << " on the top border";
            EXPECT_LT(y, frame.bottom() - 2) << k.what << ", channel " << ch << " on the bottom border";
            // Drawn along the plot area in its own colour.
            const QColor colour = wincolor::toQColor(h->iPlotX->channelColor(ch));
            int shown = 0;
            // Counts pixel columns, not pixels: the break stops at the first match. A row above
            // and below is also searched, since the line may fall beside the rounded height.
            for (int x = frame.left() + 1; x < frame.right(); ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    if (image.pixelColor(x, int(std::lround(y)) + dy) == colour) {
                        ++shown;
                        break;
                    }
            // The margins leave the trace 1 / 1.1, or about 90.9 percent, of the frame's width,
            // just above the nine tenths asked for. In a frame 660 pixels wide it covers about 600
            // and needs more than 594.
            EXPECT_GT(shown, frame.width() * 9 / 10) << k.what << ", channel " << ch << ": " << shown << " of " << frame.width() << " px";
        }
    }
}
