/*
 * Runs one real-time trend window: a timer samples pens into a chart, two sliders zoom it, and
 * toolbar commands set it up, open, save, export and print it. applyRead moves a parsed trend file
 * onto the chart, timer and sampler, and setupData gathers the settings back for writing, so the
 * two must be kept in step. loadSettings starts sampling once the settings file has read well.
 * Zooming works from the spans applyRead recorded, and closing puts them back before the settings
 * are written.
 */
#include "trends/Ctrend1.h"

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/LogCategories.h"
#include "core/PrintChoice.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"
#include "platform/charts/ChartTime.h"
#include "platform/charts/ChartView.h"
#include "platform/charts/ChartWindow.h"
#include "platform/widgets/InstrSlider.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/Settings.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WinColor.h"
#include "platform/widgets/WindowFrame.h"
#include "trends/TrendSetup.h"
#include "trends/trendDialogs.h"
#include "trends/trendRules.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>

#include <stdexcept>

namespace {
// Smallest window size in twips, 1440 to the inch: at 15 twips to a pixel this is 492 by 262
// pixels.
constexpr int kMinWidthTw = 7380, kMinHeightTw = 3930;
const QString kDefaultsMessage = QStringLiteral(
    "Error while loading defaults file! The trend file\r\n"
    "is either damaged or missing. Use the trend setup\r\n"
    "icon on the toolbar to setup the trend and then\r\n"
    "close the window to fix the damaged file.");
}  // namespace

// Leaves an empty chart with starting values and does not start Timer1. WA_DeleteOnClose frees the
// window after an accepted close, so whoever keeps a pointer to it must let go on the closed
// signal.
Ctrend1::Ctrend1(int16_t number, QWidget* parent) : QMdiSubWindow(parent), formnumber(number) {
    setAttribute(Qt::WA_DeleteOnClose);
    frame::set(*this, frame::Close | frame::Minimise);
    setWindowTitle(QStringLiteral("Trend %1").arg(number));
    const chartwindow::Parts parts = chartwindow::build(*this);
    Toolbar1 = parts.toolbar;
    iPlotX = parts.chart;
    YRTSlider = parts.valueSlider;
    RTDateSlider = parts.timeSlider;

    ChartView& c = *iPlotX;
    c.setTitleText(QStringLiteral("Real Time Trend"));
    c.setTitleColor(wincolor::White);
    c.setAxisTitle(ChartView::X, QStringLiteral("Time"));
    c.setMin(ChartView::X, charttime::dayNumber(clockx::now()));
    // The X axis counts in days, so 0.0069 is about 9.9 minutes (0.0069 x 1440).
    c.setSpan(ChartView::X, 0.0069);
    c.setMinorCount(ChartView::X, 3);
    c.setDateTimeFormat(QStringLiteral("m/d/yy h:nn:ss am/pm"));
    c.setDateTimeLabels();
    c.setLabelsColor(ChartView::X, wincolor::Red);
    c.setScaleLinesColor(ChartView::X, wincolor::Red);
    c.setAxisTitle(ChartView::Y, QStringLiteral("Scale"));
    c.setMin(ChartView::Y, 0);
    c.setSpan(ChartView::Y, 100);
    c.setMinorCount(ChartView::Y, 3);
    c.setLabelsColor(ChartView::Y, wincolor::White);
    c.setDecimals(ChartView::Y, 1);
    c.setLegendColor(wincolor::White);
    c.setLegendBackground(wincolor::Blue);
    c.removeAllChannels();

    QStyle* st = style();
    // Adds a command whose failures end in the error log. The catch has to sit inside the lambda,
    // as Qt does not support exceptions leaving a slot; printTrend relies on it by throwing when
    // printing fails.
    const auto button = [&](QStyle::StandardPixmap icon, const QString& tip, void (Ctrend1::*fn)()) {
        QAction* a = Toolbar1->addAction(st->standardIcon(icon), tip);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, [this, fn] {
            try {
                (this->*fn)();
            } catch (const KestovaError& e) {
                svc().error->writeErrorLog(QStringLiteral("Ctrend1 - Toolbar1_ButtonClick"), e.failure());
            } catch (const std::exception& e) {
                svc().error->writeErrorLog(QStringLiteral("Ctrend1 - Toolbar1_ButtonClick"), failure::InvalidCall,
                                           QString::fromLatin1(e.what()));
            }
        });
        return a;
    };
    button(QStyle::SP_DialogOpenButton, QStringLiteral("Open Trend View"), &Ctrend1::openTrendView);
    button(QStyle::SP_DialogSaveButton, QStringLiteral("Save Trend View"), &Ctrend1::saveTrendView);
    button(QStyle::SP_FileDialogDetailedView, QStringLiteral("Setup Trend"), &Ctrend1::setupTrend);
    QAction* cursor = Toolbar1->addAction(st->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Show/Hide Data Cursor"));
    connect(cursor, &QAction::triggered, this, [this] { iPlotX->setCursorVisible(!iPlotX->cursorVisible()); });
    QAction* resume = Toolbar1->addAction(st->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Resume Trending"));
    connect(resume, &QAction::triggered, this, [this] { iPlotX->setTracking(true); });
    button(QStyle::SP_DriveFDIcon, QStringLiteral("Save as Jpeg.."), &Ctrend1::saveTrendJPG);
    button(QStyle::SP_ComputerIcon, QStringLiteral("Print Trend"), &Ctrend1::printTrend);
    QAction* text = Toolbar1->addAction(QStringLiteral("Chart Text"));
    text->setToolTip(QStringLiteral("Edit Chart Text"));
    connect(text, &QAction::triggered, this, [this] {
        try {
            editChartText();
        } catch (const KestovaError& e) {
            qCDebug(lcTrends) << "chart text step skipped:" << e.failure().number << e.failure().description;
        } catch (...) {
            qCDebug(lcTrends) << "chart text step skipped";
        }
    });

    connect(&Timer1, &QTimer::timeout, this, &Ctrend1::onTick);
    connect(RTDateSlider, &InstrSlider::positionChange, this, [this] { onZoom(RTDateSlider, true); });
    connect(YRTSlider, &InstrSlider::positionChange, this, [this] { onZoom(YRTSlider, false); });
    for (InstrSlider* s : {RTDateSlider, YRTSlider})
        connect(s, &InstrSlider::positionChangeFinished, this, [this] { iPlotX->setTracking(true); });
}

QString Ctrend1::settingsPath() const {
    return svc().fileIo->projectPath(QStringLiteral("/Defaults/Trend%1.trn").arg(formnumber));
}
QString Ctrend1::section() const { return QStringLiteral("Trends\\Ctrend%1").arg(formnumber); }

void Ctrend1::logFailure(const QString& handler, const QString& description, int number) {
    svc().error->writeErrorLog(QStringLiteral("Ctrend1 - ") + handler, number, description);
}

void Ctrend1::assignTrendArray(const QVector<int16_t>& rows) { sampler.setPens(rows); }

// Takes one time stamp for the whole tick, in the same day numbers as the X axis. Failures the
// sampler reports come back through the callback and are logged.
void Ctrend1::onTick() {
    sampler.tick(*iPlotX, charttime::dayNumber(clockx::now()),
                 [this](const QString& d, int n) { logFailure(QStringLiteral("Timer1_Timer"), d, n); });
}

// The span is worked out from origXAxis or origYAxis, not from the span on show, so repeated
// slider moves do not multiply up.
void Ctrend1::onZoom(InstrSlider* s, bool xAxis) {
    int p = s->position();
    const double span = trendrules::zoomSpan(p, xAxis ? origXAxis : origYAxis);
    // zoomSpan may correct p. Moving the slider to the corrected position calls onZoom again, and
    // that inner call sets the span, so this one stops here.
    if (p != s->position()) {
        s->setPosition(p);  // comes back here with 99
        return;
    }
    iPlotX->setSpan(xAxis ? ChartView::X : ChartView::Y, span);
}

// Serves both the settings file (view false) and a trend view (view true). It also applies a file
// that is only partly readable, so the caller must check r.ok() itself, and it leaves starting
// Timer1 to the caller.
void Ctrend1::applyRead(const trendfile::ReadResult& r, bool view) {
    if (r.reached == trendfile::ReadResult::Nothing) return;
    ChartView& c = *iPlotX;
    const TrendSetupData& d = r.data;
    // Only a view clears the old channels; the settings file needs a chart that has none, since
    // the channels below are appended.
    if (view) c.removeAllChannels();
    // A line the file does not hold (a short or empty file) leaves its setting as it was: a
    // damaged file must not leave the chart with no span, no sampling and every colour black.
    const auto line = [&](int k, auto apply) {
        if (r.holds(k)) apply();
    };
    line(0, [&] { TDays = d.days; });
    line(1, [&] { Thours = d.hours; });
    line(2, [&] { Tmins = d.mins; });
    line(3, [&] { sampler.plotTrend = d.plotTrend; });
    line(4, [&] { Timer1.setIntervalMs(d.intervalMs); });
    line(5, [&] { c.setMin(ChartView::Y, d.yMin); });
    line(6, [&] { c.setSpan(ChartView::Y, d.ySpan); });
    line(7, [&] { c.setSpan(ChartView::X, d.xSpan); });
    line(8, [&] { c.setLabelsColor(ChartView::X, d.xLabelsColor); });
    line(9, [&] { c.setScaleLinesColor(ChartView::X, d.xScaleColor); });
    line(10, [&] { c.setMinorCount(ChartView::X, d.xMinor); });
    line(11, [&] { c.setLabelsColor(ChartView::Y, d.yLabelsColor); });
    line(12, [&] { c.setScaleLinesColor(ChartView::Y, d.yScaleColor); });
    line(13, [&] { c.setLegendColor(d.legendColor); });
    line(14, [&] { c.setMinorCount(ChartView::Y, d.yMinor); });
    line(15, [&] { c.setBackground(d.background); });
    line(16, [&] { c.setDateTimeFormat(d.format); });
    if (!view) {
        line(11, [&] {
            c.setTitleColor(ChartView::X, d.yLabelsColor);
            c.setTitleColor(d.yLabelsColor);
        });
    }
    c.setDateTimeLabels();
    origXAxis = c.span(ChartView::X);
    origYAxis = c.span(ChartView::Y);
    for (const TrendChannelSpec& s : d.channels) {
        const int i = c.addChannel();
        c.setRingBufferSize(i, ChartView::kDefaultRing);
        c.setChannelTitle(i, s.title);
        if (s.hasColor) c.setChannelColor(i, s.color);
        if (s.hasWidth) c.setChannelWidth(i, s.width);
    }
    if (r.ok()) assignTrendArray(d.pens);
}

// Sampling starts here only if the file read well, and window 2 is then titled "Trend2". Otherwise
// the title is "Trend 2", channels and pens are emptied together so that the sampler has no rows
// without a channel, and the user is told.
void Ctrend1::loadSettings() {
    const auto lines = textfile::readLines(settingsPath(), trendfile::maxBytes(trendfile::kSettingsMaxLines));
    trendfile::ReadResult r;
    if (lines) r = trendfile::read(*lines, trendfile::kSettingsMaxLines);
    applyRead(r, false);
    if (r.ok()) {
        Timer1.setEnabled(true);
        iPlotX->setDateTimeLabels();
        iPlotX->setTracking(true);
        setWindowTitle(QStringLiteral("Trend%1").arg(formnumber));
        return;
    }
    setWindowTitle(QStringLiteral("Trend %1").arg(formnumber));
    iPlotX->removeAllChannels();
    assignTrendArray({});
    msg::box(kDefaultsMessage, msg::Information | msg::OKOnly);
}

// The counterpart of applyRead: a setting added to one belongs in the other, or it is lost on the
// next load. Spans are taken as shown, so a view saved while zoomed keeps the zoomed span, which
// becomes the zoom base when it is opened. The chart title text is not among the fields.
TrendSetupData Ctrend1::setupData() const {
    const ChartView& c = *iPlotX;
    TrendSetupData d;
    d.days = TDays;
    d.hours = Thours;
    d.mins = Tmins;
    d.plotTrend = sampler.plotTrend;
    d.intervalMs = Timer1.intervalMs();
    d.yMin = c.min(ChartView::Y);
    d.ySpan = c.span(ChartView::Y);
    d.xSpan = c.span(ChartView::X);
    d.xLabelsColor = c.labelsColor(ChartView::X);
    d.xScaleColor = c.scaleLinesColor(ChartView::X);
    d.xMinor = c.minorCount(ChartView::X);
    d.yLabelsColor = c.labelsColor(ChartView::Y);
    d.yScaleColor = c.scaleLinesColor(ChartView::Y);
    d.legendColor = c.legendColor();
    d.yMinor = c.minorCount(ChartView::Y);
    d.background = c.background();
    d.format = c.dateTimeFormat();
    d.pens = sampler.pens;
    for (int i = 0; i < c.channelCount(); ++i) d.channels << TrendChannelSpec{c.channelTitle(i), c.channelColor(i), c.channelWidth(i)};
    return d;
}

bool Ctrend1::writeArrayData(const QString& FilePath) {
    if (textfile::writeLines(FilePath, trendfile::write(setupData()))) return true;
    msg::box(QStringLiteral("Error 75. Path/File access error. Trend defaults can not be saved."), msg::Critical | msg::OKOnly);
    return false;
}

void Ctrend1::setupTrend() {
    // The right is checked before Timer1 stops, so a refusal leaves sampling as it was.
    if (!trenddlg::allowed(48)) return;
    Timer1.setEnabled(false);
    svc().gui->curTrendForm = QStringLiteral("RTPlot");
    TrendSetup::openFor(*this);
}

// Sampling stands still from the file dialog until the view is applied, so no tick meets a
// half-changed chart. Each return below therefore has to start Timer1 again.
void Ctrend1::openTrendView() {
    Timer1.setEnabled(false);
    const auto resume = [&] {
        Timer1.setEnabled(true);
        iPlotX->setTracking(true);
    };
    const QString folder = svc().fileIo->projectPath(QStringLiteral("/Trend Views"));
    const auto path = trenddlg::askOpen(QStringLiteral("Trend View Files(*.trv)|*.trv"), QStringLiteral("Open Trend View file (.trv)"),
                                        folder + QStringLiteral("/Default.trv"), folder);
    // Leaving without a file, or being refused below, restarts the timer but not tracking, so a
    // chart that was not following new samples stays where it was.
    if (!path) {
        Timer1.setEnabled(true);
        return;
    }
    const QString base = QFileInfo(*path).completeBaseName();
    if (!trenddlg::validated(47, QStringLiteral("System"), QStringLiteral("Opened file %1 for real time trend%2").arg(base).arg(formnumber))) {
        Timer1.setEnabled(true);
        return;
    }
    const auto lines = textfile::readLines(*path, trendfile::maxBytes(trendfile::kViewMaxLines));
    trendfile::ReadResult r;
    if (lines) r = trendfile::read(*lines, trendfile::kViewMaxLines);
    applyRead(r, true);
    if (!r.ok()) {
        msg::box(QStringLiteral("Trend view file is not compatible or damaged. Please select another file."), msg::Critical | msg::OKOnly);
        resume();
        return;
    }
    resume();
    setWindowTitle(base);
}

void Ctrend1::saveTrendView() {
    const QString folder = svc().fileIo->projectPath(QStringLiteral("/Trend Views"));
    const auto path = trenddlg::askSave(QStringLiteral("Trend Views(*.trv)|*.trv"), QStringLiteral("Save .trv Trend View as?"),
                                        QStringLiteral("Trend%1.trv").arg(formnumber), folder, QStringLiteral("trv"));
    if (!path) return;
    const QFileInfo fi(*path);
    if (!trenddlg::validated(49, QStringLiteral("System"),
                             QStringLiteral("Saved real time trend %1 setup as %2").arg(formnumber).arg(fi.completeBaseName())))
        return;
    // setupData is called only now, after the dialog and the check, so the file holds the settings
    // at the time of writing, not those when the command was chosen.
    if (!textfile::writeLines(*path, trendfile::write(setupData()))) {
        msg::box(QStringLiteral("75Path/File access errorTrend View can not be saved. Check filename or disk space"),
                 msg::Critical | msg::OKOnly);
        return;
    }
    setWindowTitle(fi.fileName());
}

void Ctrend1::saveTrendJPG() {
    const auto path = trenddlg::askSave(QStringLiteral("Jpeg Files(*.jpg)|*.jpg"), QStringLiteral("Save trend jpeg as?"),
                                        windowTitle() + QStringLiteral(".jpg"), QString(), QStringLiteral("jpg"));
    if (!path) return;
    if (!trenddlg::validated(50, QStringLiteral("System"),
                             QStringLiteral("Export real time trend%1 to jpeg file %2").arg(formnumber).arg(svc().fileIo->GetTheBase(*path))))
        return;
    if (!iPlotX->saveJpeg(*path))
        msg::box(QStringLiteral("Jpeg file can not be saved. Check filename or disk space"), msg::Critical | msg::OKOnly);
}

void Ctrend1::printTrend() {
    if (!trenddlg::allowed(51)) return;
    const auto printer = choosePrinter(this, QString());
    if (!printer) return;
    // The throw ends in the toolbar handler's catch, so a failed print is logged as error 482.
    if (!iPlotX->print(*printer)) throw KestovaError(482, QStringLiteral("Printer error"));
}

void Ctrend1::editChartText() {
    if (const auto t = trenddlg::askChartTitle(this)) iPlotX->setTitleText(*t);
}

void Ctrend1::closeEvent(QCloseEvent* e) {
    if (isMinimized() || svc().gui->updateInProgress) {
        e->ignore();
        return;
    }
    // Each step is caught on its own, so a failure to store the window's place does not stop the
    // settings from being written or the window from closing.
    const auto step = [this](const std::function<void()>& f) {
        try {
            f();
        } catch (const KestovaError& err) {
            svc().error->writeErrorLog(QStringLiteral("Ctrend1 - Form_QueryUnload"), err.failure());
        } catch (const std::exception& err) {
            logFailure(QStringLiteral("Form_QueryUnload"), QString::fromLatin1(err.what()), failure::InvalidCall);
        }
    };
    Timer1.setEnabled(false);
    step([&] { settings::writePlace(section(), geometry()); });
    hide();
    // Undoes the slider zoom before writeArrayData runs: with a base span of 0.0069 and a zoomed
    // span of 0.001, the file gets 0.0069. In the other order the zoomed span would become the
    // base at the next load. The window is already hidden, so the jump is not seen.
    step([&] {
        iPlotX->setSpan(ChartView::X, origXAxis);
        iPlotX->setSpan(ChartView::Y, origYAxis);
    });
    step([&] { writeArrayData(settingsPath()); });
    emit closed(formnumber);
    e->accept();
}

void Ctrend1::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    if (isMinimized()) return;
    const int minW = twips::toPx(kMinWidthTw), minH = twips::toPx(kMinHeightTw);
    // If either side is too small, both go to the minimum: 900 by 200 pixels becomes 492 by 262 at
    // 15 twips to a pixel. The resize event this causes finds both sides at the limit and ends
    // there.
    if (width() < minW || height() < minH) resize(minW, minH);
}
