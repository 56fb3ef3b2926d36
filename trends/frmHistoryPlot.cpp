/*
 * Shows trend columns from a data file in an MDI subwindow, with two sliders that zoom the time
 * and value axes. showHistoryPlot is the way in: it finds or creates the window, empties the
 * chart, fills it from the caller's columns and notes, and takes the resulting spans as the zoom
 * base. After that the sliders call onZoom, which derives the span from that base and the slider
 * position. The window's place is stored on closing and read back when a hidden window is filled.
 */
#include "trends/frmHistoryPlot.h"

#include "core/Failure.h"
#include "core/LogCategories.h"
#include "core/PrintChoice.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"
#include "platform/charts/ChartColumns.h"
#include "platform/charts/ChartView.h"
#include "platform/charts/ChartWindow.h"
#include "platform/widgets/InstrSlider.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/Settings.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WinColor.h"
#include "platform/widgets/WindowFrame.h"
#include "trends/TrendSetup.h"
#include "trends/historyPlotData.h"
#include "trends/trendDialogs.h"
#include "trends/trendRules.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QPointer>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <cmath>

// Key of the stored window place: closeEvent writes under it and showHistoryPlot reads under it.
const QString& frmHistoryPlot::section() {
    static const QString s = QStringLiteral("History\\HistPlot");
    return s;
}

frmHistoryPlot::frmHistoryPlot(QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    frame::set(*this, frame::Close | frame::Minimise);
    setWindowTitle(QStringLiteral("Historical Trend Plot"));
    const chartwindow::Parts parts = chartwindow::build(*this);
    Toolbar1 = parts.toolbar;
    iPlotX = parts.chart;
    YSlider = parts.valueSlider;
    DateSlider = parts.timeSlider;

    ChartView& c = *iPlotX;
    c.setTitleText(QStringLiteral("Untitled"));
    c.setTitleColor(wincolor::White);
    c.setLegendVisible(false);
    c.setAxisTitle(ChartView::X, QStringLiteral("Time"));
    c.setSpan(ChartView::X, 0.0069);
    c.setMinorCount(ChartView::X, 3);
    c.setDateTimeFormat(QStringLiteral("m/d/yy h:nn:ss am/pm"));
    c.setDateTimeLabels();
    c.setScaleLinesVisible(ChartView::X, false);
    c.setAxisTitle(ChartView::Y, QStringLiteral("Y-Axis 1"));
    c.setSpan(ChartView::Y, 100);
    c.setScaleLinesVisible(ChartView::Y, false);
    c.setFont(QFont(QStringLiteral("Tahoma")));

    QStyle* st = style();
    // Adds a toolbar action whose handler runs inside a try block. Qt does not support exceptions
    // leaving a slot, so a failed step is logged and the window carries on.
    const auto button = [&](QStyle::StandardPixmap icon, const QString& tip, auto fn) {
        QAction* a = Toolbar1->addAction(st->standardIcon(icon), tip);
        connect(a, &QAction::triggered, this, [this, fn, tip] {
            try {
                fn(this);
            } catch (const KestovaError& e) {
                qCDebug(lcTrends) << tip << "step skipped:" << e.failure().number << e.failure().description;
            } catch (...) {
                qCDebug(lcTrends) << tip << "step skipped";
            }
        });
        return a;
    };
    button(QStyle::SP_FileDialogDetailedView, QStringLiteral("Trend Setup"), [](frmHistoryPlot* w) {
        if (trenddlg::allowed(59)) w->setupHistTrend();
    });
    button(QStyle::SP_FileDialogContentsView, QStringLiteral("Show/Hide Data Cursor"),
           [](frmHistoryPlot* w) { w->iPlotX->setCursorVisible(!w->iPlotX->cursorVisible()); });
    button(QStyle::SP_DriveFDIcon, QStringLiteral("Save as Jpeg"), [](frmHistoryPlot* w) { w->saveJpeg(); });
    button(QStyle::SP_ComputerIcon, QStringLiteral("Print Trend"), [](frmHistoryPlot* w) {
        if (trenddlg::allowed(61)) w->printTrend();
    });
    QAction* text = Toolbar1->addAction(QStringLiteral("Chart Text"));
    text->setToolTip(QStringLiteral("Edit Chart Text"));
    connect(text, &QAction::triggered, this, &frmHistoryPlot::editChartText);

    connect(DateSlider, &InstrSlider::positionChange, this, [this] { onZoom(DateSlider, true); });
    connect(YSlider, &InstrSlider::positionChange, this, [this] { onZoom(YSlider, false); });
}

// zoomSpan may also correct p, which is why p is compared with the slider afterwards. When it
// differs, the slider is moved to the corrected position and the chart is left alone in this pass.
// The span comes from the stored base and not from the chart's present span, so repeated moves do
// not add up.
void frmHistoryPlot::onZoom(InstrSlider* s, bool xAxis) {
    int p = s->position();
    const double span = trendrules::zoomSpan(p, xAxis ? historyXspan : historyYspan);
    if (p != s->position()) {
        s->setPosition(p);
        return;
    }
    iPlotX->setSpan(xAxis ? ChartView::X : ChartView::Y, span);
}

void frmHistoryPlot::setupHistTrend() {
    svc().gui->curTrendForm = QStringLiteral("History Plot");
    TrendSetup::openFor(*iPlotX, mdiArea() ? static_cast<QWidget*>(mdiArea()) : this);
}

void frmHistoryPlot::saveJpeg() {
    const auto path = trenddlg::askSave(QStringLiteral("Jpeg Files(*.jpg)|*.jpg"), QStringLiteral("Save trend jpeg as?"),
                                        windowTitle() + QStringLiteral(".jpg"), QString(), QStringLiteral("jpg"));
    if (!path) return;
    // Asked after the path is known, because the action text carries the file name. A refusal ends
    // here, before the image is written.
    if (!trenddlg::validated(60, QStringLiteral("System"),
                             QStringLiteral("Saved history plot to jpg file ") + svc().fileIo->GetTheBase(*path)))
        return;
    if (!iPlotX->saveJpeg(*path))
        msg::box(QStringLiteral("Jpeg file can not be saved. Check filename or disk space"), msg::Critical | msg::OKOnly);
}

void frmHistoryPlot::printTrend() {
    const auto printer = choosePrinter(this, QString());
    if (!printer) return;
    iPlotX->print(*printer);
}

void frmHistoryPlot::editChartText() {
    if (const auto t = trenddlg::askChartTitle(this)) iPlotX->setTitleText(*t);
}

void frmHistoryPlot::closeEvent(QCloseEvent* e) {
    // The close is refused while minimised or during an update, so the geometry written below is
    // not that of a minimised window.
    if (isMinimized() || svc().gui->updateInProgress) {
        e->ignore();
        return;
    }
    settings::writePlace(section(), geometry());
    e->accept();
}

void frmHistoryPlot::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    if (isMinimized()) return;
    const int minW = twips::toPx(kWidthTw), minH = twips::toPx(kHeightTw);
    // If one side is too small both go to the minimum: with a minimum of 542 by 337 pixels, 500 by
    // 600 becomes 542 by 337.
    if (width() < minW || height() < minH) resize(minW, minH);
}

// Gives the area's existing history window or creates one; closing deletes it through
// WA_DeleteOnClose. A new window is owned by the area and stays hidden, so that showHistoryPlot
// finds it not visible and restores its saved place.
frmHistoryPlot* historyPlotWindow(QMdiArea& area) {
    for (QMdiSubWindow* w : area.subWindowList())
        if (auto* h = qobject_cast<frmHistoryPlot*>(w)) return h;
    auto* h = new frmHistoryPlot;
    area.addSubWindow(h);
    h->hide();
    return h;
}

frmHistoryPlot* showHistoryPlot(QMdiArea& area, const HistoryPlotData& data) {
    frmHistoryPlot* h = historyPlotWindow(area);
    ChartView& c = *h->iPlotX;
    c.suspendDrawing(true);
    c.removeAllChannels();
    c.removeAllAnnotations();
    // Shown before it is filled, in the same pass of the event loop: the layout that showing makes
    // draws the empty chart, and the filled one is drawn once, when drawing resumes.
    if (!h->isVisible()) {
        const auto p = settings::readPlace(frmHistoryPlot::section(), frmHistoryPlot::kWidthTw, frmHistoryPlot::kHeightTw,
                                           area.viewport()->size());
        settings::applyPlace(*h, p);
    }
    h->show();
    h->raise();
    area.setActiveSubWindow(h);
    if (!data.title.isEmpty()) c.setTitleText(data.title);
    // Stands in for a missing column set, so the code below needs no further null checks.
    ChartColumns nothing{std::vector<double>(), std::vector<ChartColumns::Column>()};
    ChartColumns& columns = data.columns ? *data.columns : nothing;
    // Starting at the infinities leaves lo above hi when no column holds a value, and the tests
    // below use that to tell an empty plot from a flat one. The range is taken before markers are
    // written, so they do not shift it.
    double lo = qInf(), hi = -qInf();
    for (int k = 0; k < columns.columns(); ++k)
        if (const auto [a, b] = columns.range(k); !std::isnan(a)) lo = std::min(lo, a), hi = std::max(hi, b);
    // Values from 20 to 120 give yMin 20 and ySpan 100, so markers go to 21 and texts to 22. A
    // flat trace at 50 gets a span of 1, hence 50.01 and 50.02. Without values the base is 0 and
    // the span 100.
    const double yMin = lo <= hi ? lo : 0, ySpan = lo < hi ? hi - lo : lo == hi ? 1 : 100;
    // Operator messages: a marker a hundredth of the value span above the axis' minimum and the
    // text above it, so that they stand inside the value range whatever the data's level.
    const double mark = yMin + ySpan / 100;
    const std::vector<double>& times = columns.keys();
    QVector<bool> marked(columns.columns());
    for (const HistoryPlotData::Note& n : data.notes) {
        if (n.column < 0 || n.column >= columns.columns()) continue;
        // The marker goes where no row of that time holds a value.
        const int at = columns.rowAt(n.x), end = int(std::upper_bound(times.begin(), times.end(), n.x) - times.begin());
        // The mark goes into the caller's own columns, since columns refers to them. A second note
        // for the same column and time finds it there and writes nothing.
        if (at < end && std::isnan(columns.range(n.column, at, end).first)) columns.setValue(n.column, at, mark);
        marked[n.column] = true;
    }
    // The chart draws the shared columns in place: nothing is copied point by point.
    for (int k = 0; k < columns.columns(); ++k) {
        const int ch = c.addChannel();
        c.setChannelTitle(ch, k < data.columnTitles.size() ? data.columnTitles[k] : QString());
        if (marked[k]) c.setChannelMarkers(ch, true, 2);
        c.setChannelColumns(ch, data.columns, k);
    }
    // Both axes take in the data with room at either end: a trace at the lowest or highest value
    // and the markers of the first and last rows stand inside the frame.
    if (!times.empty()) {
        const double tMin = times.front(), tMax = times.back();  // in order of time
        if (tMax > tMin) {
            c.showRange(ChartView::X, tMin, tMax);
        } else {
            // A single time has no width to show, so it is centred in a fixed span: 45000.5 gives
            // a start of 45000.49655.
            c.setMin(ChartView::X, tMin - 0.0069 / 2);
            c.setSpan(ChartView::X, 0.0069);
        }
    }
    if (lo <= hi) {
        c.showRange(ChartView::Y, lo, hi);
    } else {
        c.setMin(ChartView::Y, yMin);
        c.setSpan(ChartView::Y, ySpan);
    }
    for (const HistoryPlotData::Note& n : data.notes)
        if (n.column >= 0 && n.column < columns.columns()) c.addAnnotation(n.column, n.x, yMin + 2 * ySpan / 100, 0xFFFFFF, n.text);
    // The base must be stored before the sliders return to 0, because a position change runs
    // onZoom, which reads it.
    h->historyXspan = c.span(ChartView::X);
    h->historyYspan = c.span(ChartView::Y);
    h->DateSlider->setPosition(0);
    h->YSlider->setPosition(0);
    c.suspendDrawing(false);
    return h;
}
