/*
 * Runs a window for tuning one controller at a time: its live values are plotted by a timer, and
 * its tuning values can be read, edited, written and kept in files. Choosing a device sets
 * tuneDeviceIndex, which the reads, writes and ticks share. Tuning words travel through TuneLink,
 * whose signals report the outcome, while setpoint and autotune writes go through commsCls.
 * loadWindow fills the device list and applySettings restores place and axes; the constructor
 * calls neither. A tuning write passes the user check before it is sent, and m_tuneWriteAudited
 * remembers that until the write ends.
 */
#include "trends/frmTuneSettings.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Clock.h"
#include "core/Failure.h"
#include "core/PrintChoice.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"
#include "platform/charts/ChartTime.h"
#include "platform/charts/ChartView.h"
#include "platform/widgets/InstrLamp.h"
#include "platform/widgets/InstrLedBar.h"
#include "platform/widgets/InstrNumberBox.h"
#include "platform/widgets/InstrSevenSeg.h"
#include "platform/widgets/InstrSlider.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/Settings.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WinColor.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"
#include "trends/TrendSetup.h"
#include "trends/TuneLink.h"
#include "trends/loopTuningMap.h"
#include "trends/trendDialogs.h"
#include "trends/trendRules.h"
#include "trends/tuneFile.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QMdiArea>
#include <QGroupBox>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <utility>

namespace {
// Used for the user check and for the record of a failed write, so that both carry the same action
// text.
const QString kTuneWriteAction = QStringLiteral("Write Tune Values controller.");
const QString kSection = QStringLiteral("Loop Tuning");
const QString kTitle = QStringLiteral("Loop Tuning");
constexpr int kMinWidthTw = 9750, kMinHeightTw = 5880;

void tuneBox(const QString& text, int icon) { msg::box(text, icon | msg::OKOnly, kTitle); }
}  // namespace

// Connections to this object last until ~QObject, which runs after ~QWidget has deleted the
// children. A child that signals while it is being deleted would otherwise call into a window
// whose members are already gone, so this is done first.
frmTuneSettings::~frmTuneSettings() { frame::silenceChildren(*this); }

frmTuneSettings::frmTuneSettings(ModbusBus& bus, QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    frame::set(*this, frame::Close | frame::Minimise);
    setWindowTitle(kTitle);
    link = new TuneLink(bus, this);

    // Holds the whole content of the window, so that a write can lock it with one setEnabled call
    // and the link's signals can unlock it.
    m_body = new QWidget;
    auto* grid = new QGridLayout(m_body);
    grid->setContentsMargins(4, 2, 4, 2);
    Toolbar1 = new QToolBar;
    ControlTuneSelect = new QComboBox;
    QFont bold = ControlTuneSelect->font();
    bold.setBold(true);
    ControlTuneSelect->setFont(bold);
    ControlTuneSelect->setMinimumWidth(196);
    auto* top = new QHBoxLayout;
    top->addWidget(Toolbar1, 1);
    top->addWidget(ControlTuneSelect);
    grid->addLayout(top, 0, 0, 1, 4);

    auto* frame = new QGroupBox(QStringLiteral("Loop Tuning Detail"));
    auto* form = new QFormLayout(frame);
    cName = new QLabel;
    // Device names are data: left to itself, QLabel guesses the format and would render a name
    // containing markup as rich text.
    cName->setTextFormat(Qt::PlainText);
    cName->setStyleSheet(QStringLiteral("color:#c0c000;font-weight:bold"));
    CPV = new InstrSevenSeg(5, Qt::red);
    CPV->setToolTip(QStringLiteral("PV Display"));
    CSP = new InstrSevenSeg(5, Qt::green);
    SPwrite = new InstrNumberBox;
    SPwrite->setVisible(false);
    AtActivate = new InstrLamp(QStringLiteral("AT"), QColor(0, 128, 0), QColor(0, 255, 0));
    AtActivate->setToolTip(QStringLiteral("AT enable/disable"));
    PBValueX1 = new InstrNumberBox;
    ResetValueX1 = new InstrNumberBox;
    RateValueX1 = new InstrNumberBox;
    CoolPBX1 = new InstrNumberBox;
    dbX1 = new InstrNumberBox;
    form->addRow(cName);
    form->addRow(QStringLiteral("PV"), CPV);
    auto* spRow = new QGridLayout;
    // The display and the entry share one grid cell. The entry is hidden until the display is
    // clicked, and again when it loses focus.
    spRow->addWidget(CSP, 0, 0);
    spRow->addWidget(SPwrite, 0, 0);
    form->addRow(QStringLiteral("SP"), spRow);
    form->addRow(AtActivate);
    form->addRow(QStringLiteral("Prop Band:"), PBValueX1);
    form->addRow(QStringLiteral("I (Reset):"), ResetValueX1);
    form->addRow(QStringLiteral("D (Rate):"), RateValueX1);
    form->addRow(QStringLiteral("Cool PB:"), CoolPBX1);
    form->addRow(QStringLiteral("Heat/Cool DB:"), dbX1);
    frame->setFixedWidth(175);
    grid->addWidget(frame, 1, 0, 2, 1);

    PVbar = new InstrLedBar(Qt::red);
    SPbar = new InstrLedBar(Qt::green);
    OutBar = new InstrLedBar(Qt::yellow);
    auto* bars = new QGridLayout;
    int col = 0;
    for (auto [bar, text, color] : {std::tuple{PVbar, "PV", "red"}, {SPbar, "SP", "lime"}, {OutBar, "%", "yellow"}}) {
        bar->setFixedWidth(16);
        auto* l = new QLabel(QString::fromLatin1(text));
        l->setStyleSheet(QStringLiteral("color:%1;font-weight:bold").arg(QLatin1String(color)));
        bars->addWidget(bar, 0, col);
        bars->addWidget(l, 1, col++, Qt::AlignHCenter);
    }
    grid->addLayout(bars, 1, 1);
    iPlotX = new ChartView;
    grid->addWidget(iPlotX, 1, 2);
    valSlide = new InstrSlider(Qt::Vertical);
    valSlide->setToolTip(QStringLiteral("Value Expand/Compress"));
    grid->addWidget(valSlide, 1, 3);
    dateSlide = new InstrSlider(Qt::Horizontal);
    dateSlide->setToolTip(QStringLiteral("Date Expand/Compress"));
    grid->addWidget(dateSlide, 2, 1, 1, 2);
    auto* bar = new QStatusBar;
    statusPanel = new QLabel;
    statusPanel->setTextFormat(Qt::PlainText);
    bar->addWidget(statusPanel, 1);
    grid->addWidget(bar, 3, 0, 1, 4);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(2, 1);
    setWidget(m_body);

    ChartView& c = *iPlotX;
    c.setAxisTitle(ChartView::X, QStringLiteral("Time"));
    c.setAxisTitle(ChartView::Y, QStringLiteral("Scale"));
    c.setDecimals(ChartView::Y, 1);
    c.setMin(ChartView::X, charttime::dayNumber(clockx::now()));
    c.setDateTimeLabels();
    c.setTracking(true);
    // The order fixes the channel numbers 0, 1 and 2, by which onTick plots PV, SP and output. A
    // colour of -1 leaves the channel with the colour it has.
    const std::pair<const char*, int32_t> pens[] = {{"PV = ", -1}, {"SP = ", wincolor::Lime}, {"% Out = ", wincolor::Yellow}};
    for (const auto& [title, color] : pens) {
        const int i = c.addChannel();
        c.setChannelTitle(i, QString::fromLatin1(title));
        if (color >= 0) c.setChannelColor(i, color);
        c.setRingBufferSize(i, 2000);
    }

    QStyle* st = style();
    // Wraps a member function as a toolbar handler. A KestovaError, such as the one printTrend
    // throws, is handed to errorToUser here instead of passing into Qt's event loop.
    const auto button = [&](QStyle::StandardPixmap icon, const QString& tip, void (frmTuneSettings::*fn)()) {
        QAction* a = Toolbar1->addAction(st->standardIcon(icon), tip);
        connect(a, &QAction::triggered, this, [this, fn] {
            try {
                (this->*fn)();
            } catch (const KestovaError& e) {
                svc().error->errorToUser(QStringLiteral("Toolbar1_ButtonClick"), e.failure());
            }
        });
    };
    button(QStyle::SP_DialogOpenButton, QStringLiteral("Open Tune File"), &frmTuneSettings::openTuneFile);
    button(QStyle::SP_DialogSaveButton, QStringLiteral("Save Setup"), &frmTuneSettings::saveTuneFile);
    button(QStyle::SP_FileDialogDetailedView, QStringLiteral("Trend Setup"), &frmTuneSettings::setupTuneTrend);
    QAction* resume = Toolbar1->addAction(st->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Resume Trending"));
    connect(resume, &QAction::triggered, this, [this] { iPlotX->setTracking(true); });
    button(QStyle::SP_DriveFDIcon, QStringLiteral("Save Trend as Jpeg"), &frmTuneSettings::saveTrendJpeg);
    button(QStyle::SP_ComputerIcon, QStringLiteral("Print Trend"), &frmTuneSettings::printTrend);
    button(QStyle::SP_ArrowDown, QStringLiteral("Read values from control"), &frmTuneSettings::readTuneValues);
    button(QStyle::SP_ArrowUp, QStringLiteral("Write values to control"), &frmTuneSettings::writeTuneValues);

    // activated fires on a user's choice but not on setCurrentIndex, so loadWindow has to call
    // chooseDevice itself.
    connect(ControlTuneSelect, &QComboBox::activated, this, &frmTuneSettings::chooseDevice);
    connect(&Timer1, &QTimer::timeout, this, &frmTuneSettings::onTick);
    connect(link, &TuneLink::readDone, this, &frmTuneSettings::onReadDone);
    connect(link, &TuneLink::readFailed, this, [this](int16_t, qint16 code) { onReadFailed(code); });
    // The failure is recorded and the window unlocked before the message box opens. If several
    // registers of one write fail, the first call clears the audit flag and the later ones add no
    // record.
    connect(link, &TuneLink::registerFailed, this, [this](int, qint16 code) {
        tuneWriteFailed(commsCls::writeFailureReason(code));
        statusPanel->setText(QStringLiteral("Error during tune write to controller."));
        m_body->setEnabled(true);
        tuneBox(QStringLiteral("Error during write of tuning values.\r\n\r\nMake sure write values are within\r\ncontroller tuning value limits."),
                msg::Critical);
    });
    connect(link, &TuneLink::writeFinished, this, [this](int) {
        m_tuneWriteAudited = false;
        statusPanel->setText(currentFileStatus());
        m_body->setEnabled(true);
    });
    connect(AtActivate, &InstrLamp::clicked, this, &frmTuneSettings::autotuneClick);
    connect(CSP, &InstrSevenSeg::clicked, this, [this] {
        SPwrite->setValue(CSP->value());
        SPwrite->setVisible(true);
        SPwrite->setFocus();
    });
    connect(SPwrite, &InstrNumberBox::focusLost, this, [this] { SPwrite->setVisible(false); });
    // Keeps the value from before the edit, which setpointCommit needs for the first number in its
    // action text.
    connect(SPwrite, &InstrNumberBox::beginEdit, this, [](double before) { svc().comms->previousSP = before; });
    connect(SPwrite, &InstrNumberBox::commit, this, &frmTuneSettings::setpointCommit);
    connect(dateSlide, &InstrSlider::positionChange, this, [this] { onZoom(dateSlide, true); });
    connect(valSlide, &InstrSlider::positionChange, this, [this] { onZoom(valSlide, false); });
    Timer1.setIntervalMs(1000);
    Timer1.setEnabled(true);
}

QString frmTuneSettings::currentFileStatus() const {
    return QStringLiteral("Current File is: ") + (tuneFilePath.isEmpty() ? QString() : svc().fileIo->GetFileName(tuneFilePath));
}

// Gives -1 when no valid device is chosen, so the type array is not read out of bounds. Callers in
// this class that pass the result to groupOf stop when it names no group.
int16_t frmTuneSettings::controllerType() const {
    if (tuneDeviceIndex < 0 || tuneDeviceIndex >= kDevices) return -1;
    return svc().ctrlData->controllerType[size_t(tuneDeviceIndex)];
}

void frmTuneSettings::loadWindow() {
    const ctrlDataCls& cd = *svc().ctrlData;
    ControlTuneSelect->clear();
    // Devices that are off or have no tuning group are left out, so a list index is not a device
    // index. Each entry carries its device as item data: with devices 0 and 3 listed, entry 1
    // holds 3.
    for (int d = 0; d < kDevices; ++d)
        if (cd.controllerOn[size_t(d)] && tuning::groupOf(cd.controllerType[size_t(d)]))
            ControlTuneSelect->addItem(cd.deviceNames[size_t(d)], d);
    statusPanel->setText(QStringLiteral("Current File is:"));
    if (ControlTuneSelect->count() > 0) {
        ControlTuneSelect->setCurrentIndex(0);
        chooseDevice(0);
    }
}

// Takes a list index, not a device index. setupTuneLimits then resets the entries, so the former
// controller's values do not stay in them.
void frmTuneSettings::chooseDevice(int listIndex) {
    if (listIndex < 0 || listIndex >= ControlTuneSelect->count()) return;
    tuneDeviceIndex = int16_t(ControlTuneSelect->itemData(listIndex).toInt());
    iPlotX->setTitleText(QStringLiteral("Tuning for ") + ControlTuneSelect->itemText(listIndex));
    setupTuneLimits();
}

// Fits decimals, ranges and start values to the controller's group and scaling. Ranges are set
// before values, so the start values meet the new limits. This also undoes any widening that
// onReadDone made earlier.
void frmTuneSettings::setupTuneLimits() {
    const auto g = tuning::groupOf(controllerType());
    if (!g) return;
    const tuning::Scales s = tuning::scalesOf(tuneDeviceIndex);
    const int dec = scalingCls::retLoopDecPos(s.sf);
    for (InstrSevenSeg* d : {CPV, CSP}) d->setDecimals(dec);
    SPwrite->setPrecision(dec);
    const auto decimals = tuning::entryDecimals(*g, s);
    InstrNumberBox* boxes[] = {PBValueX1, ResetValueX1, RateValueX1, CoolPBX1, dbX1};
    for (int i = 0; i < tuning::kValues; ++i) boxes[i]->setPrecision(decimals[size_t(i)]);
    // The limit is scaled to the units of the box: with sf at 0.1, 5000 becomes 500 and the 65535
    // of S510M becomes 6553.5.
    const double pbMax = (*g == tuning::Group::S510M ? 65535 : 5000) * s.sf;
    PBValueX1->setRange(0, pbMax);
    ResetValueX1->setRange(0, 1000);
    RateValueX1->setRange(0, *g == tuning::Group::S530 ? 360 : 900);
    // The choices come out as 0 to 300 for T, 1 to 255 for S530, 1 to 360 for S510M and 1 to 300
    // for the rest. This is why the start value below is 1 and not 0.
    CoolPBX1->setRange(*g == tuning::Group::T ? 0 : 1, *g == tuning::Group::S530 ? 255 : *g == tuning::Group::S510M ? 360 : 300);
    dbX1->setRange(-36, 36);
    SPwrite->setRange(-1900, 4000);
    PBValueX1->setValue(0);
    ResetValueX1->setValue(0);
    RateValueX1->setValue(0);
    CoolPBX1->setValue(1);
    dbX1->setValue(0);
}

// Starts the read; the answer comes later through onReadDone or onReadFailed. With simActive or
// profWriteActive set it returns silently, while a read already under way brings a message. The
// chart is emptied after these checks, so a read they turn away keeps the trace.
void frmTuneSettings::readTuneValues() {
    if (svc().comms->simActive) return;
    if (link->readBusy()) {
        msgBoxPos(QStringLiteral("Busy reading from device, please try again."), msg::Information | msg::OKOnly,
                  QStringLiteral("Read Tune"), this, 0);
        return;
    }
    if (svc().comms->profWriteActive) return;
    iPlotX->clearData();
    iPlotX->setTracking(true);
    iPlotX->setTitleText(QStringLiteral("Tuning for ") + ControlTuneSelect->currentText());
    link->read(tuneDeviceIndex, controllerType());
}

void frmTuneSettings::onReadDone(int16_t device, int16_t type, const QVector<int16_t>& words) {
    // A reply for a device or family no longer chosen is not this window's business.
    if (device != tuneDeviceIndex || type != controllerType()) return;
    const auto g = tuning::groupOf(type);
    if (!g) return;
    const auto v = tuning::decode(*g, words, tuning::scalesOf(device));
    // Same order as the decoded values, the array in writeTuneValues and the first five values of
    // a tune file. A change of order has to be made in all of them.
    InstrNumberBox* boxes[] = {PBValueX1, ResetValueX1, RateValueX1, CoolPBX1, dbX1};
    // A value that decode leaves empty keeps its box as it is. For the others the range grows
    // first: a box limited to 0 to 500 that receives 650 gets 0 to 650, and then the value.
    for (int i = 0; i < tuning::kValues; ++i) {
        const auto& value = v[size_t(i)];
        if (!value) continue;
        // What the controller holds is shown as it is, also beyond the entry's range, so that
        // writing it back unchanged sends the same word.
        boxes[i]->setRange(std::min(boxes[i]->minimum(), *value), std::max(boxes[i]->maximum(), *value));
        boxes[i]->setValue(*value);
    }
}

void frmTuneSettings::onReadFailed(qint16) {
    tuneBox(QStringLiteral("Error during read of tune values.\r\nPlease check control and try again."), msg::Critical);
}

// Works in stages, so that a stop at an early one sends nothing: encode the values, check the
// link, validate the user, then lock the window and start. registerFailed or writeFinished unlocks
// it later.
void frmTuneSettings::writeTuneValues() {
    const commsCls& c = *svc().comms;
    if (c.simActive || c.profWriteActive) return;
    const auto g = tuning::groupOf(controllerType());
    if (!g) return;
    const std::array<double, tuning::kValues> values{PBValueX1->value(), ResetValueX1->value(), RateValueX1->value(),
                                                     CoolPBX1->value(), dbX1->value()};
    const auto raw = tuning::encode(*g, values, tuning::scalesOf(tuneDeviceIndex));
    static const char* const names[] = {"Prop Band", "I (Reset)", "D (Rate)", "Cool PB", "Heat/Cool DB"};
    std::array<int16_t, tuning::kValues> words{};
    // The whole set must fit before any of it is sent, so a bad entry cannot leave the controller
    // with a mix of old and new values. The message names the first value that fails.
    for (int i = 0; i < tuning::kValues; ++i) {
        if (!raw[size_t(i)]) {
            tuneBox(QStringLiteral("%1 %2 does not fit the controller's register.\r\nNothing was written.")
                        .arg(QLatin1String(names[i]), QString::number(values[size_t(i)], 'g', 15)),
                    msg::Critical);
            return;
        }
        words[size_t(i)] = *raw[size_t(i)];
    }
    if (link->writeBusy()) return;  // before the audit: nothing is audited that is not sent
    if (!svc().security->validateUser(25, QStringLiteral("System"), kTuneWriteAction)) return;
    statusPanel->setText(QStringLiteral("Writing tune values. Please wait..."));
    m_body->setEnabled(false);
    // Set before the call, so that a failure signalled while write is still running is recorded
    // too.
    m_tuneWriteAudited = true;
    // The path may have been taken since writeBusy was asked, for instance while the user was
    // being validated. The failure record and the unlocking are then done here, without waiting
    // for a signal.
    if (link->write(tuneDeviceIndex, controllerType(), words) != TuneLink::Start::Started) {
        tuneWriteFailed(QStringLiteral("Not sent: the write path was busy."));
        statusPanel->setText(currentFileStatus());
        m_body->setEnabled(true);
    }
}

// exchange reads and clears the flag in one step, so an audited write gets at most one failure
// record, and a failure with no audited write behind it gets none.
void frmTuneSettings::tuneWriteFailed(const QString& why) {
    if (!std::exchange(m_tuneWriteAudited, false)) return;
    svc().security->auditFailedWrite(QStringLiteral("System"), kTuneWriteAction, why);
}

// Takes the state from the register image and not from the last click, so the lamp changes when
// the image does. While autotune is on, the five tuning entries are locked.
void frmTuneSettings::showAutotuneState() {
    const auto g = tuning::groupOf(controllerType());
    if (!g) return;
    const bool on = tuning::autotuneShownOn(*g, svc().comms->rawRegisterImage[size_t(tuneDeviceIndex)]);
    AtActivate->setLit(on);
    for (InstrNumberBox* b : {PBValueX1, ResetValueX1, RateValueX1, CoolPBX1, dbX1}) b->setEnabled(!on);
}

// The register image decides whether the click starts or stops autotune. The lamp is not touched
// here; showAutotuneState changes it on a later tick, once the image has changed.
void frmTuneSettings::autotuneClick() {
    const auto g = tuning::groupOf(controllerType());
    if (!g) return;
    commsCls& c = *svc().comms;
    const bool stop = tuning::autotuneClickStops(*g, c.rawRegisterImage[size_t(tuneDeviceIndex)]);
    c.writeRegister[0] = tuning::layout(*g).autotuneRegister;
    c.writeValue[0] = stop ? tuning::kAutotuneStop : tuning::kAutotuneStart;
    // The call takes device numbers counted from 1, so index 0 is sent as 1.
    c.writeToController(int16_t(tuneDeviceIndex + 1), 0, 1);
}

// The value must fit the register, writing must be possible now, and the user must be allowed, in
// that order. After a value that does not fit or a refused user this method leaves the entry open;
// when writing is not possible it hides it.
void frmTuneSettings::setpointCommit(double value) {
    const auto g = tuning::groupOf(controllerType());
    if (!g) return;
    const auto raw = tuning::encodeSetpoint(*g, value, tuning::scalesOf(tuneDeviceIndex));
    if (!raw) {
        tuneBox(QStringLiteral("Setpoint %1 does not fit the controller's register.\r\nNothing was written.").arg(value),
                msg::Critical);
        return;
    }
    commsCls& c = *svc().comms;
    // Nothing is audited that is not sent.
    if (!c.canWriteNow()) {
        SPwrite->setVisible(false);
        return;
    }
    const QString action = QStringLiteral("SP change from %1 to %2").arg(textfile::fromDouble(c.previousSP), textfile::fromDouble(value));
    const QString device = svc().ctrlData->deviceNames[size_t(tuneDeviceIndex)];
    if (!svc().security->validateUser(25, device, action)) return;
    c.writeRegister[0] = tuning::kSetpointRegister;
    c.writeValue[0] = *raw;
    c.writeToController(int16_t(tuneDeviceIndex + 1), 0, 1, {device, action});
    SPwrite->setVisible(false);
}

void frmTuneSettings::onTick() {
    if (iPlotX->channelCount() == 0) return;
    const double x = charttime::dayNumber(clockx::now());
    if (ControlTuneSelect->currentIndex() >= 0) tuneDeviceIndex = int16_t(ControlTuneSelect->currentData().toInt());
    const commsCls& c = *svc().comms;
    const int row = svc().ctrlData->valPos[size_t(tuneDeviceIndex)];
    // PV, SP and output lie in three successive rows starting at valPos. A row past tagDbSize
    // leaves its value empty, as does a tag in which liveNumber finds no number.
    std::optional<double> v[3];
    for (int k = 0; k < 3; ++k)
        if (row + k <= commsCls::tagDbSize) v[k] = trendrules::liveNumber(c.tag(tagcol::LiveValue, row + k));
    // With plotTrend at 5, five ticks raise the counter from 0 to 5 and the sixth plots and resets
    // it, which at a 1000 ms interval is one point every six seconds. The displays further down
    // are refreshed on the ticks between as well.
    if (timerCounter >= plotTrend) {
        InstrLedBar* bars[] = {PVbar, SPbar, OutBar};
        for (int k = 0; k < 3 && k < iPlotX->channelCount(); ++k) {
            if (v[k]) {
                iPlotX->addPoint(k, x, *v[k]);
                bars[k]->setPosition(*v[k]);
            } else {
                // A missing value breaks the trace at this time, so that no line joins the points
                // on either side. The bar keeps its last position.
                iPlotX->addGap(k, x);
            }
        }
        timerCounter = 0;
    } else if (timerCounter < 32767) {
        ++timerCounter;
    }
    if (v[0]) CPV->setValue(*v[0]);
    if (v[1]) CSP->setValue(*v[1]);
    cName->setText(ControlTuneSelect->currentText());
    if (!c.simActive) showAutotuneState();
}

// Works from startXAxis and startYAxis, taken in applySettings, so the same slider position gives
// the same span again. If zoomSpan corrects the position, the slider is moved and the chart is not
// changed in this pass.
void frmTuneSettings::onZoom(InstrSlider* s, bool xAxis) {
    int p = s->position();
    const double span = trendrules::zoomSpan(p, xAxis ? startXAxis : startYAxis);
    if (p != s->position()) {
        s->setPosition(p);
        return;
    }
    iPlotX->setSpan(xAxis ? ChartView::X : ChartView::Y, span);
}

void frmTuneSettings::setupTuneTrend() {
    if (!trenddlg::allowed(25)) return;
    svc().gui->curTrendForm = QStringLiteral("Loop Tuning");
    // Stops plotting before the set-up opens; this method does not start the timer again.
    Timer1.setEnabled(false);
    TrendSetup::openFor(*this);
}

void frmTuneSettings::openTuneFile() {
    if (!trenddlg::allowed(25)) return;
    const QString folder = svc().fileIo->projectPath(QStringLiteral("/Tuning Files"));
    const auto path = trenddlg::askOpen(QStringLiteral("Tune Files(*.tun)|*.tun"), QStringLiteral("Open Tune data file (.tun)"),
                                        folder + QStringLiteral("/Default.tun"), folder);
    if (!path) return;
    tuneFilePath = *path;
    const auto lines = textfile::readLines(*path, tunefile::maxBytes());
    tunefile::ReadResult r;
    if (lines) r = tunefile::read(*lines, [](const QString& l) { return svc().fileIo->decryptData(l); });
    const auto at = [&](int i) { return r.values[size_t(i)]; };
    InstrNumberBox* boxes[] = {PBValueX1, ResetValueX1, RateValueX1, CoolPBX1, dbX1};
    // Values are taken by position: five entries, Y span, X span, plotTrend, timer interval. Those
    // that were read are applied even if the result is not ok: a count of 6 sets the entries and
    // the Y span, and then the message follows.
    for (int i = 0; i < 5 && i < r.count; ++i) boxes[i]->setValue(*at(i));
    if (r.count > 5) iPlotX->setSpan(ChartView::Y, *at(5));
    if (r.count > 6) iPlotX->setSpan(ChartView::X, *at(6));
    if (r.count > 5) {
        PVbar->setPositionMax(*at(5));
        SPbar->setPositionMax(*at(5));
    }
    if (r.count > 7) plotTrend = *at(7);
    if (r.count > 8) Timer1.setIntervalMs(int(*at(8)));
    if (!r.ok()) {
        // With the path empty, later status texts do not name a bad file as the current one.
        tuneFilePath.clear();
        statusPanel->setText(QStringLiteral("Loop Tuning:"));
        tuneBox(QStringLiteral("Tune file is not compatible or damaged. Please select another file."), msg::Critical);
        return;
    }
    statusPanel->setText(currentFileStatus());
}

void frmTuneSettings::saveTuneFile() {
    const QString folder = svc().fileIo->projectPath(QStringLiteral("/Tuning Files"));
    const auto path = trenddlg::askSave(QStringLiteral("Tuning Files(*.tun)|*.tun"), QStringLiteral("Save .tun Tuning file as?"),
                                        QStringLiteral("Tuning File.tun"), folder, QStringLiteral("tun"));
    if (!path) return;
    tuneFilePath = *path;
    if (!trenddlg::validated(25, QStringLiteral("System"), QStringLiteral("Save tuning file %1 to disk.").arg(*path))) return;
    // This order is the file format; openTuneFile picks the values by the same positions, 0 to 8.
    const std::array<double, tunefile::kLines> v{PBValueX1->value(), ResetValueX1->value(), RateValueX1->value(),
                                                 CoolPBX1->value(),  dbX1->value(),         iPlotX->span(ChartView::Y),
                                                 iPlotX->span(ChartView::X), plotTrend, double(Timer1.intervalMs())};
    const QStringList lines = tunefile::write(v, [](const QString& t) { return svc().fileIo->encryptData(t); });
    // An empty line is taken as a failed encryption. It is tested before writeLines, so in that
    // case a file already at the path is not overwritten.
    const bool enciphered = std::none_of(lines.begin(), lines.end(), [](const QString& l) { return l.isEmpty(); });
    if (!enciphered || !textfile::writeLines(*path, lines)) {
        tuneFilePath.clear();
        statusPanel->setText(QStringLiteral("Loop Tuning:"));
        tuneBox(QStringLiteral("Tune file can not be saved. Check filename or disk space"), msg::Critical);
        return;
    }
    statusPanel->setText(currentFileStatus());
}

void frmTuneSettings::saveTrendJpeg() {
    if (!trenddlg::validated(25, QStringLiteral("System"), QStringLiteral("Export tuning trend to jpeg file."))) return;
    const auto path = trenddlg::askSave(QStringLiteral("Jpeg Files(*.jpg)|*.jpg"), QStringLiteral("Save trend jpeg as?"),
                                        windowTitle() + QStringLiteral(".jpg"), QString(), QStringLiteral("jpg"));
    if (!path) return;
    if (!iPlotX->saveJpeg(*path)) tuneBox(QStringLiteral("Jpeg file can not be saved. Check filename or disk space"), msg::Critical);
}

void frmTuneSettings::printTrend() {
    if (!trenddlg::allowed(25)) return;
    const auto printer = choosePrinter(this, QString());
    if (!printer) return;
    if (!iPlotX->print(*printer)) throw KestovaError(482, QStringLiteral("Printer error"));
}

// Restores place and chart look, with defaults for keys that are not stored. A numeric setting
// that cannot be read is skipped and the chart keeps its present value. The spans are copied to
// startXAxis and startYAxis after they are set, as the base for onZoom and closeEvent.
void frmTuneSettings::applySettings() {
    settings::Place p{};
    const QSize client = mdiArea() ? mdiArea()->viewport()->size() : QSize(1024, 768);
    p = settings::readPlace(kSection, kMinWidthTw, kMinHeightTw, client);
    settings::applyPlace(*this, p);
    ChartView& c = *iPlotX;
    const auto num = [](const QString& key, const QString& def) { return textfile::toDouble(settings::text(kSection, key, def)); };
    const auto col = [&](const QString& key, int32_t def) -> std::optional<int32_t> {
        const auto v = num(key, QString::number(def));
        // Checked before the cast, because converting a double outside the int32 range is
        // undefined in C++. 3.7 becomes 4, while 4294967296 is skipped.
        if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
        return int32_t(std::nearbyint(*v));
    };
    if (const auto v = num(QStringLiteral("PlotYMin"), QStringLiteral("0"))) c.setMin(ChartView::Y, *v);
    if (const auto v = num(QStringLiteral("PlotYSpan"), QStringLiteral("100"))) c.setSpan(ChartView::Y, *v);
    // The axis counts in days, since onTick plots day numbers, so the default is ten minutes.
    if (const auto v = num(QStringLiteral("PlotXSpan"), QStringLiteral("0.00694444444444444"))) c.setSpan(ChartView::X, *v);
    if (const auto v = col(QStringLiteral("XFontColor"), wincolor::Red)) c.setLabelsColor(ChartView::X, *v);
    if (const auto v = col(QStringLiteral("XScaleColor"), wincolor::Red)) c.setScaleLinesColor(ChartView::X, *v);
    if (const auto v = col(QStringLiteral("XMinorCount"), 3)) c.setMinorCount(ChartView::X, *v);
    if (const auto v = col(QStringLiteral("YFontColor"), wincolor::White)) c.setLabelsColor(ChartView::Y, *v);
    if (const auto v = col(QStringLiteral("YScaleColor"), wincolor::White)) c.setScaleLinesColor(ChartView::Y, *v);
    if (const auto v = col(QStringLiteral("XLegendColor"), wincolor::White)) c.setLegendColor(*v);
    if (const auto v = col(QStringLiteral("YMinorCount"), 3)) c.setMinorCount(ChartView::Y, *v);
    if (const auto v = col(QStringLiteral("bgColor"), wincolor::Black)) c.setBackground(*v);
    c.setDateTimeFormat(settings::text(kSection, QStringLiteral("TimeFormat"), QStringLiteral("m/d/yy h:nn:ss am/pm")));
    c.setDateTimeLabels();
    c.setTracking(true);
    startXAxis = c.span(ChartView::X);
    startYAxis = c.span(ChartView::Y);
    // The bars take the limits of the value axis, so a bar and its trace cover the same range: a
    // minimum of 0 and a span of 100 give 0 to 100.
    for (InstrLedBar* b : {PVbar, SPbar, OutBar}) {
        b->setPositionMin(c.min(ChartView::Y));
        b->setPositionMax(c.max(ChartView::Y));
    }
}

// Counterpart of applySettings: a key changed in one must be changed in the other, or the stored
// setting is no longer found.
void frmTuneSettings::saveSettings() {
    settings::writePlace(kSection, geometry());
    const ChartView& c = *iPlotX;
    const auto put = [](const QString& key, const QString& v) { settings::setText(kSection, key, v); };
    put(QStringLiteral("PlotYMin"), textfile::fromDouble(c.min(ChartView::Y)));
    put(QStringLiteral("PlotYSpan"), textfile::fromDouble(c.span(ChartView::Y)));
    put(QStringLiteral("PlotXSpan"), textfile::fromDouble(c.span(ChartView::X)));
    put(QStringLiteral("XFontColor"), QString::number(c.labelsColor(ChartView::X)));
    put(QStringLiteral("XScaleColor"), QString::number(c.scaleLinesColor(ChartView::X)));
    put(QStringLiteral("XMinorCount"), QString::number(c.minorCount(ChartView::X)));
    put(QStringLiteral("YFontColor"), QString::number(c.labelsColor(ChartView::Y)));
    put(QStringLiteral("YScaleColor"), QString::number(c.scaleLinesColor(ChartView::Y)));
    put(QStringLiteral("XLegendColor"), QString::number(c.legendColor()));
    put(QStringLiteral("YMinorCount"), QString::number(c.minorCount(ChartView::Y)));
    put(QStringLiteral("bgColor"), QString::number(c.background()));
    put(QStringLiteral("TimeFormat"), c.dateTimeFormat());
}

// Accepts the close in every case, and stops the timer first so that no tick plots into a closing
// window. Settings are stored unless the window is minimised or an update is in progress. closed
// is emitted before the accept, while the window still exists.
void frmTuneSettings::closeEvent(QCloseEvent* e) {
    Timer1.setEnabled(false);
    if (!isMinimized() && !svc().gui->updateInProgress) {
        hide();
        // Puts the spans back to their base before saving, so a zoom does not become the next
        // start span. The window is already hidden, so the jump is not seen.
        iPlotX->setSpan(ChartView::X, startXAxis);
        iPlotX->setSpan(ChartView::Y, startYAxis);
        saveSettings();
    }
    emit closed();
    e->accept();
}

// When one side falls below the minimum both are set to it; a minimised window is left alone, as
// its small size is intended.
void frmTuneSettings::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    if (isMinimized()) return;
    const int minW = twips::toPx(kMinWidthTw), minH = twips::toPx(kMinHeightTw);
    if (width() < minW || height() < minH) resize(minW, minH);
}
