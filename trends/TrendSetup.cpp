/*
 * Fills one dialog from a chart and, on OK, writes its values back to that chart. A static openFor
 * builds the dialog on the stack, a fill method stores the target and loads the widgets, and
 * exec() blocks until the user is done. okButton picks one of three roads by curTrendForm, not by
 * the target that was filled, so the two must agree. The real-time road rebuilds the pens; the
 * other two only restyle channels that exist. Leaving a real-time or tuning dialog has to start
 * the window's Timer1 again, whichever way it ends.
 */
#include "trends/TrendSetup.h"

#include "core/Failure.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"
#include "platform/charts/ChartView.h"
#include "platform/widgets/InstrLedBar.h"
#include "platform/widgets/InstrNumberBox.h"
#include "platform/widgets/InstrSlider.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WinColor.h"
#include "platform/widgets/WindowFrame.h"
#include "trends/ColorSample.h"
#include "trends/Ctrend1.h"
#include "trends/frmTuneSettings.h"
#include "trends/tagPenModel.h"
#include "trends/trendRules.h"
#include "security/RightWindows.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QMdiArea>
#include <QLabel>
#include <QPushButton>

#include <stdexcept>

namespace {
InstrNumberBox* numberBox(double lo, double hi, int decimals, double value) {
    // Made without a parent: the grid layout it is added to hands it to its group box, which then
    // owns it.
    auto* b = new InstrNumberBox;
    b->setPrecision(decimals);
    b->setRange(lo, hi);
    b->setValue(value);
    return b;
}

// Runs one step of an OK road; the failure's text for the error message, or nothing.
std::optional<Failure> attempt(const std::function<void()>& f) {
    // The first handler keeps the failure the error carries; another std::exception becomes
    // InvalidCall with its what() text. Anything else thrown passes on to the caller.
    try {
        f();
    } catch (const KestovaError& e) {
        return e.failure();
    } catch (const std::exception& e) {
        return Failure{failure::InvalidCall, QString::fromLatin1(e.what())};
    }
    return std::nullopt;
}

// A window that is in no MDI area gives null here, and the dialog then opens without an owner.
QWidget* ownerOf(QWidget* w) { return w ? w->window() : nullptr; }
}  // namespace

TrendSetup::TrendSetup(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Trend Scaling Setup"));
    frame::set(*this, frame::none(), frame::Border::Fixed);
    resize(twips::toPx(7350), twips::toPx(6075));
    auto* top = new QGridLayout(this);

    auto* yBox = new QGroupBox(QStringLiteral("Y Axis Setup"));
    auto* yl = new QGridLayout(yBox);
    TrendZeroAnalog = numberBox(-10000, 10000, 2, 0);
    TrendSpanAnalog = numberBox(-1e6, 1e6, 2, 0);
    YminorTicks = numberBox(1, 30, 0, 1);
    YcolorLabel = new ColorSample(wincolor::Red);
    auto* yColorBtn = new QPushButton(QStringLiteral("..."));  // Xscalecolor: edits the Y sample
    yColorBtn->setObjectName(QStringLiteral("Xscalecolor"));
    yl->addWidget(new QLabel(QStringLiteral("Trend Zero")), 0, 0);
    yl->addWidget(TrendZeroAnalog, 0, 1);
    yl->addWidget(new QLabel(QStringLiteral("Trend Span")), 1, 0);
    yl->addWidget(TrendSpanAnalog, 1, 1);
    yl->addWidget(new QLabel(QStringLiteral("Minor Ticks")), 2, 0);
    yl->addWidget(YminorTicks, 2, 1);
    yl->addWidget(new QLabel(QStringLiteral("Scale Color")), 3, 0);
    yl->addWidget(YcolorLabel, 3, 1);
    yl->addWidget(yColorBtn, 3, 2);

    auto* xBox = new QGroupBox(QStringLiteral("X Axis Setup"));
    auto* xl = new QGridLayout(xBox);
    TrendDaysAnalog = numberBox(0, 7, 0, 0);
    TrendHoursAnalog = numberBox(0, 23, 0, 0);
    // The lower limit of 1 minute keeps the X span above zero when days and hours are both 0; the
    // upper limits add up to 7 days, 23 hours and 59 minutes.
    TrendMinutesAnalog = numberBox(1, 59, 0, 1);
    XminorTicks = numberBox(1, 30, 0, 1);
    XcolorLabel = new ColorSample(wincolor::Red);
    auto* xColorBtn = new QPushButton(QStringLiteral("..."));
    // The object names are crossed here too: this button opens the X sample, XcolorLabel.
    xColorBtn->setObjectName(QStringLiteral("YscaleColor"));
    XscaleFormat = new QComboBox;
    // Editable, so that fillCommon can show a chart's format that is not in the list; a fixed list
    // would ignore setCurrentText for an unknown text.
    XscaleFormat->setEditable(true);
    XscaleFormat->addItems({QStringLiteral("hh:nn:ss"), QStringLiteral("hh:nn:ss.zzz"), QStringLiteral("m/d hh:nn:ss"),
                            QStringLiteral("d mmm h:nn:ss am/pm"), QStringLiteral("m/d/yy h:nn:ss am/pm"),
                            QStringLiteral("m/d/yyy h:nn:ss am/pm")});
    int r = 0;
    // The label and its box share row r, which moves on only after the box is placed. The loop
    // uses rows 0 to 3, leaving 4 for the colour and 5 for the format.
    for (auto [text, w] : {std::pair<const char*, QWidget*>{"Trend Days", TrendDaysAnalog}, {"Trend Hours", TrendHoursAnalog},
                           {"Trend Minutes", TrendMinutesAnalog}, {"Minor Ticks", XminorTicks}}) {
        xl->addWidget(new QLabel(QString::fromLatin1(text)), r, 0);
        xl->addWidget(w, r++, 1);
    }
    xl->addWidget(new QLabel(QStringLiteral("Scale Color")), r, 0);
    xl->addWidget(XcolorLabel, r, 1);
    xl->addWidget(xColorBtn, r++, 2);
    xl->addWidget(new QLabel(QStringLiteral("Scale Format")), r, 0);
    xl->addWidget(XscaleFormat, r, 1, 1, 2);

    auto* penBox = new QGroupBox(QStringLiteral("Trend Pen Setup"));
    auto* pl = new QGridLayout(penBox);
    // Each half takes five columns: number, tag list, colour sample, colour button, width. The
    // button column has no heading, so the headings stand in columns 1, 2 and 4, and in 6, 7 and 9
    // for the second half.
    for (int half = 0; half < 2; ++half) {
        pl->addWidget(new QLabel(QStringLiteral("Pen Assignment:")), 0, half * 5 + 1);
        pl->addWidget(new QLabel(QStringLiteral("Color:")), 0, half * 5 + 2);
        pl->addWidget(new QLabel(QStringLiteral("Width:")), 0, half * 5 + 4);
    }
    for (int i = 0; i < 12; ++i) {
        // Row 0 holds the headings. Pens 0 to 5 fill the left half and 6 to 11 the right: i = 7
        // gives row 2 and c0 = 5, and is labelled "8)".
        const int row = 1 + i % 6, c0 = (i / 6) * 5;
        PenAssign[size_t(i)] = new QComboBox;
        PenAssign[size_t(i)]->setPlaceholderText(QStringLiteral("Select Controller"));
        // As wide as the longest tag name in the list and the prompt.
        PenAssign[size_t(i)]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        PenClr[size_t(i)] = new ColorSample(wincolor::Black);
        PenClrBtn[size_t(i)] = new QPushButton(QStringLiteral("..."));
        PenClrBtn[size_t(i)]->setMaximumWidth(28);
        PWidth[size_t(i)] = numberBox(1, 5, 0, 1);
        pl->addWidget(new QLabel(QStringLiteral("%1)").arg(i + 1)), row, c0);
        pl->addWidget(PenAssign[size_t(i)], row, c0 + 1);
        pl->addWidget(PenClr[size_t(i)], row, c0 + 2);
        pl->addWidget(PenClrBtn[size_t(i)], row, c0 + 3);
        pl->addWidget(PWidth[size_t(i)], row, c0 + 4);
        connect(PenClrBtn[size_t(i)], &QPushButton::clicked, PenClr[size_t(i)], &ColorSample::choose);
    }

    BgColorLabel = new ColorSample(wincolor::Red);
    auto* bgBtn = new QPushButton(QStringLiteral("..."));
    bgBtn->setObjectName(QStringLiteral("trendBgColor"));
    auto* bgRow = new QHBoxLayout;
    bgRow->addWidget(new QLabel(QStringLiteral("Trend Background Color:")));
    bgRow->addWidget(BgColorLabel);
    bgRow->addWidget(bgBtn);
    bgRow->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    // Enter then means OK, unless the focus is on another button, since push buttons in a dialog
    // take over the default while focused.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    top->addWidget(yBox, 0, 0);
    top->addWidget(xBox, 0, 1);
    top->addLayout(bgRow, 1, 0, 1, 2);
    top->addWidget(penBox, 2, 0, 1, 2);
    top->addWidget(buttons, 3, 0, 1, 2);
    connect(yColorBtn, &QPushButton::clicked, YcolorLabel, &ColorSample::choose);
    connect(xColorBtn, &QPushButton::clicked, XcolorLabel, &ColorSample::choose);
    connect(bgBtn, &QPushButton::clicked, BgColorLabel, &ColorSample::choose);
    // Connected to okButton and not to accept(), so that a wrong scale can leave the dialog open
    // for correction.
    connect(buttons, &QDialogButtonBox::accepted, this, &TrendSetup::okButton);
    connect(buttons, &QDialogButtonBox::rejected, this, &TrendSetup::cancelButton);
}

// The dialog lives only as long as this call. curTrendForm must name the same kind of chart as the
// overload used, because okButton goes by that name.
void TrendSetup::openFor(Ctrend1& w) {
    TrendSetup dlg(ownerOf(w.mdiArea()));
    rightwindows::opened(&dlg, 48);
    dlg.fillFromTrend(w);
    dlg.exec();
}
void TrendSetup::openFor(ChartView& chart, QWidget* owner) {
    TrendSetup dlg(ownerOf(owner));
    rightwindows::opened(&dlg, 59);
    dlg.fillFromHistory(chart);
    dlg.exec();
}
void TrendSetup::openFor(frmTuneSettings& w) {
    TrendSetup dlg(ownerOf(w.mdiArea()));
    rightwindows::opened(&dlg, 25);
    dlg.fillFromTune(w);
    dlg.exec();
}

void TrendSetup::fillCommon(const ChartView& c) {
    TrendZeroAnalog->setValue(c.min(ChartView::Y));
    // The span box holds the top of the scale, not its height. A scale from 20 to 120 shows as 20
    // and 120, and OK turns it back into a span of 120 - 20 = 100.
    TrendSpanAnalog->setValue(c.max(ChartView::Y));
    XcolorLabel->setColor(c.scaleLinesColor(ChartView::X));
    XminorTicks->setValue(c.minorCount(ChartView::X));
    XscaleFormat->setCurrentText(c.dateTimeFormat());
    YcolorLabel->setColor(c.scaleLinesColor(ChartView::Y));
    YminorTicks->setValue(c.minorCount(ChartView::Y));
    BgColorLabel->setColor(c.background());
}

void TrendSetup::fillFromTrend(Ctrend1& w) {
    rtTarget = &w;
    frmNumberPassed = w.formnumber;
    // Days or hours without a value show as 0. The times come from the window's stored set-up and
    // not from the chart's present span.
    TrendDaysAnalog->setValue(w.TDays.value_or(0));
    TrendHoursAnalog->setValue(w.Thours.value_or(0));
    TrendMinutesAnalog->setValue(w.Tmins);
    fillCommon(*w.iPlotX);
    // One list of the named tags serves the twelve pen lists.
    QStandardItemModel* tags = tagpens::build(this);
    const ChartView& c = *w.iPlotX;
    for (int i = 0; i < 12; ++i) {
        QComboBox* cb = PenAssign[size_t(i)];
        cb->setModel(tags);
        // Attaching a model can select its first tag. Index -1 means "no pen": the list shows its
        // prompt and setupRTPlot leaves the row out.
        cb->setCurrentIndex(-1);
        // Rows beyond the chart's channels keep the constructor's black and width 1.
        if (i >= c.channelCount()) continue;
        PenClr[size_t(i)]->setColor(c.channelColor(i));
        PWidth[size_t(i)]->setValue(c.channelWidth(i));
        // The pen's own row first, so a tag named like one on another device keeps its device.
        int at = -1;
        if (i < w.trendArray().size()) at = cb->findData(int(w.trendArray()[i]), tagpens::RowRole);
        // The channel title is the fallback when the row is not in the list. If that fails too,
        // the index stays -1 and the pen comes up unassigned.
        if (at < 0) at = cb->findText(c.channelTitle(i), Qt::MatchExactly | Qt::MatchCaseSensitive);
        cb->setCurrentIndex(at);
    }
}

// For charts whose channels are not chosen here: the tag lists are locked and only colour and
// width can be changed, for rows that have a channel. Days and hours are locked at the 0 they were
// built with.
void TrendSetup::fillFixedPens(const ChartView& c) {
    TrendDaysAnalog->setEnabled(false);
    TrendHoursAnalog->setEnabled(false);
    for (int i = 0; i < 12; ++i) {
        QComboBox* cb = PenAssign[size_t(i)];
        cb->setEnabled(false);
        const bool has = i < c.channelCount();
        PenClrBtn[size_t(i)]->setEnabled(has);
        PWidth[size_t(i)]->setEnabled(has);
        if (!has) continue;
        PenClr[size_t(i)]->setColor(c.channelColor(i));
        PWidth[size_t(i)]->setValue(c.channelWidth(i));
        // The locked list gets the channel title as its single entry, for display only.
        cb->addItem(c.channelTitle(i));
        cb->setCurrentIndex(0);
    }
}

void TrendSetup::fillFromHistory(ChartView& chart) {
    histPlotobj = &chart;
    // The history road does not set the X span, so the minutes are locked as well.
    TrendMinutesAnalog->setEnabled(false);
    fillCommon(chart);
    fillFixedPens(chart);
}

void TrendSetup::fillFromTune(frmTuneSettings& w) {
    tuneTarget = &w;
    // With days and hours locked at 0, the minutes alone make up the span that OK sets.
    TrendMinutesAnalog->setValue(trendrules::minutesOfSpan(w.iPlotX->span(ChartView::X)));
    fillCommon(*w.iPlotX);
    fillFixedPens(*w.iPlotX);
}

double TrendSetup::xSpanDays() const {
    // The X axis counts in days, with 24 hours or 1440 minutes to each. 1 day, 6 hours and 36
    // minutes give 1 + 0.25 + 0.025 = 1.275.
    return TrendDaysAnalog->value() + TrendHoursAnalog->value() / 24 + TrendMinutesAnalog->value() / 1440;
}

void TrendSetup::cancelButton() { reject(); }

void TrendSetup::reject() {
    // The targets are QPointers and read as null if their window has gone meanwhile. A history
    // dialog has neither and simply closes.
    if (rtTarget) rtTarget->Timer1.setEnabled(true);
    if (tuneTarget) tuneTarget->Timer1.setEnabled(true);
    QDialog::reject();
}

void TrendSetup::okButton() {
    // Equal values are turned down too, since the roads set the span to the difference and 50 to
    // 50 would make it 0. Nothing has been written to the chart at this point.
    if (TrendSpanAnalog->value() <= TrendZeroAnalog->value()) {
        msg::box(QStringLiteral("Trend Zero must be less than trend span time!"), msg::Information | msg::OKOnly,
                 QStringLiteral("Trend Setup"));
        return;
    }
    const QString target = svc().gui->curTrendForm;
    if (target == QLatin1String("History Plot")) {
        setupHistoryPlot();
        accept();
    } else if (target == QLatin1String("RTPlot")) {
        // A failed road still ends the dialog and restarts sampling: nothing half-filled is kept.
        if (!setupRTPlot() && rtTarget) rtTarget->Timer1.setEnabled(true);
        accept();
    } else if (target == QLatin1String("Loop Tuning")) {
        // The result is not needed: the tuning road restarts its timer and reports its failure
        // itself. accept() does not pass through reject(), so the restart there does not cover OK.
        setupTunePlot();
        accept();
    }
}

namespace {
// The colours, minor counts and format of the three roads.
enum class Road { RealTime, History, Tuning };
// The roads differ in three places. The X axis title takes the Y colour in real time and the X
// colour otherwise; the chart title takes the X colour for history and the Y colour otherwise; the
// Y axis title is left as it is for tuning.
void applyColours(ChartView& c, const TrendSetup& d, Road road) {
    const int32_t x = d.XcolorLabel->color(), y = d.YcolorLabel->color();
    c.setLabelsColor(ChartView::X, x);
    c.setScaleLinesColor(ChartView::X, x);
    c.setMinorCount(ChartView::X, int(d.XminorTicks->value()));
    c.setDateTimeFormat(d.XscaleFormat->currentText());
    c.setTitleColor(ChartView::X, road == Road::RealTime ? y : x);
    c.setTitleColor(road == Road::History ? x : y);
    c.setLabelsColor(ChartView::Y, y);
    c.setScaleLinesColor(ChartView::Y, y);
    if (road != Road::Tuning) c.setTitleColor(ChartView::Y, y);
    c.setLegendColor(y);
    c.setMinorCount(ChartView::Y, int(d.YminorTicks->value()));
    c.setBackground(d.BgColorLabel->color());
}
}  // namespace

// Rebuilds scale, sampling rate and pens in one attempt, so the first failure skips the remaining
// steps. On false the timer has not been restarted here, and okButton does it.
bool TrendSetup::setupRTPlot() {
    hide();
    Ctrend1* w = rtTarget;
    if (!w) return false;
    const auto failed = attempt([&] {
        ChartView& c = *w->iPlotX;
        // The timer interval and the tick divider come as a pair from the same time span; setting
        // one without the other would change the sampling rate.
        const auto rate = trendrules::sampleRate(TrendDaysAnalog->value(), TrendHoursAnalog->value(), TrendMinutesAnalog->value());
        w->plotTrend() = rate.plotTrend;
        w->Timer1.setIntervalMs(rate.intervalMs);
        c.setMin(ChartView::Y, TrendZeroAnalog->value());
        c.setSpan(ChartView::Y, TrendSpanAnalog->value() - TrendZeroAnalog->value());
        // Read back from the chart, so that the window remembers the span the chart really holds;
        // origXAxis is taken the same way.
        w->origYAxis = c.span(ChartView::Y);
        c.setSpan(ChartView::X, xSpanDays());
        w->origXAxis = c.span(ChartView::X);
        w->TDays = TrendDaysAnalog->value();
        w->Thours = TrendHoursAnalog->value();
        w->Tmins = TrendMinutesAnalog->value();
        // A count left from the old divider would shorten the first period: with 5 counted and a
        // new plotTrend of 2, the next tick would sample at once.
        w->timerCounter() = 0;
        applyColours(c, *this, Road::RealTime);
        c.setDateTimeLabels();
        // The pens are built anew, so that channel numbers and the row list start together from 0.
        c.removeAllChannels();
        w->RTDateSlider->setPosition(0);
        w->YRTSlider->setPosition(0);
        QVector<int16_t> rows;
        for (int i = 0; i < 12; ++i) {
            QComboBox* cb = PenAssign[size_t(i)];
            // Unassigned rows leave no hole. With only pens 1 and 3 chosen, they become channels 0
            // and 1 with two rows, and the next opening shows them as pens 1 and 2. Colour and
            // width are therefore read at i but set at ch.
            if (cb->currentIndex() < 0) continue;
            const int ch = c.addChannel();
            // Each channel keeps its latest 2000 points; older ones are overwritten.
            c.setRingBufferSize(ch, 2000);
            // The table row comes from the list entry and not from its text, because two devices
            // can have tags of the same name.
            rows << int16_t(cb->currentData(tagpens::RowRole).toInt());
            c.setChannelColor(ch, PenClr[size_t(i)]->color());
            c.setChannelWidth(ch, int(PWidth[size_t(i)]->value()));
            c.setChannelTitle(ch, cb->currentText());
        }
        // The sampler pairs rows[k] with channel k, so this list must be in the order the channels
        // were added. It is handed over before the set-up is written to the file.
        w->assignTrendArray(rows);
        // The result is not checked: writeArrayData reports a failed write itself, and sampling
        // starts either way. Window 3 writes /Defaults/Trend3.trn.
        w->writeArrayData(svc().fileIo->projectPath(QStringLiteral("/Defaults/Trend%1.trn").arg(frmNumberPassed)));
        w->Timer1.setEnabled(true);
        c.setTracking(true);
    });
    if (failed) svc().error->errorToUser(QStringLiteral("TrendSetupRealTimeOkBtn"), *failed);
    return !failed;
}

// Each step has its own attempt, so a failing one is reported and the later ones still run. There
// is no timer to restart.
void TrendSetup::setupHistoryPlot() {
    ChartView* c = histPlotobj;
    if (!c) return;
    const auto step = [](const std::function<void()>& f) {
        if (const auto e = attempt(f)) svc().error->errorToUser(QStringLiteral("TrendSetupHisotryOkBtn"), *e);
    };
    step([&] { c->setMin(ChartView::Y, TrendZeroAnalog->value()); });
    step([&] { c->setSpan(ChartView::Y, TrendSpanAnalog->value() - TrendZeroAnalog->value()); });
    step([&] { applyColours(*c, *this, Road::History); });
    step([&] {
        for (int i = 0; i < c->channelCount(); ++i) {
            // The dialog has twelve pen rows. From the thirteenth channel on, the width becomes 1
            // and the colour stays as it was.
            c->setChannelWidth(i, i < 12 ? int(PWidth[size_t(i)]->value()) : 1);
            if (i < 12) c->setChannelColor(i, PenClr[size_t(i)]->color());
        }
    });
}

// Keeps the channels and their data and sets scale, rate and looks. The first failure skips the
// remaining steps of the attempt.
bool TrendSetup::setupTunePlot() {
    frmTuneSettings* w = tuneTarget;
    if (!w) return false;
    const auto failed = attempt([&] {
        ChartView& c = *w->iPlotX;
        c.setMin(ChartView::Y, TrendZeroAnalog->value());
        c.setSpan(ChartView::Y, TrendSpanAnalog->value() - TrendZeroAnalog->value());
        w->startYAxis = c.span(ChartView::Y);
        c.setSpan(ChartView::X, xSpanDays());
        w->startXAxis = c.span(ChartView::X);
        const auto rate = trendrules::sampleRate(TrendDaysAnalog->value(), TrendHoursAnalog->value(), TrendMinutesAnalog->value());
        w->plotTrend = rate.plotTrend;
        w->Timer1.setIntervalMs(rate.intervalMs);
        w->timerCounter = 0;
        applyColours(c, *this, Road::Tuning);
        c.setDateTimeLabels();
        // The three bars take the limits the chart now holds, so that a bar and its curve read on
        // the same scale.
        for (InstrLedBar* b : {w->PVbar, w->SPbar}) b->setPositionMin(c.min(ChartView::Y));
        for (InstrLedBar* b : {w->PVbar, w->SPbar}) b->setPositionMax(c.max(ChartView::Y));
        w->OutBar->setPositionMin(c.min(ChartView::Y));
        w->OutBar->setPositionMax(c.max(ChartView::Y));
        w->dateSlide->setPosition(0);
        w->valSlide->setPosition(0);
        for (int i = 0; i < c.channelCount() && i < 12; ++i) {
            c.setChannelWidth(i, int(PWidth[size_t(i)]->value()));
            c.setChannelColor(i, PenClr[size_t(i)]->color());
        }
    });
    // Outside the attempt, so that sampling goes on after a failure too, and ahead of the error
    // report.
    w->Timer1.setEnabled(true);
    if (failed) svc().error->errorToUser(QStringLiteral("TrendSetupLoopTuneOKBtn"), *failed);
    return !failed;
}
