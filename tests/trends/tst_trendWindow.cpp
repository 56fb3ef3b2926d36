// Real-time trend windows: opening with and without their settings file, sampling, set-up,
// views, zoom, size and closing.
#include "TrendFixture.h"

#include "core/guiCls.h"
#include "platform/charts/ChartView.h"
#include "platform/widgets/InstrSlider.h"
#include "platform/widgets/Twips.h"
#include "trends/Ctrend1.h"
#include "trends/TrendSampler.h"
#include "trends/TrendSetup.h"
#include "trends/trendMenu.h"
#include "trends/frmTuneSettings.h"
#include "platform/widgets/InstrLedBar.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/peripherals/Printing.h"
#include "platform/files/Settings.h"
#include "platform/widgets/WinColor.h"
#include "platform/charts/ChartColumns.h"
#include "trends/historyPlotData.h"
#include "trends/frmHistoryPlot.h"

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <qcustomplot.h>

#include <cmath>

#include "platform/widgets/InstrNumberBox.h"

namespace {
// Compared in full, line breaks included, for a settings file that is missing and for one that is
// cut short.
const QString kMissing = QStringLiteral(
    "Error while loading defaults file! The trend file\r\nis either damaged or missing. Use the trend setup\r\n"
    "icon on the toolbar to setup the trend and then\r\nclose the window to fix the damaged file.");
}

// Runs real trend and tuning windows over two devices. Tags are addressed by row, with 60 rows to
// a device: tag 4 of device 1 is row 64. Most tests open a window, set it up through the real
// dialog and then look at the chart, the message boxes and the files written.
class TrendWindowTest : public TrendTest {
protected:
    void SetUp() override {
        TrendTest::SetUp();
        // Both devices have a tag named "Oven PV", so the name alone does not identify a pen: it
        // is row 0 on the first device and row 60 on the second.
        device(0, 2, QStringLiteral("Oven"), {{0, QStringLiteral("Oven PV")}, {1, QStringLiteral("Oven SP")}});
        device(1, 8, QStringLiteral("Bath"), {{0, QStringLiteral("Oven PV")}, {4, QStringLiteral("Bath SP")}});
    }
    // Sets up a trend through its dialog: pens in the given pen rows (tag rows), a span in minutes.
    void setUp(Ctrend1& w, const QList<std::pair<int, int>>& penRowToTag, double minutes, double zero = 0, double span = 100) {
        // The same dialog serves the trend windows and the tuning window, and this text tells it
        // which one it is working for. It is set before the dialog exists.
        services->gui->curTrendForm = QStringLiteral("RTPlot");
        TrendSetup dlg;
        dlg.fillFromTrend(w);
        for (auto [pen, row] : penRowToTag) {
            QComboBox* cb = dlg.PenAssign[size_t(pen)];
            // The tag row is stored under the second user role of the entry. Searching by it
            // instead of by text picks the right one of two equal names. A row that is not in the
            // list gives index -1, which clears the selection.
            cb->setCurrentIndex(cb->findData(row, Qt::UserRole + 1));
        }
        // Days and hours are cleared because the dialog may have been filled with others; the span
        // is then exactly the given minutes.
        dlg.TrendDaysAnalog->setValue(0);
        dlg.TrendHoursAnalog->setValue(0);
        dlg.TrendMinutesAnalog->setValue(minutes);
        dlg.TrendZeroAnalog->setValue(zero);
        dlg.TrendSpanAnalog->setValue(span);
        // Called directly, without showing the dialog. The values reach the trend here, or a
        // message box appears and the trend stays as it was.
        dlg.okButton();
    }
};

TEST_F(TrendWindowTest, MissingSettingsFileThenClosingWritesOneThatReopensQuietly) {
    QAction item(QStringLiteral("Trend 3"));
    // A closed window is deleted later by the event loop. The guarded pointer turns null then,
    // where a plain one would dangle.
    QPointer<Ctrend1> w = trendmenu::mnuTrend_Click(*area, &item, 3);
    ASSERT_TRUE(w);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, kMissing);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Trend 3"));
    // Without settings the window still opens, but it has no pens and its timer stays off until a
    // set-up.
    EXPECT_FALSE(w->Timer1.enabled());
    EXPECT_EQ(w->iPlotX->channelCount(), 0);
    EXPECT_FALSE(item.isEnabled());

    w->close();
    EXPECT_TRUE(item.isEnabled());
    const QStringList lines = fileLines(QStringLiteral("Defaults/Trend3.trn"));
    // 19 lines are the fixed part of the file, which is all there is when the trend has no pens.
    ASSERT_EQ(lines.size(), 19);
    EXPECT_TRUE(lines[0].isEmpty());
    EXPECT_EQ(lines[17], QStringLiteral(" 0 "));

    boxes.clear();
    w = trendmenu::mnuTrend_Click(*area, &item, 3);
    ASSERT_TRUE(w);
    EXPECT_TRUE(boxes.isEmpty());
    // After a good load the caption is the file's base name; before, with no file, it was the
    // item's text with its space.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Trend3"));
    // A file without pens is valid, so the timer runs even though there is nothing to sample.
    EXPECT_TRUE(w->Timer1.enabled());
    EXPECT_TRUE(w->trendArray().isEmpty());
}

TEST_F(TrendWindowTest, SetUpWithPensInRowsOneAndFiveSamplesThemAndSavesTheFile) {
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend2"), 2);
    boxes.clear();
    setUp(*w, {{0, 0}, {4, 64}}, 1);  // "Oven PV" of device 0, "Bath SP" of device 1
    // Pen rows 0 and 4 of the dialog become channels 0 and 1: empty rows are closed up, so a
    // channel index is not a dialog row.
    ASSERT_EQ(w->iPlotX->channelCount(), 2);
    EXPECT_EQ(w->trendArray(), (QVector<int16_t>{0, 64}));
    EXPECT_EQ(w->iPlotX->channelTitle(1), QStringLiteral("Bath SP"));
    EXPECT_EQ(w->iPlotX->ringBufferSize(0), 2000);
    // With divider 1 one tick is passed over between samples, so a 100 ms timer samples about
    // every 200 ms.
    EXPECT_EQ(w->plotTrend(), 1);
    EXPECT_EQ(w->Timer1.intervalMs(), 100);
    EXPECT_TRUE(w->Timer1.enabled());
    // Two pens add one line each and then three lines each for their channels: 19 + 2 + 6 = 27.
    EXPECT_EQ(fileLines(QStringLiteral("Defaults/Trend2.trn")).size(), 19 + 2 + 3 * 2);

    live(0, 21.5);
    // Live values may arrive as text; this one has to be plotted as the number 30.
    live(64, QStringLiteral("30.0"));
    // The timer needs a running event loop. Ten seconds is the limit, not the usual wait, which
    // ends at the second sample.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->iPlotX->pointCount(1) >= 2; }, 10000));
    const QPointF a = w->iPlotX->point(0, 0), b = w->iPlotX->point(1, 0);
    EXPECT_EQ(a.x(), b.x()) << "the pens of one sample share one X";
    EXPECT_EQ(a.y(), 21.5);
    EXPECT_EQ(b.y(), 30.0);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TrendWindowTest, TheSetUpKeepsAPenOnItsOwnDeviceWhenTagsShareAName) {
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend1"), 1);
    setUp(*w, {{0, 60}}, 10);  // "Oven PV" of device 1, named like device 0's
    ASSERT_EQ(w->trendArray(), (QVector<int16_t>{60}));
    TrendSetup again;
    // A second dialog must find the pen again from the trend alone. A lookup by name would stop at
    // row 0, and its OK would then move the pen to the other device without a word.
    again.fillFromTrend(*w);
    EXPECT_EQ(again.PenAssign[0]->currentData(Qt::UserRole + 1).toInt(), 60);
    again.okButton();
    EXPECT_EQ(w->trendArray(), (QVector<int16_t>{60}));
}

TEST_F(TrendWindowTest, ASpanNotAboveTheZeroIsRefused) {
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend1"), 1);
    boxes.clear();
    // The dialog's span field is the upper end of the axis, not its length, so 50 to 50 would be
    // an axis of no height. Equal values are the limit case and are refused before the trend or
    // its file is touched.
    setUp(*w, {{0, 0}}, 10, 50, 50);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Trend Zero must be less than trend span time!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Trend Setup"));
    EXPECT_EQ(w->iPlotX->channelCount(), 0);
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("Defaults/Trend1.trn"))));
}

TEST_F(TrendWindowTest, SamplingEveryDividerPlusOneTicks) {
    ChartView chart;
    chart.addChannel();
    chart.addChannel();
    live(0, 1.0);
    live(1, 2.0);
    TrendSampler s;
    s.setPens({0, 1});
    // A divider of n samples one tick in n + 1: ten ticks give 10, 5 and 2 samples for 0, 1 and 4.
    for (double divider : {0.0, 1.0, 4.0}) {
        chart.clearData();
        s.plotTrend = divider;
        // The count of ticks lives in the sampler and survives a new divider, so each round starts
        // it again from zero.
        s.timerCounter = 0;
        int samples = 0;
        // The X axis counts in days, so t / 86400 moves one second per tick. tick() returns
        // whether it took a sample, which adds up as 0 or 1.
        for (int t = 1; t <= 10; ++t) samples += s.tick(chart, 46000 + t / 86400.0, [](const QString&, int) {});
        EXPECT_EQ(samples, int(10 / (divider + 1))) << "divider " << divider;
        EXPECT_EQ(chart.pointCount(0), samples);
        EXPECT_EQ(chart.point(0, 0).x(), chart.point(1, 0).x());
    }
}

TEST_F(TrendWindowTest, OneBadPenGetsAGapWhileTheOthersGoOnAndIsLoggedOncePerEpisode) {
    ChartView chart;
    for (int i = 0; i < 3; ++i) chart.addChannel();
    live(0, 1.0);
    live(1, QStringLiteral("Open"));
    live(2, 3.0);
    TrendSampler s;
    s.setPens({0, 1, 2});
    QStringList log;
    // The divider keeps its initial value, at which every tick here takes a sample: six ticks end
    // in six points. The callback collects only the description.
    const auto tick = [&](int t) { s.tick(chart, 46000 + t / 86400.0, [&](const QString& d, int) { log << d; }); };
    tick(1);
    tick(2);
    EXPECT_EQ(log.size(), 1);
    // The count must return to zero even when a pen failed, or the next sample would come at the
    // wrong tick.
    EXPECT_EQ(s.timerCounter, 0);
    EXPECT_EQ(chart.pointCount(2), 2) << "pens after the bad one still sample";
    // The failed pen still gets a point, with NaN as its Y. That breaks the drawn line and keeps
    // its point count level with the other channels.
    EXPECT_TRUE(std::isnan(chart.point(1, 1).y()));
    // One good value ends the episode, so the failure on the next tick counts as a new one and is
    // logged.
    live(1, 2.0);
    tick(3);
    live(1, QStringLiteral("Open"));
    tick(4);
    EXPECT_EQ(log.size(), 2) << "a new episode is logged again";
    s.setPens({0, 1, 2, 3});  // a pen without a channel
    // Pen 1 is made good again so that the third log line can only come from pen 3, for which the
    // chart has no channel. Ticks 5 and 6 both meet it, yet add one line together.
    live(1, 2.0);
    tick(5);
    tick(6);
    EXPECT_EQ(log.size(), 3);
    EXPECT_EQ(chart.pointCount(0), 6);
}

TEST_F(TrendWindowTest, ABadPenInAWindowWritesOneErrorLogLine) {
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend4"), 4);
    setUp(*w, {{0, 0}, {1, 1}}, 1);
    live(0, QStringLiteral("Open"));
    live(1, 5.0);
    // Three points on the good pen mean that the bad one failed in at least three samples, which
    // makes the single log line below meaningful.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->iPlotX->pointCount(1) >= 3; }, 10000));
    const QStringList log = errorLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("in function Ctrend1 - Timer1_Timer occurred."))) << log[0].toStdString();
}

TEST_F(TrendWindowTest, ViewsKeepThePathTheUserChose) {
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend2"), 2);
    setUp(*w, {{0, 0}}, 25);
    // The dot inside the base name matters: cutting the name at its first dot would write
    // plant.trv instead of the chosen file.
    const QString chosen = projectPath(QStringLiteral("Trend Views/plant.a.trv"));
    // Queued as the reply to the file dialog that saveTrendView() opens; without it there would be
    // no path to save to.
    answers << chosen;
    w->saveTrendView();
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("Trend Views/plant.trv"))));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("plant.a.trv"));

    Ctrend1* other = trendmenu::showTrend(*area, QStringLiteral("Trend5"), 5);
    answers << chosen;
    other->openTrendView();
    // Opening a view drops the extension from the caption, while saving keeps it. Only the last
    // extension goes, so "plant.a" stays whole.
    EXPECT_EQ(other->windowTitle(), QStringLiteral("plant.a"));
    EXPECT_EQ(other->trendArray(), (QVector<int16_t>{0}));
    // The divider follows from the 25 minutes stored in the view: 1500 s gives 2, as in the sample
    // rule.
    EXPECT_EQ(other->plotTrend(), 2);
    EXPECT_TRUE(other->Timer1.enabled());
}

TEST_F(TrendWindowTest, ADamagedViewSaysSoAndSamplingResumes) {
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend2"), 2);
    setUp(*w, {{0, 0}}, 25);
    QStringList lines = trendfile::write(w->setupData());
    // The 19 fixed lines, the one pen line and the first line of the channel come before it, so
    // this is index 21. A word there cannot be read as a colour number.
    lines[19 + 1 + 1] = QStringLiteral("blue");  // the channel's colour
    ASSERT_TRUE(textfile::writeLines(projectPath(QStringLiteral("Trend Views/bad.trv")), lines));
    boxes.clear();
    answers << projectPath(QStringLiteral("Trend Views/bad.trv"));
    w->openTrendView();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Trend view file is not compatible or damaged. Please select another file."));
    // Opening a view must restart sampling on the failure path too, or the trend would stand still
    // after the message.
    EXPECT_TRUE(w->Timer1.enabled());
    EXPECT_EQ(w->trendArray(), (QVector<int16_t>{0})) << "the pen list of before";
}

TEST_F(TrendWindowTest, ZoomAtTheSliderEndsAndClosingKeepsTheUnzoomedSpans) {
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend6"), 6);
    setUp(*w, {{0, 0}}, 10);
    // origXAxis holds the span without zoom. Both slider ends are measured against it, and it is
    // what closing saves.
    const double base = w->origXAxis;
    const double left = w->iPlotX->min(ChartView::X);
    w->RTDateSlider->setPosition(100);
    // Position 100 would leave no span at all, so the slider itself is moved back to 99.
    EXPECT_EQ(w->RTDateSlider->position(), 99);
    EXPECT_DOUBLE_EQ(w->iPlotX->span(ChartView::X), 0.01 * base);
    // Zooming changes the right end only; the left edge of the chart stays where it was.
    EXPECT_DOUBLE_EQ(w->iPlotX->min(ChartView::X), left);
    w->RTDateSlider->setPosition(-100);
    // The span is worked out from the base and not from the zoomed span on screen, which would
    // give only 0.02 of the base here. Moving the slider back and forth therefore adds up no
    // error.
    EXPECT_DOUBLE_EQ(w->iPlotX->span(ChartView::X), 2 * base);
    w->YRTSlider->setPosition(50);
    EXPECT_DOUBLE_EQ(w->iPlotX->span(ChartView::Y), 50);
    w->close();
    const QStringList lines = fileLines(QStringLiteral("Defaults/Trend6.trn"));
    ASSERT_GT(lines.size(), 7);
    EXPECT_DOUBLE_EQ(lines[6].toDouble(), 100);
    EXPECT_DOUBLE_EQ(lines[7].toDouble(), base);
}

TEST_F(TrendWindowTest, TooSmallInOneDirectionResetsBothAndMinimisedWindowsStayOpen) {
    QPointer<Ctrend1> w = trendmenu::showTrend(*area, QStringLiteral("Trend7"), 7);
    // The width is large enough and only the height is too small, yet both return to the default
    // size.
    w->resize(twips::toPx(8000), twips::toPx(3000));
    EXPECT_EQ(w->size(), QSize(twips::toPx(7380), twips::toPx(3930)));
    w->showMinimized();
    // A minimised window refuses to close, and so does one during a GUI refresh. Both conditions
    // have to be lifted before the last close() takes effect.
    w->close();
    ASSERT_TRUE(w);
    w->showNormal();
    services->gui->updateInProgress = true;
    w->close();
    ASSERT_TRUE(w) << "no close during the GUI refresh";
    services->gui->updateInProgress = false;
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }, 5000));
}

TEST_F(TrendWindowTest, JpegOfTheTrendProposesTheCaption) {
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend2"), 2);
    setUp(*w, {{0, 0}}, 10);
    const QString path = projectPath(QStringLiteral("x.jpg"));
    answers << path;
    w->saveTrendJPG();
    EXPECT_EQ(dialogs.last(), QStringLiteral("Save trend jpeg as?"));
    // Looks at the content and not at the name, so another image format saved as x.jpg would fail.
    EXPECT_TRUE(fileType(path).startsWith(QStringLiteral("JPEG image data"))) << fileType(path).toStdString();
}

TEST_F(TrendWindowTest, TheTuningMenuNeedsAnEnabledSingleLoopDevice) {
    ModbusBus bus(SerialSettings{});
    QAction item;
    // A zero entry is not a device, so this list counts as empty and gives the first of the two
    // messages.
    services->comms->activeDeviceList = {0};
    EXPECT_EQ(trendmenu::onMnuTuneClick(*area, bus, &item), nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("There are no devices enabled in system!\r\nEnable devices from the Setup menu."));
    services->comms->activeDeviceList = {1, 2, 0};
    services->ctrlData->controllerType[0] = 0;
    // Two devices are listed now, but neither 0 nor 18 is a single loop type. The second message
    // appears, and the item stays enabled because no window opened.
    services->ctrlData->controllerType[1] = 18;
    EXPECT_EQ(trendmenu::onMnuTuneClick(*area, bus, &item), nullptr);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("There are no single loop controllers enabled\r\nin system. Enable Device controls from the Setup menu."));
    EXPECT_TRUE(item.isEnabled());
}

TEST_F(TrendWindowTest, TheTuningTrendSetUpTakesMinutesWithinTheHour) {
    ModbusBus bus(SerialSettings{});
    QAction item;
    services->comms->activeDeviceList = {1, 2, 0};
    frmTuneSettings* t = trendmenu::onMnuTuneClick(*area, bus, &item);
    ASSERT_TRUE(t);
    // The two devices are offered and the closing zero is not.
    EXPECT_EQ(t->ControlTuneSelect->count(), 2);
    // 90 minutes is more than the dialog can show here, since its days field is off and its
    // minutes stay within the hour. It shows 30, and OK writes those 30 minutes back as the new
    // span.
    t->iPlotX->setSpan(ChartView::X, 90.0 / 1440);
    services->gui->curTrendForm = QStringLiteral("Loop Tuning");
    TrendSetup dlg;
    dlg.fillFromTune(*t);
    EXPECT_EQ(dlg.TrendMinutesAnalog->value(), 30);
    EXPECT_FALSE(dlg.TrendDaysAnalog->isEnabled());
    EXPECT_EQ(dlg.PenAssign[2]->currentText(), QStringLiteral("% Out = "));
    EXPECT_FALSE(dlg.PWidth[3]->isEnabled());
    dlg.TrendZeroAnalog->setValue(-50);
    dlg.TrendSpanAnalog->setValue(150);
    dlg.okButton();
    EXPECT_DOUBLE_EQ(t->iPlotX->span(ChartView::X), 30.0 / 1440);
    // From -50 to 150 is a height of 200. The chart keeps that length for zooming, while the bars
    // take the two end values.
    EXPECT_DOUBLE_EQ(t->startYAxis, 200);
    EXPECT_EQ(t->plotTrend, 2);
    EXPECT_DOUBLE_EQ(t->PVbar->positionMin(), -50);
    EXPECT_DOUBLE_EQ(t->OutBar->positionMax(), 150);
    EXPECT_TRUE(t->Timer1.enabled());
}

TEST_F(TrendWindowTest, TheDemoProjectsTrendOneOpensWithItsPens) {
    copyDemoDefaults();
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend1"), 1);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Trend1"));
    // The rows are taken from the file as they are: SetUp defines no tag at 61 or 120, and the
    // pens are kept all the same.
    EXPECT_EQ(w->trendArray(), (QVector<int16_t>{60, 61, 120}));
    EXPECT_EQ(w->iPlotX->channelCount(), 3);
    EXPECT_TRUE(w->Timer1.enabled());
}

TEST_F(TrendWindowTest, TheTuningWindowRemembersItsChartUnlessClosedMinimised) {
    ModbusBus bus(SerialSettings{});
    QAction item;
    services->comms->activeDeviceList = {1, 2, 0};
    // Planted before the window opens, because the stored chart settings are read on opening.
    settings::setText(QStringLiteral("Loop Tuning"), QStringLiteral("XMinorCount"), QStringLiteral("many"));
    QPointer<frmTuneSettings> t = trendmenu::onMnuTuneClick(*area, bus, &item);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->iPlotX->minorCount(ChartView::X), 3) << "a value that does not convert keeps the designed one";
    EXPECT_DOUBLE_EQ(t->iPlotX->span(ChartView::X), 0.00694444444444444);
    t->resize(twips::toPx(12000), twips::toPx(4000));
    EXPECT_EQ(t->size(), QSize(twips::toPx(9750), twips::toPx(5880)));
    t->iPlotX->setSpan(ChartView::Y, 250);
    // The span and its un-zoomed copy are set together, as a set-up would do. The slider then
    // changes only the shown span, and 250 is what gets saved.
    t->startYAxis = 250;
    t->valSlide->setPosition(50);  // zoomed: the un-zoomed span is saved
    t->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t; }, 5000));
    EXPECT_EQ(settings::text(QStringLiteral("Loop Tuning"), QStringLiteral("PlotYSpan")), QStringLiteral("250"));
    EXPECT_TRUE(item.isEnabled());

    t = trendmenu::onMnuTuneClick(*area, bus, &item);
    EXPECT_DOUBLE_EQ(t->iPlotX->span(ChartView::Y), 250);
    EXPECT_DOUBLE_EQ(t->PVbar->positionMax(), 250);
    t->iPlotX->setSpan(ChartView::Y, 75);
    t->startYAxis = 75;
    // Unlike a trend window, the tuning window does close while minimised, but it saves nothing
    // then. The 75 is lost and the stored 250 stays.
    t->showMinimized();
    t->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t; }, 5000));
    EXPECT_EQ(settings::text(QStringLiteral("Loop Tuning"), QStringLiteral("PlotYSpan")), QStringLiteral("250"));
}

TEST_F(TrendWindowTest, EscapeInTheSetUpResumesSamplingLikeCancel) {
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend2"), 2);
    setUp(*w, {{0, 0}}, 10);
    w->Timer1.setEnabled(false);  // as the set-up button leaves it
    TrendSetup dlg;
    dlg.fillFromTrend(*w);
    dlg.show();
    // Escape does not pass through the Cancel button, so the dialog has to restart the timer on
    // this way out as well; otherwise the trend would stay stopped.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(w->Timer1.enabled());
    EXPECT_EQ(w->iPlotX->channelCount(), 1) << "nothing changed";
}

// A settings file cut short (here empty, and one of five lines) still says it is damaged, but
// the lines it does not hold keep the chart's own settings: the trend is not left with no span,
// no sampling and black colours, and closing writes no zeros back.
TEST_F(TrendWindowTest, AShortSettingsFileLeavesWhatItDoesNotHoldAsItWas) {
    // The empty file leaves 0 minutes and 1000 ms. In the five-line file the third line gives 2
    // minutes and the fifth 500 ms, and both are taken over although the file is reported as
    // damaged.
    const struct {
        QByteArray content;
        double minutes, intervalMs;
    } cases[] = {{QByteArray(), 0, 1000}, {QByteArray(" 0 \r\n 0 \r\n 2 \r\n 1 \r\n 500 \r\n"), 2, 500}};
    for (const auto& k : cases) {
        writeProjectFile(QStringLiteral("Defaults/Trend4.trn"), k.content);
        QAction item(QStringLiteral("Trend 4"));
        boxes.clear();
        QPointer<Ctrend1> w = trendmenu::mnuTrend_Click(*area, &item, 4);
        ASSERT_TRUE(w);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, kMissing);
        ChartView& c = *w->iPlotX;
        // About ten minutes, in days: the chart's own span, since neither file reaches the line
        // that would replace it.
        EXPECT_DOUBLE_EQ(c.span(ChartView::X), 0.0069);
        EXPECT_DOUBLE_EQ(c.span(ChartView::Y), 100);
        EXPECT_EQ(c.labelsColor(ChartView::X), wincolor::Red);
        EXPECT_EQ(c.labelsColor(ChartView::Y), wincolor::White);
        EXPECT_EQ(c.minorCount(ChartView::X), 3);
        EXPECT_EQ(c.dateTimeFormat(), QStringLiteral("m/d/yy h:nn:ss am/pm"));
        EXPECT_EQ(w->Timer1.intervalMs(), k.intervalMs);
        EXPECT_EQ(w->Tmins, k.minutes);

        w->close();
        const QStringList lines = fileLines(QStringLiteral("Defaults/Trend4.trn"));
        // Closing writes a complete file again, with the values read and the chart's own for the
        // rest, so the next opening finds nothing missing.
        ASSERT_EQ(lines.size(), 19);
        EXPECT_EQ(lines[4].trimmed().toDouble(), k.intervalMs);
        EXPECT_EQ(lines[6], QStringLiteral(" 100 "));
        EXPECT_EQ(lines[7], QStringLiteral(" 0.0069 "));
        EXPECT_EQ(lines[8], QStringLiteral(" 255 "));
        EXPECT_EQ(lines[16], QStringLiteral("m/d/yy h:nn:ss am/pm"));
    }
}

// At its default size the trend window leaves the traces a usable plot area, and neither the
// title nor the legend lies over it.
TEST_F(TrendWindowTest, AtItsDefaultSizeNothingCoversThePlotArea) {
    copyDemoDefaults();
    Ctrend1* w = trendmenu::showTrend(*area, QStringLiteral("Trend1"), 1);
    ASSERT_EQ(w->size(), QSize(twips::toPx(7380), twips::toPx(3930)));
    QCustomPlot& p = *w->iPlotX->plot();
    p.replot();
    // Replotting also lays out the chart, and margins depend on the tick labels; the second pass
    // measures a layout that has settled.
    p.replot();
    const QRect plotArea = p.axisRect()->rect();
    EXPECT_GE(plotArea.height(), 80);
    // The 10 pixels are leeway: a chart 200 pixels high needs a plot area of at least 95.
    EXPECT_GE(plotArea.height() * 2, p.height() - 10) << "about half the chart, or more";
    ASSERT_TRUE(p.legend->visible());
    EXPECT_FALSE(p.legend->outerRect().intersects(plotArea));
    for (int i = 0; i < p.plotLayout()->elementCount(); ++i) {
        QCPLayoutElement* e = p.plotLayout()->elementAt(i);
        // The layout grid can have empty cells, which come back as null. The axis rectangle is
        // skipped because it is the plot area itself.
        if (e && e != p.axisRect()) {
            EXPECT_FALSE(e->outerRect().intersects(plotArea));
        }
    }
}

// The print buttons of the trend, the historical plot and the tuning window tell the user when
// there is no printer to print to.
TEST_F(TrendWindowTest, PrintingWithoutAPrinterSaysSo) {
    // With a printer present the message would not appear, so the test has nothing to check.
    if (printing::defaultPrinter()) GTEST_SKIP() << "a printer is installed here";
    ModbusBus bus(SerialSettings{});
    services->comms->activeDeviceList = {1, 2, 0};
    HistoryPlotData plot;
    plot.columns = std::make_shared<ChartColumns>(std::vector<double>{46000, 46000.01, 46000.02, 46000.03}, std::vector<std::vector<double>>{{1, 2, 3, 4}});
    plot.columnTitles = {QStringLiteral("PV")};
    QMdiSubWindow* windows[] = {trendmenu::showTrend(*area, QStringLiteral("Trend1"), 1), showHistoryPlot(*area, plot),
                                trendmenu::onMnuTuneClick(*area, bus, nullptr)};
    for (QMdiSubWindow* w : windows) {
        ASSERT_TRUE(w);
        auto* bar = w->findChild<QToolBar*>();
        ASSERT_TRUE(bar);
        QAction* print = nullptr;
        for (QAction* a : bar->actions())
            if (a->toolTip() == QLatin1String("Print Trend")) print = a;
        // The button is found by its tool tip, which the three windows share; without this check a
        // renamed one would end in a click on null.
        ASSERT_TRUE(print) << w->windowTitle().toStdString();
        // Cleared for each window, so that the single box below belongs to the click just made.
        boxes.clear();
        QTest::mouseClick(bar->widgetForAction(print), Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1) << w->windowTitle().toStdString();
        EXPECT_EQ(boxes[0].text, QStringLiteral("There is no default printer! Please install or select a default printer."));
    }
}
