// The Setup tab of the Astrel Detail View: alarm settings, I/O monitor and power recovery.
#include "astrel/AstrelAlarmBlock.h"
#include "astrel/AstrelRegisterMap.h"
#include "astrel/LampButton.h"
#include "astrel/frm_MainFacePlate.h"
#include "comms/ControllerType.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Services.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/Twips.h"
#include "security/securityCls.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/SetpointEntry.h"
#include "thumbnails/SetpointWriteRule.h"
#include "thumbnails/thumbTables.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace astrel;

namespace {
// Display element -> the register it shows and its editor writes.
constexpr std::array<int, 6> kAlarmDisplayReg = {128, 127, 129, 125, 126, 121};

// Makes the clickable readout used for the alarm values and the power-out time. It has no parent
// until a layout takes it in.
ClickLabel* display() {
    auto* l = new ClickLabel;
    l->setMinimumSize(80, 24);
    l->setMaximumWidth(130);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("QLabel{background:black;color:lime;font:bold 14px monospace;padding-right:3px}"));
    return l;
}

// Gives nothing both for a missing cell and for one that holds no number, so callers choose their
// own fallback with value_or.
std::optional<double> cellNumber(int column, int row) {
    const QVariant* cell = svc().comms->tagAt(column, row);
    return cell ? thumbtab::number(*cell) : std::nullopt;
}

QString plain(double v) { return thumbtab::plainNumber(v); }
}  // namespace

QWidget* frm_MainFacePlate::buildSetupTab() {
    SetupTab = new QTabWidget;
    SetupTab->addTab(buildAlarmPage(), QStringLiteral("Alarm Settings"));
    // The empty page holds index 1; without it the I/O monitor and the schedule options would move
    // down from indexes 2 and 3.
    SetupTab->addTab(new QWidget, QStringLiteral("Not Used"));
    SetupTab->addTab(buildIoPage(), QStringLiteral("IO Monitor"));
    SetupTab->addTab(buildRecoveryPage(), QStringLiteral("Sched Options"));
    return SetupTab;
}

// Builds the alarm page around six readouts whose index is shared by almSpDisplay, almSpValue and
// kAlarmDisplayReg: 0 low setpoint, 1 high setpoint, 2 deadband, 3 on delay, 4 inhibit time and 5
// alarm number. Changing the order means changing every place that uses these indexes.
QWidget* frm_MainFacePlate::buildAlarmPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* g = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        almSpDisplay[i] = display();
        almSpDisplay[i]->setProperty("Tag", kAlarmDisplayReg[i]);
        connect(almSpDisplay[i], &ClickLabel::clicked, this, [this, i] { openAlarmEditor(i); });
    }
    almInputCombo = new QComboBox;
    almtypeCombo = new QComboBox;
    // The items follow the order of alarmTypes(), because the combo's index is later used directly
    // as an index into that table.
    for (const AlarmType& t : alarmTypes()) almtypeCombo->addItem(QString::fromLatin1(t.text));
    auto* modes = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        almModeCombo[i] = new QComboBox;
        // Choice 0 stands for false and choice 1 for true when the block is unpacked and saved, so
        // the order of the two texts matters.
        for (const char* c : alarmModeChoices()[i]) almModeCombo[i]->addItem(QString::fromLatin1(c));
        modes->addWidget(almModeCombo[i]);
    }
    almOutCombo = new QComboBox;
    lowAlmHeadLab = new QLabel(QStringLiteral("Low Alm SP:"));
    hiAlmHeadLab = new QLabel(QStringLiteral("Hi Alm SP:"));
    almMessTxt = new QLineEdit;
    almMessTxt->setMaxLength(25);
    almMessTxt->setReadOnly(true);
    // r moves on with the last widget of a grid row, so rows with two label and value pairs use
    // plain r until their fourth widget.
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("Alarm Number:")), r, 0);
    g->addWidget(almSpDisplay[5], r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Alarm Message:")), r, 0);
    g->addWidget(almMessTxt, r++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Input:")), r, 0);
    g->addWidget(almInputCombo, r++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Alm Type:")), r, 0);
    g->addWidget(almtypeCombo, r++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Alarm Mode Select:")), r, 0);
    g->addLayout(modes, r++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Alarm Output Assign:")), r, 0);
    g->addWidget(almOutCombo, r++, 1, 1, 3);
    g->addWidget(lowAlmHeadLab, r, 0);
    g->addWidget(almSpDisplay[0], r, 1);
    g->addWidget(hiAlmHeadLab, r, 2);
    g->addWidget(almSpDisplay[1], r++, 3);
    g->addWidget(new QLabel(QStringLiteral("Deadband:")), r, 0);
    g->addWidget(almSpDisplay[2], r, 1);
    g->addWidget(new QLabel(QStringLiteral("On Dly (Secs):")), r, 2);
    g->addWidget(almSpDisplay[3], r++, 3);
    g->addWidget(new QLabel(QStringLiteral("Alm Inhibit Duration (Secs):")), r, 0, 1, 2);
    g->addWidget(almSpDisplay[4], r++, 3);
    h->addLayout(g, 1);
    auto* side = new QVBoxLayout;
    disableOutLv = new QTreeWidget;
    disableOutLv->setRootIsDecorated(false);
    disableOutLv->setMinimumWidth(twips::toPx(3800) + 24);
    saveAlmBtn = new QPushButton(QStringLiteral("Save Alarm Settings"));
    side->addWidget(disableOutLv);
    side->addWidget(saveAlmBtn);
    h->addLayout(side);
    // One editor serves all six readouts. It is a child of the page but in no layout, so
    // openAlarmEditor can lay it over the readout that was clicked.
    almSpX1 = new SetpointEntry(page);
    almSpX1->hide();

    // activated comes only from a choice by the user, not from setCurrentIndex in code; the
    // handlers test m_fillingAlarm as well.
    connect(almInputCombo, &QComboBox::activated, this, &frm_MainFacePlate::onAlarmInputChosen);
    connect(almtypeCombo, &QComboBox::activated, this, &frm_MainFacePlate::onAlarmTypeChosen);
    // The old value has to be stored when editing begins, because the audit text built at commit
    // quotes it as the "from" value.
    connect(almSpX1, &SetpointEntry::beginEdit, this, [](double before) { svc().comms->previousSP = before; });
    connect(almSpX1, &SetpointEntry::commit, this, &frm_MainFacePlate::onAlarmValueEntered);
    connect(saveAlmBtn, &QPushButton::clicked, this, &frm_MainFacePlate::saveAlarmSettings);
    return page;
}

// Both lists start without items; refreshIoMonitor sets a lamp for however many they hold at that
// time.
QWidget* frm_MainFacePlate::buildIoPage() {
    auto* page = new QGroupBox(QStringLiteral("Device IO Monitor:"));
    page->setStyleSheet(QStringLiteral("QGroupBox{background:black;color:white}"));
    auto* h = new QHBoxLayout(page);
    InputViewLv = new QTreeWidget;
    OutViewLv = new QTreeWidget;
    InputViewLv->setToolTip(QStringLiteral("Digital Input On/Off Status"));
    OutViewLv->setToolTip(QStringLiteral("Digital Output On/Off Status"));
    for (QTreeWidget* w : {InputViewLv, OutViewLv}) {
        w->setRootIsDecorated(false);
        w->setIconSize(QSize(23, 22));
        h->addWidget(w);
    }
    return page;
}

// Builds the five recovery buttons and the power-out time with its editor. Lamps and values are
// filled in later by refreshScheduleOptions.
QWidget* frm_MainFacePlate::buildRecoveryPage() {
    auto* page = new QGroupBox(QStringLiteral("Schedule Power Recovery"));
    auto* v = new QVBoxLayout(page);
    auto* lamps = new QHBoxLayout;
    struct Def { const char *text, *tip, *audit; int16_t mode; };
    // The order of the rows is binding: pressRecovery finds a button from the bit of its mode, and
    // refreshScheduleOptions lights buttons by the same index.
    static const Def defs[5] = {
        {"Off", "Terminate On Power Recovery", "Power recovery set to terminate", cmd::Terminate},
        {"HOLD", "Hold On Power Recovery", "Power recovery set to hold", cmd::HoldOnPower},
        {"CONTINUE", "Continue On Power Recovery", "Power recovery set to continue", cmd::Continue},
        {"RESTART", "Restart On Power Recovery", "Power recovery set to restart", cmd::Restart},
        {"RESUME", "Resume On Power Recovery", "Power recovery set to resume", cmd::Resume},
    };
    for (int i = 0; i < 5; ++i) {
        recoveryBtn[i] = new LampButton(QString::fromLatin1(defs[i].text));
        recoveryBtn[i]->setToolTip(QString::fromLatin1(defs[i].tip));
        // The audit text travels with the button, so pressRecovery can fetch it from the mode
        // alone.
        recoveryBtn[i]->setProperty("audit", QString::fromLatin1(defs[i].audit));
        const int16_t mode = defs[i].mode;
        connect(recoveryBtn[i], &QPushButton::pressed, this, [this, mode] { pressRecovery(mode); });
        lamps->addWidget(recoveryBtn[i]);
    }
    v->addLayout(lamps);
    auto* t = new QHBoxLayout;
    t->addWidget(new QLabel(QStringLiteral("Profile Continue Power Out Time In Seconds:")));
    schedOptionsLab = display();
    schedOptionsLab->setProperty("Tag", QStringLiteral("4"));
    t->addWidget(schedOptionsLab);
    t->addStretch();
    v->addLayout(t);
    auto* note = new QLabel(QStringLiteral(
        "Note: The profile will only continue on a power cycle if the \"Profile Continue Power Out Time\" has not been "
        "exceeded.  Value entered will not affect \"Off\" or \"Hold\" settings."));
    note->setWordWrap(true);
    v->addWidget(note);
    v->addStretch();
    schedOptionX1 = new SetpointEntry(page);
    schedOptionX1->hide();
    // Opening the editor needs no permission; the user is validated when the value is committed,
    // in onPowerOutEntered.
    connect(schedOptionsLab, &ClickLabel::clicked, this, [this] {
        schedOptionX1->setDecimals(0);
        schedOptionX1->setRange(0, 32760);
        // A widget's geometry is relative to its own parent, so it is shifted into the coordinates
        // of the editor's parent. Here both have the page as parent and the shift is (0, 0).
        schedOptionX1->setGeometry(schedOptionsLab->geometry().translated(schedOptionsLab->parentWidget()->mapTo(
            schedOptionX1->parentWidget(), QPoint(0, 0))));
        schedOptionX1->open(schedOptionValue);
    });
    connect(schedOptionX1, &SetpointEntry::beginEdit, this, [](double before) { svc().comms->previousSP = before; });
    connect(schedOptionX1, &SetpointEntry::commit, this, &frm_MainFacePlate::onPowerOutEntered);
    return page;
}

// ---- I/O monitor and power recovery ----

void frm_MainFacePlate::refreshIoMonitor() {
    for (int i = 0; i < InputViewLv->topLevelItemCount(); ++i) {
        // Lamps are numbered from 1, list items from 0, so item 0 shows lamp 1.
        const auto [r, bit] = inputLamp(i + 1);
        // A bit number of 16 or more leaves the lamp dark. Otherwise the bit is shifted down and
        // masked: for word 5, bit 2 gives 1 and lights the lamp, bit 1 gives 0.
        setLamp(InputViewLv->topLevelItem(i), bit < 16 && (static_cast<uint16_t>(word(r)) >> bit & 1));
    }
    for (int i = 0; i < OutViewLv->topLevelItemCount(); ++i) {
        const auto [r, bit] = outputLamp(i + 1);
        setLamp(OutViewLv->topLevelItem(i), bit < 16 && (static_cast<uint16_t>(word(r)) >> bit & 1));
    }
}

// Shows the time and the recovery mode as polled. In simulation nothing is touched.
void frm_MainFacePlate::refreshScheduleOptions() {
    if (svc().comms->simActive) return;
    schedOptionValue = word(reg::PowerOutTime);
    schedOptionsLab->setText(QString::number(schedOptionValue));
    int lit = -1;
    switch (word(reg::PowerRecovery)) {
        // The words 0 and 1 both mean the Off button. A word that matches no case returns before
        // the loop, so the lamps keep their last state although the time has been updated.
        case 0: case 1: lit = 0; break;
        case 2: lit = 1; break;
        case 4: lit = 2; break;
        case 8: lit = 3; break;
        case 16: lit = 4; break;
        default: return;
    }
    for (int i = 0; i < 5; ++i) recoveryBtn[i]->setLit(i == lit);
}

// Sends the chosen mode as one register write. The lamp isn't lit here: it changes when
// refreshScheduleOptions sees the new word from the device.
void frm_MainFacePlate::pressRecovery(int16_t mode) {
    // Turns the mode back into a button index, as each mode is a single bit. Mode 4 stops at i =
    // 2, the CONTINUE button; mode 16 matches none of the first four and ends at 4.
    int i = 0;
    while (i < 4 && (1 << i) != mode) ++i;
    const QString action = recoveryBtn[i]->property("audit").toString();
    if (!writable(false) || !svc().security->validateUser(26, deviceName(), action)) return;
    svc().comms->writeRegister[0] = reg::PowerRecovery;
    svc().comms->writeValue[0] = mode;
    sendQueue(1, false, action);
}

// Writes a committed power-out time. Every path hides the editor, whether the value was sent or
// not.
void frm_MainFacePlate::onPowerOutEntered(double v) {
    const QString action = QStringLiteral("SP change to Schedule power out time from ") + plain(svc().comms->previousSP) +
                           QStringLiteral(" to ") + plain(v);
    // The conversion is tested first, so nobody is asked to authorise a value that doesn't fit the
    // register.
    const auto raw = rawWord(v, 1);
    if (!raw || !writable(false) || !svc().security->validateUser(26, deviceName(), action)) {
        schedOptionX1->hide();
        return;
    }
    svc().comms->writeRegister[0] = reg::PowerOutTime;
    svc().comms->writeValue[0] = *raw;
    sendQueue(1, false, action);
    schedOptionX1->hide();
}

// ---- alarm settings ----

void frm_MainFacePlate::applyAlarmModeVisibility() {
    const auto type = static_cast<ControllerType>(svc().ctrlData->controllerType[f_formnumber]);
    // Only the two middle mode boxes depend on the type: AstrelVx shows them, QuillonSM hides
    // them, and other types leave them as they are. Hidden boxes are still filled by a read and
    // included in a save.
    if (type == ControllerType::AstrelVx || type == ControllerType::QuillonSM)
        for (int i : {1, 2}) almModeCombo[i]->setVisible(type == ControllerType::AstrelVx);
}

// Starts reading the alarm settings; the answer arrives in onAlarmReadDone or onAlarmReadFailed.
// False means no read is under way: in simulation none is wanted, otherwise a retry has been
// noted.
bool frm_MainFacePlate::startAlarmBlockRead(int16_t d) {
    if (svc().comms->simActive) return false;
    // Cleared before the read is tried, so saveAlarmSettings refuses until a fresh block for the
    // shown device has arrived.
    m_alarmBlockDevice = -1;
    if (m_link->startRead(d, reg::AlarmSelector, 13, AstrelLink::Purpose::AlarmRead)) return true;
    alarmRereadPending = true;  // the control is busy or held: read at the next free tick
    return false;
}

// The link also reports reads made for other purposes, so those are dropped first. The device is
// recorded only after unpacking, and from then on a save is allowed.
void frm_MainFacePlate::onAlarmReadDone(AstrelLink::Purpose p, int16_t device, const QVector<int16_t>& words) {
    if (p != AstrelLink::Purpose::AlarmRead) return;
    if (device != f_formnumber) {  // a reply for the device shown before: read this one's
        alarmRereadPending = true;
        return;
    }
    unpackAlarmBlock(words);
    m_alarmBlockDevice = device;
}

// m_alarmBlockDevice is still -1 from the start of the read, so the old settings on screen can't
// be saved. No retry is requested here.
void frm_MainFacePlate::onAlarmReadFailed(AstrelLink::Purpose p, int16_t) {
    if (p != AstrelLink::Purpose::AlarmRead) return;
    msg(QStringLiteral("Error during alarm settings read! Check cable from PC to controller."), msg::Critical | msg::OKOnly);
}

namespace {
// Shared by the user check and the failed-write records, so entries for the same action carry the
// same text.
const QString kSaveAlarms = QStringLiteral("Save Alarm Settings");
}

void frm_MainFacePlate::onAlarmWriteDone(AstrelLink::Purpose p, int16_t) {
    if (p != AstrelLink::Purpose::AlarmWrite) return;
    msg(QStringLiteral("Alarm settings have been saved."), msg::Information | msg::OKOnly, QStringLiteral("Alarm Settings"));
}

void frm_MainFacePlate::onAlarmWriteFailed(AstrelLink::Purpose p, int16_t d, qint16 code) {
    if (p != AstrelLink::Purpose::AlarmWrite) return;
    // The device number is checked before it is used as an index; the user gets the message in
    // either case.
    if (d >= 0 && d < kDevices) svc().security->auditFailedWrite(svc().ctrlData->deviceNames[d], kSaveAlarms, commsCls::writeFailureReason(code));
    msg(QStringLiteral("Error during alarm settings write! Check cable from PC to controller."), msg::Critical | msg::OKOnly);
}

// Spreads a block read from the device over the controls. The decoding is done by the free
// function of the same name, which needs the astrel:: prefix because the member would hide it.
void frm_MainFacePlate::unpackAlarmBlock(const QVector<int16_t>& words) {
    // Passes the highest output index the list can show. An empty list would give -1, so 0 is the
    // lower bound.
    const AlarmReadView v = astrel::unpackAlarmBlock(words, std::max(0, almOutCombo->count() - 1));
    m_fillingAlarm = true;  // a read only shows: it writes nothing back and asks nothing
    almSpValue[5] = v.alarmNumber;
    almSpDisplay[5]->setText(QString::number(v.alarmNumber));
    // Alarm numbers start at 1 and the names at 0: alarm 1 takes name 0 and alarm 30 takes name
    // 29. Other numbers leave the message text unchanged.
    if (v.alarmNumber - 1 >= 0 && v.alarmNumber - 1 < 30)
        almMessTxt->setText(svc().ctrlData->alarmNames[f_formnumber][v.alarmNumber - 1]);
    // Input and type have to be set before showAlarmValues is called below, because it takes its
    // scaling from both.
    if (v.input >= 0 && v.input < almInputCombo->count()) almInputCombo->setCurrentIndex(v.input);
    almtypeCombo->setCurrentIndex(v.type);
    lowAlmHeadLab->setText(lowSpCaption(v.type));
    hiAlmHeadLab->setText(hiSpCaption(v.type));
    for (int i = 0; i < 4; ++i) almModeCombo[i]->setCurrentIndex(v.modes[i] ? 1 : 0);
    almOutCombo->setCurrentIndex(v.outputAssign);
    // The values just read stand until the polled image brings newer ones, so a save never
    // writes what another alarm or device showed before.
    showAlarmValues(words.mid(4, 5));
    // Runs to the shorter of the two, so neither a short list nor a short block is read past its
    // end.
    for (int k = 0; k < disableOutLv->topLevelItemCount() && k < static_cast<int>(v.defeat.size()); ++k)
        disableOutLv->topLevelItem(k)->setCheckState(0, v.defeat[static_cast<size_t>(k)] ? Qt::Checked : Qt::Unchecked);
    m_fillingAlarm = false;
}

// Each input carries its tag row as item data. -1 stands for no selection or an item without data,
// and callers have to expect it.
int frm_MainFacePlate::alarmInputRow() const {
    const QVariant d = almInputCombo->currentData();
    return d.isValid() ? d.toInt() : -1;
}

// Rows count on through all devices, so the device's first row is added before comparing. For
// device 0, row 44 is not a point and row 45 is.
bool frm_MainFacePlate::alarmInputIsPoint() const {
    const int row = alarmInputRow();
    return row >= 0 && row > f_formnumber * kTagsPerDevice + 44;
}

double frm_MainFacePlate::alarmSpMultiplier() const {
    const int t = almtypeCombo->currentIndex();
    if (t >= 0 && t < kAlarmTypes && alarmTypes()[t].hundredths) return 100;
    return cellNumber(tagcol::WriteMultiplier, alarmInputRow()).value_or(0);
}

void frm_MainFacePlate::refreshAlarmValues() {
    if (svc().comms->simActive) return;
    QVector<int16_t> w;
    // The order is binding: showAlarmValues expects register r at position r - 125.
    for (int r = 125; r <= 129; ++r) w << word(r);
    showAlarmValues(w);
}

// Shows registers 125 to 129, either from the polled image or from words 4 to 8 of a block read,
// which begins at 121. Without five words or a chosen input it changes nothing, since the scaling
// would be unknown.
void frm_MainFacePlate::showAlarmValues(const QVector<int16_t>& w) {
    if (w.size() < 5) return;
    const int row = alarmInputRow();
    if (row < 0) return;
    const int t = almtypeCombo->currentIndex();
    const bool hundredths = t >= 0 && t < kAlarmTypes && alarmTypes()[t].hundredths;
    // A missing scale factor counts as 1 when the number of decimals is worked out.
    const int dp = scalingCls::retAstrelDecPos(cellNumber(tagcol::ScaleFactor, row).value_or(1));
    // Listed in readout order, low, high and deadband, which is not register order: they come from
    // w[3], w[2] and w[4].
    const std::array<int, 3> regs = {128, 127, 129};
    for (int i = 0; i < 3; ++i) {
        const int16_t raw = w[regs[i] - 125];
        if (hundredths) {
            // A raw 1234 is kept as 12.34. The number in almSpValue is what the editor opens with
            // and what a save sends, while the label is only its text.
            almSpValue[i] = raw * 0.01;
            almSpDisplay[i]->setText(scalingCls::scaleHun(raw));
        } else {
            const QVariant text = scalingCls::formatVals(raw, row);
            // Text that isn't a number counts as 0.
            almSpValue[i] = thumbtab::number(text).value_or(0);
            almSpDisplay[i]->setText(QString::number(almSpValue[i], 'f', dp));
        }
    }
    // The on delay and the inhibit time are whole seconds and need no scaling, so registers 125
    // and 126 are taken as they are.
    almSpValue[3] = w[0];
    almSpValue[4] = w[1];
    almSpDisplay[3]->setText(QString::number(almSpValue[3]));
    almSpDisplay[4]->setText(QString::number(almSpValue[4]));
}

// Checks nothing itself: callers have to pass writable and validateUser first.
void frm_MainFacePlate::writeAlarmRegister(int r, int16_t raw, const QString& audited) {
    svc().comms->writeRegister[0] = static_cast<int16_t>(r);
    svc().comms->writeValue[0] = raw;
    sendQueue(1, false, audited);
}

// Changes only what is shown and writes nothing to the device. The captions change with it because
// the two setpoints are named after the type. t has to be a valid index into the type table.
void frm_MainFacePlate::setAlarmType(int t) {
    m_fillingAlarm = true;
    almtypeCombo->setCurrentIndex(t);
    m_fillingAlarm = false;
    lowAlmHeadLab->setText(lowSpCaption(t));
    hiAlmHeadLab->setText(hiSpCaption(t));
}

namespace {
QString typeAudit(int t) { return QStringLiteral("Alarm type set to ") + QString::fromLatin1(alarmTypes()[t].text); }
const QString kPointRefusal =
    QStringLiteral("Deviation and %Output alarm types can not be used with monitor only points!");
}  // namespace

// Choosing an input doesn't write the input; that waits for saveAlarmSettings. Only a type that
// can't go with a point is corrected here, to type 0, and that correction is sent at once if the
// user may do so.
void frm_MainFacePlate::onAlarmInputChosen(int) {
    if (m_fillingAlarm) return;
    const int t = almtypeCombo->currentIndex();
    // Types 4 to 9 are the ones refused for points; with any other type, or an ordinary input,
    // nothing has to change.
    if (!alarmInputIsPoint() || t < 4 || t > 9) return;
    setAlarmType(0);
    if (writable(false) && svc().security->validateUser(24, deviceName(), typeAudit(0))) writeAlarmRegister(reg::AlarmFirst + 1, 1, typeAudit(0));
    msg(kPointRefusal, msg::Information | msg::OKOnly, QStringLiteral("Alarm Type"));
}

// Sends a newly chosen type at once. With a point as input, type 7 is refused and becomes 0, and
// that 0 is what gets written; with an ordinary input 7 goes through.
void frm_MainFacePlate::onAlarmTypeChosen(int index) {
    if (m_fillingAlarm) return;
    int t = index;
    if (alarmInputIsPoint() && t >= 4 && t <= 9) {
        msg(kPointRefusal, msg::Information | msg::OKOnly, QStringLiteral("Alarm Type"));
        t = 0;
    }
    setAlarmType(t);
    // The register takes a coded word rather than the combo index, so alarmTypeWord translates it.
    if (writable(false) && svc().security->validateUser(24, deviceName(), typeAudit(t)))
        writeAlarmRegister(reg::AlarmFirst + 1, alarmTypeWord(t), typeAudit(t));
}

// Opens the shared editor over one readout, with decimals and limits that suit the value. The
// right is checked here and again, with an audit text, when the value is entered.
void frm_MainFacePlate::openAlarmEditor(int element) {
    if (element < 0 || element > 5) return;
    if (!svc().security->CheckUserLevel(24)) return;
    const int t = almtypeCombo->currentIndex();
    const int row = alarmInputRow();
    if (element <= 2) {
        // Follows the same choice as showAlarmValues, so a value is edited with the scaling it is
        // shown in.
        if (t >= 0 && t < kAlarmTypes && alarmTypes()[t].hundredths) {
            almSpX1->setDecimals(2);
            almSpX1->setRange(-100, 100);
        } else {
            almSpX1->setDecimals(scalingCls::retAstrelDecPos(cellNumber(tagcol::ScaleFactor, row).value_or(1)));
            // Without limits for the chosen input, the range of a signed 16-bit word applies.
            almSpX1->setRange(cellNumber(tagcol::LowLimit, row).value_or(-32768), cellNumber(tagcol::HighLimit, row).value_or(32767));
        }
    } else if (element <= 4) {
        almSpX1->setDecimals(0);
        almSpX1->setRange(-32760, 32760);
    } else {
        almSpX1->setDecimals(0);
        // The upper limit comes from the device's setup; raising it to at least 1 keeps the range
        // from turning upside down.
        almSpX1->setRange(1, std::max<int>(1, svc().ctrlData->devSetup[f_formnumber][5]));
    }
    // The commit signal brings only the number, so the target register is remembered here for
    // onAlarmValueEntered.
    m_alarmEditorReg = kAlarmDisplayReg[element];
    ClickLabel* d = almSpDisplay[element];
    almSpX1->setGeometry(QRect(d->mapTo(almSpX1->parentWidget(), QPoint(0, 0)), d->size()));
    almSpX1->open(almSpValue[element]);
}

// Turns the entered value into a register word, checks the user and sends it. The register
// remembered by openAlarmEditor decides the name in the audit text and the scaling.
void frm_MainFacePlate::onAlarmValueEntered(double v) {
    const int r = m_alarmEditorReg;
    QString name;
    std::optional<int16_t> raw;
    switch (r) {
        // Setpoints and deadband go through the multiplier of the type or input, the two times
        // through a factor of 1.
        case 127: name = QStringLiteral("Hi Alarm SP"); raw = rawWord(v, alarmSpMultiplier()); break;
        case 128: name = QStringLiteral("Low Alarm SP"); raw = rawWord(v, alarmSpMultiplier()); break;
        case 129: name = QStringLiteral("Alarm Deadband"); raw = rawWord(v, alarmSpMultiplier()); break;
        case 125: name = QStringLiteral("Alarm On Delay"); raw = rawWord(v, 1); break;
        case 126: name = QStringLiteral("Alarm Inhibit Secs"); raw = rawWord(v, 1); break;
        // The user counts alarms from 1 and the device from 0, so an entry of 5 is sent as 4. The
        // audit text below still quotes the 5.
        case 121: name = QStringLiteral("Alarm# To Configure"); raw = rawWord(v - 1, 1); break;
        default: almSpX1->hide(); return;
    }
    almSpX1->hide();
    if (!raw) {
        msg(SetpointWriteRule::refusalText(SetpointWriteRule::Refusal::OutOfRange), msg::Exclamation | msg::OKOnly);
        return;
    }
    const QString action = QStringLiteral("SP change to ") + name + QStringLiteral(" from ") + plain(svc().comms->previousSP) +
                           QStringLiteral(" to ") + plain(v);
    if (!writable(false) || !svc().security->validateUser(24, deviceName(), action)) return;
    writeAlarmRegister(r, *raw, action);
    if (r == reg::AlarmSelector) {
        alarmRereadPending = true;
        m_alarmBlockDevice = -1;  // the controls hold the alarm selected before until the read
    }
}

// Sends all alarm settings as one block. A true from startWrite only means that the write has
// begun; its result is reported by onAlarmWriteDone or onAlarmWriteFailed.
void frm_MainFacePlate::saveAlarmSettings() {
    if (!svc().security->validateUser(24, deviceName(), kSaveAlarms)) return;
    // Each refusal after the audit says in the trail that nothing reached the device.
    const auto notSent = [&](const QString& why) { svc().security->auditFailedWrite(deviceName(), kSaveAlarms, QStringLiteral("Not sent: ") + why); };
    if (m_alarmBlockDevice != f_formnumber) {  // never save what was not read from this device
        notSent(QStringLiteral("the alarm settings of this device had not been read."));
        msg(QStringLiteral("The alarm settings of this device have not been read.\r\nNothing was saved."),
            msg::Information | msg::OKOnly, QStringLiteral("Alarm Settings"));
        return;
    }
    AlarmControls c;
    c.input = almInputCombo->currentIndex();
    c.type = almtypeCombo->currentIndex();
    for (int i = 0; i < 4; ++i) c.modes[i] = almModeCombo[i]->currentIndex() == 1;
    // The numbers come from almSpValue and not from the label texts, so rounding for display
    // doesn't reach the device. Mind the indexes: 1 is the high setpoint and 0 the low one.
    c.onDelay = almSpValue[3];
    c.inhibit = almSpValue[4];
    c.hiSp = almSpValue[1];
    c.lowSp = almSpValue[0];
    c.deadband = almSpValue[2];
    c.outputAssign = almOutCombo->currentIndex();
    // One flag per list item, in the order in which unpackAlarmBlock ticked them.
    for (int k = 0; k < disableOutLv->topLevelItemCount(); ++k)
        c.defeat.push_back(disableOutLv->topLevelItem(k)->checkState(0) == Qt::Checked);
    // Gives nothing if a value can't be held: with a multiplier of 100, a setpoint of 400 would
    // need 40000, above the 32767 of a signed 16-bit word.
    const auto words = packAlarmBlock(c, alarmSpMultiplier());
    if (!words) {
        notSent(QStringLiteral("a value is out of the range the device can hold."));
        msg(SetpointWriteRule::refusalText(SetpointWriteRule::Refusal::OutOfRange), msg::Exclamation | msg::OKOnly);
        return;
    }
    if (!m_link->startWrite(f_formnumber, reg::AlarmFirst, QVector<int16_t>(words->begin(), words->end()),
                            AstrelLink::Purpose::AlarmWrite)) {
        notSent(QStringLiteral("the device link was busy."));
        msg(QStringLiteral("The alarm settings could not be sent: the device link is busy.\r\nPlease try again."),
            msg::Information | msg::OKOnly, QStringLiteral("Alarm Settings"));
    }
}
