// The Detail tab of the Astrel Detail View: faceplate, points grid, loop commands and events.
#include "astrel/AstrelRegisterMap.h"
#include "astrel/LampButton.h"
#include "astrel/frm_MainFacePlate.h"
#include "comms/bitFuncCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Failure.h"
#include "core/NameLimits.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "logging/frmDeviceLogSetup.h"
#include "logging/loggingCls.h"
#include "platform/widgets/GridCorner.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/NameWidth.h"
#include "platform/widgets/UserCheck.h"
#include "security/securityCls.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/SetpointEntry.h"
#include "thumbnails/SetpointWriteRule.h"
#include "thumbnails/frmNotes.h"
#include "thumbnails/thumbTables.h"
#include "security/RightWindows.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr double kBlank = 1000000;  // what five digits cannot show

ClickLabel* led(const QString& colour, const QString& tip) {
    auto* l = new ClickLabel;
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumSize(110, 34);
    l->setStyleSheet(QStringLiteral("QLabel{background:black;color:%1;font:bold 20px monospace;padding-right:4px}").arg(colour));
    l->setToolTip(tip);
    return l;
}

// A row without a scale factor cell counts as having no decimals.
int decimalsOf(int row) {
    const QVariant* factor = svc().comms->tagAt(tagcol::ScaleFactor, row);
    return factor ? scalingCls::retAstrelDecPos(factor->toDouble()) : 0;
}
}  // namespace

// Builds the widgets first and connects them at the end. Data reaches them later: selectFacePoint
// chooses the tag rows and registers, refreshDetail reads the live values, and the click handlers
// use the same members for their writes.
QWidget* frm_MainFacePlate::buildDetailTab() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    overViewPan = new QGroupBox;
    overViewPan->setFocusPolicy(Qt::StrongFocus);
    auto* f = new QGridLayout(overViewPan);
    chnLab = new QLabel(QStringLiteral("TagName"));
    chnLab->setTextFormat(Qt::PlainText);
    chnLab->setAlignment(Qt::AlignCenter);
    f->addWidget(chnLab, 0, 0, 1, 3);
    pvLed = led(QStringLiteral("red"), QString());
    spLed = led(QStringLiteral("lime"), QStringLiteral("Loop SP"));
    outLed = led(QStringLiteral("yellow"), QStringLiteral("Loop % Out"));
    f->addWidget(new QLabel(QStringLiteral("PV")), 1, 0);
    f->addWidget(pvLed, 1, 1);
    f->addWidget(new QLabel(QStringLiteral("SP")), 2, 0);
    f->addWidget(spLed, 2, 1);
    f->addWidget(new QLabel(QStringLiteral("%")), 3, 0);
    f->addWidget(outLed, 3, 1);
    amBtn = new QPushButton(QStringLiteral("Auto/Manual"));
    atuneBtn = new QPushButton(QStringLiteral("Auto Tune"));
    logBtn = new QPushButton(QStringLiteral("Data Logging"));
    genNotesBtn = new QPushButton(QStringLiteral("General Notes"));
    ServiceNotesBtn = new QPushButton(QStringLiteral("Service Notes"));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {amBtn, atuneBtn, logBtn, genNotesBtn, ServiceNotesBtn}) buttons->addWidget(b);
    f->addLayout(buttons, 1, 2, 3, 1);
    // Both entries are children of the same panel as the displays but belong to no layout. They
    // stay hidden until a click on a display gives them that display's geometry, which fits
    // because both share one parent.
    spSet = new SetpointEntry(overViewPan);
    outSet = new SetpointEntry(overViewPan);
    spSet->setRange(-32767, 32767);
    outSet->setRange(-100, 100);
    spSet->hide();
    outSet->hide();
    g->addWidget(overViewPan, 0, 0);

    pointsGrid = new QTableWidget(0, 2);
    pointsGrid->setToolTip(QStringLiteral("Select Channel For View"));
    pointsGrid->setHorizontalHeaderLabels({QStringLiteral("Value"), QString()});
    // The hidden column holds the tagDatabase row of the point as text. selectFacePoint and
    // refreshPointsGrid read it, so a grid row need not match a tag row by position.
    pointsGrid->setColumnHidden(1, true);
    pointsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pointsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    pointsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    pointsGrid->verticalHeader()->setDefaultSectionSize(18);
    // Any tag name shows whole as a row head, whatever its letters, beside its value.
    QHeaderView* rowHeads = pointsGrid->verticalHeader();
    const int margin = 2 * rowHeads->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rowHeads);
    const int heads = std::max(130, namewidth::px(rowHeads->fontMetrics(), namelimits::kTag) + margin + 4);
    rowHeads->setFixedWidth(heads);
    gridcorner::setText(pointsGrid, QStringLiteral("Tagname"));
    pointsGrid->setColumnWidth(0, 70);
    // The sum of row heads, value column, vertical scroll bar and frame with 2 pixels to spare, so
    // the value column is not cut off when the scroll bar appears.
    pointsGrid->setMinimumWidth(heads + 70 + pointsGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * pointsGrid->frameWidth() + 2);
    g->addWidget(pointsGrid, 0, 1, 2, 1);

    auto* ev = new QVBoxLayout;
    eventView = new QTreeWidget;
    eventView->setRootIsDecorated(false);
    evUpdateBtn = new QPushButton(QStringLiteral("Update"));
    evUpdateBtn->setToolTip(QStringLiteral("Press To Update Device Events"));
    ev->addWidget(eventView);
    ev->addWidget(evUpdateBtn);
    g->addLayout(ev, 1, 0);

    auto* right = new QVBoxLayout;
    schedPan = new QGroupBox(QStringLiteral("Schedule Control"));
    auto* sp = new QHBoxLayout(schedPan);
    profRunBtn = new LampButton(QStringLiteral("RUN"));
    profStopBtn = new LampButton(QStringLiteral("STOP"));
    profHoldBtn = new LampButton(QStringLiteral("HOLD"));
    profRunBtn->setToolTip(QStringLiteral("Run Schedule"));
    profStopBtn->setToolTip(QStringLiteral("Stop Schedule"));
    profHoldBtn->setToolTip(QStringLiteral("Hold Schedule"));
    PrevStageBtn = new QToolButton;
    NextStageBtn = new QToolButton;
    PrevStageBtn->setArrowType(Qt::LeftArrow);
    NextStageBtn->setArrowType(Qt::RightArrow);
    PrevStageBtn->setToolTip(QStringLiteral("Advance Previous Stage"));
    NextStageBtn->setToolTip(QStringLiteral("Advance Next Stage"));
    PrevStageBtn->hide();
    NextStageBtn->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{profRunBtn, profStopBtn, profHoldBtn, PrevStageBtn, NextStageBtn})
        sp->addWidget(w);
    right->addWidget(schedPan);
    schedInfoPan = new QGroupBox(QStringLiteral("Schedule Status:"));
    auto* si = new QVBoxLayout(schedInfoPan);
    stageInfoLab = new QLabel;
    SchedInfoLab = new QLabel;
    optionInfoLab = new QLabel(QStringLiteral("Events Active: "));
    for (QLabel* l : {stageInfoLab, SchedInfoLab, optionInfoLab}) {
        l->setTextFormat(Qt::PlainText);
        si->addWidget(l);
    }
    right->addWidget(schedInfoPan);
    right->addStretch();
    g->addLayout(right, 0, 2, 2, 1);

    connect(pointsGrid, &QTableWidget::cellClicked, this, [this](int row, int) { selectFacePoint(row); });
    connect(spLed, &ClickLabel::clicked, this, &frm_MainFacePlate::onSpDisplayClicked);
    connect(outLed, &ClickLabel::clicked, this, &frm_MainFacePlate::onOutDisplayClicked);
    // The value before the edit goes to previousSP, where onSpEntered and onOutEntered pick it up
    // for the audit text. One field serves both entries.
    for (SetpointEntry* e : {spSet, outSet})
        connect(e, &SetpointEntry::beginEdit, this, [](double before) { svc().comms->previousSP = before; });
    connect(spSet, &SetpointEntry::commit, this, &frm_MainFacePlate::onSpEntered);
    connect(outSet, &SetpointEntry::commit, this, &frm_MainFacePlate::onOutEntered);
    connect(amBtn, &QPushButton::clicked, this, [this] { toggleLoopBit(false); });
    connect(atuneBtn, &QPushButton::clicked, this, [this] { toggleLoopBit(true); });
    connect(logBtn, &QPushButton::clicked, this, &frm_MainFacePlate::openLogSetup);
    connect(genNotesBtn, &QPushButton::clicked, this, [this] { openNotes(false); });
    connect(ServiceNotesBtn, &QPushButton::clicked, this, [this] { openNotes(true); });
    // The refresh sets the lamps on the same items: only the user's tick runs the rule.
    connect(UserCheck::install(eventView), &UserCheck::toggled, this,
            [this](const QPersistentModelIndex& at) { onEventItemChanged(eventView->topLevelItem(at.row())); });
    connect(evUpdateBtn, &QPushButton::clicked, this, &frm_MainFacePlate::updateEvents);
    connect(profRunBtn, &QPushButton::pressed, this, &frm_MainFacePlate::pressRun);
    connect(profRunBtn, &QPushButton::released, this, &frm_MainFacePlate::releaseRun);
    connect(profStopBtn, &QPushButton::pressed, this, &frm_MainFacePlate::pressStop);
    connect(profStopBtn, &QPushButton::released, this, &frm_MainFacePlate::releaseStop);
    connect(profHoldBtn, &QPushButton::pressed, this, &frm_MainFacePlate::pressHold);
    connect(profHoldBtn, &QPushButton::released, this, &frm_MainFacePlate::releaseHold);
    connect(PrevStageBtn, &QToolButton::pressed, this, [this] { pressStep(false); });
    connect(NextStageBtn, &QToolButton::pressed, this, [this] { pressStep(true); });
    return page;
}

// Shows a number and also keeps it unrounded in the label's value property, from which the click
// handlers open the entry. kBlank empties the text while the property still holds 1000000.
void frm_MainFacePlate::showNumber(ClickLabel* l, const QVariant& live, int decimals) {
    const auto v = thumbtab::number(live);
    if (!v) return;  // a value that is no number leaves the display as it was
    l->setProperty("value", *v);
    l->setText(*v == kBlank ? QString() : QString::number(*v, 'f', decimals));
}

// Sets up what the display and the writes need for one grid row: tag rows, decimals, registers and
// entry limits. f_pointKind 1 means a loop, 6 a point without set point and output or no
// selection.
void frm_MainFacePlate::selectFacePoint(int gridRow) {
    QTableWidgetItem* cell = gridRow >= 0 && gridRow < pointsGrid->rowCount() ? pointsGrid->item(gridRow, 1) : nullptr;
    if (!cell || cell->text().isEmpty()) {
        f_pointLoop = 0;
        f_pointKind = 6;
        return;
    }
    const int r = cell->text().toInt();
    const int d = f_formnumber;
    // A device's tag rows start with the loops, three rows each for PV, SP and output. Offset 7
    // gives L = 2, and p is the PV row at offset 6, so a click on any of the three rows selects
    // the whole loop.
    const int L = (r - d * kTagsPerDevice) / 3;
    const int p = d * kTagsPerDevice + 3 * L;
    const commsCls& c = *svc().comms;
    // Offsets from 45 on lie past the 15 loops. Such a point shows its own row as PV, and loop 99
    // tells refreshDetail to turn off the green of both buttons.
    if (L >= 15) {
        f_pointKind = 6;
        f_pointLoop = 99;
        m_pvRow = r;
        m_pvDecimals = decimalsOf(r);
        chnLab->setText(c.tag(tagcol::TagName, r).toString());
        return;
    }
    f_pointLoop = L;
    f_pointKind = 1;
    m_pvRow = p;
    m_pvDecimals = decimalsOf(p);
    m_spRow = p + 1;
    // The set point uses the decimals of its PV, both for display and for scaling the written word
    // in onSpEntered.
    m_spDecimals = m_pvDecimals;
    m_outRow = p + 2;
    // L counts from 0, the register functions take loop numbers from 1. These two members are the
    // targets of onSpEntered and onOutEntered.
    m_spRegister = static_cast<int16_t>(astrel::spRegister(L + 1));
    m_outRegister = static_cast<int16_t>(astrel::outRegister(L + 1));
    spSet->setDecimals(m_spDecimals);
    // A limit that is no number falls back to -32767 or 32767, the widest symmetric range of a
    // signed 16-bit value.
    const auto lo = thumbtab::number(c.tag(tagcol::LowLimit, p + 1)), hi = thumbtab::number(c.tag(tagcol::HighLimit, p + 1));
    spSet->setRange(lo.value_or(-32767), hi.value_or(32767));
    outSet->setDecimals(2);
    chnLab->setText(c.tag(tagcol::TagName, p).toString());
}

void frm_MainFacePlate::refreshPointsGrid() {
    if (pointsGrid->rowCount() == 0) return;
    // Repainting is off during the loop, so the grid is drawn once with all new values.
    pointsGrid->setUpdatesEnabled(false);
    for (int i = 0; i < pointsGrid->rowCount(); ++i) {
        QTableWidgetItem* rowCell = pointsGrid->item(i, 1);
        bool ok = false;
        const int r = rowCell ? rowCell->text().toInt(&ok) : -1;
        // A row whose hidden cell is missing or no number has no tag to read and keeps its text.
        if (!ok) continue;
        if (const QVariant* live = svc().comms->tagAt(tagcol::LiveValue, r)) pointsGrid->item(i, 0)->setText(thumbtab::plainValue(*live));
    }
    pointsGrid->setUpdatesEnabled(true);
}

void frm_MainFacePlate::refreshDetail() {
    // A negative row means that none has been chosen yet, and the display is left alone.
    if (m_pvRow >= 0) showNumber(pvLed, svc().comms->tag(tagcol::LiveValue, m_pvRow), m_pvDecimals);
    if (f_pointKind == 1 && m_spRow >= 0) {
        showNumber(spLed, svc().comms->tag(tagcol::LiveValue, m_spRow), m_spDecimals);
        showNumber(outLed, svc().comms->tag(tagcol::LiveValue, m_outRow), 2);
    } else {
        // Without a loop selected there is no set point or output to show, so both displays are
        // blanked.
        showNumber(spLed, kBlank, 0);
        showNumber(outLed, kBlank, 0);
    }
    refreshEventStates();
    refreshPointsGrid();
    // 99 is no bit number, so for a monitor point the words are not examined and both buttons lose
    // their green.
    const bool loop = f_pointLoop != 99;
    setButtonGreen(amBtn, loop && bitFuncCls::ExamineBitInt(word(astrel::reg::ManualBits), int16_t(f_pointLoop)));
    setButtonGreen(atuneBtn, loop && bitFuncCls::ExamineBitInt(word(astrel::reg::AutoTuneBits), int16_t(f_pointLoop)));
    f_loadedSchedName = astrel::recordField(svc().bitFunc->getSchedName(f_formnumber));
    // The name of the active event changes on every fifth call: the count goes 1, 2, 3, 4 without
    // effect, and at 5 the label is set and the count returns to 0.
    if (++m_tickCount > 4) {
        optionInfoLab->setText(QStringLiteral("Events Active: ") + nextActiveEventName());
        m_tickCount = 0;
    }
    StatusBar1->showMessage(word(astrel::reg::RemoteStatus) != 0 ? QStringLiteral("Device Overview")
                                                                  : QStringLiteral("Device Is In Offline Mode."));
}

// This check and the two after it return true when the action is refused, after telling the user
// why. Callers therefore leave on true.
bool frm_MainFacePlate::checkLoopsEnabled() {
    const auto r = astrel::loopsGuard(svc().ctrlData->devSetup[f_formnumber][0]);
    if (r) msg(r->text, msg::Information | msg::OKOnly, r->title);
    return r.has_value();
}

bool frm_MainFacePlate::checkProfileRunMode() {
    const auto r = astrel::runModeGuard(deviceName(), word(astrel::reg::ProfileState));
    if (r) msg(r->text, msg::Information | msg::OKOnly, r->title);
    return r.has_value();
}

bool frm_MainFacePlate::checkLoopSpLocked() {
    // Unlike checkProfileRunMode, this guard also gets the selected loop and the word of loops in
    // the profile, so its answer can depend on the loop.
    const auto r = astrel::spLockGuard(f_pointLoop, word(astrel::reg::LoopsInProfile), word(astrel::reg::ProfileState));
    if (r) msg(r->text, msg::Information | msg::OKOnly, r->title);
    return r.has_value();
}

void frm_MainFacePlate::onSpDisplayClicked() {
    if (f_pointKind == 6) return;
    if (checkLoopsEnabled() || checkLoopSpLocked()) return;
    spSet->setGeometry(spLed->geometry());
    spSet->open(spLed->property("value").toDouble());
}

void frm_MainFacePlate::onOutDisplayClicked() {
    if (f_pointKind == 6) return;
    if (!bitFuncCls::ExamineBitInt(word(astrel::reg::ManualBits), int16_t(f_pointLoop))) {
        msg(QStringLiteral("Manual mode must be enabled to\r\naccess loop output control."), msg::Information | msg::OKOnly,
            QStringLiteral("Auto/Manual"));
        return;
    }
    if (checkLoopsEnabled() || checkProfileRunMode()) return;
    outSet->setGeometry(outLed->geometry());
    outSet->open(outLed->property("value").toDouble());
}

// Takes the committed value through scaling, the write permission, the user check with its audit
// text, and then the queue. Each step may stop it, and the shared write arrays are filled only
// after the last check, so a refused entry leaves them untouched.
void frm_MainFacePlate::onSpEntered(double v) {
    spSet->hide();
    const QString name = svc().comms->tag(tagcol::TagName, m_pvRow).toString();
    const auto raw = astrel::rawWord(v, astrel::decimalsMultiplier(m_spDecimals));
    if (!raw) {  // never wrapped into another value
        msg(SetpointWriteRule::refusalText(SetpointWriteRule::Refusal::OutOfRange), msg::Exclamation | msg::OKOnly);
        return;
    }
    if (!writable(false)) return;
    const QString audit = SetpointWriteRule::auditText(name, svc().comms->previousSP, v);
    if (!svc().security->validateUser(9, deviceName(), audit)) return;
    // Slot 0 of the shared arrays holds the single register and value; the first argument of
    // sendQueue is the number of slots filled.
    svc().comms->writeRegister[0] = m_spRegister;
    svc().comms->writeValue[0] = *raw;
    sendQueue(1, false, audit);
}

// Follows the same path as onSpEntered, with a fixed factor of 100 for the two decimals of the
// output: 45.25 is written as 4525.
void frm_MainFacePlate::onOutEntered(double v) {
    outSet->hide();
    const QString name = svc().comms->tag(tagcol::TagName, m_pvRow).toString();
    const auto raw = astrel::rawWord(v, 100);
    if (!raw) return;  // the entry's range keeps it within -10000..10000
    const QString audit = QStringLiteral("%Out change to ") + name + QStringLiteral(" from ") +
                          thumbtab::plainNumber(svc().comms->previousSP) + QStringLiteral(" to ") + thumbtab::plainNumber(v);
    if (!writable(false) || !svc().security->validateUser(9, deviceName(), audit)) return;
    svc().comms->writeRegister[0] = m_outRegister;
    svc().comms->writeValue[0] = *raw;
    sendQueue(1, false, audit);
}

// Flips the selected loop's bit in the manual or auto tune word. The guards, the on/off control
// test, the user's right and a question come first, and the new word is computed last.
void frm_MainFacePlate::toggleLoopBit(bool autoTune) {
    const int reg = autoTune ? astrel::reg::AutoTuneBits : astrel::reg::ManualBits;
    const int16_t right = autoTune ? 87 : 88;
    const QString action = autoTune ? QStringLiteral("Enable/Disable Auto/Tune.") : QStringLiteral("Enable/Disable Auto Manual.");
    const QString title = autoTune ? QStringLiteral("Auto Tune") : QStringLiteral("Auto/Manual");
    overViewPan->setFocus();
    if (f_pointKind == 6) return;
    if (checkLoopsEnabled() || checkProfileRunMode()) return;
    if (bitFuncCls::ExamineBitInt(word(astrel::reg::OnOffBits), int16_t(f_pointLoop))) {
        msg(autoTune ? QStringLiteral("Loop is programmed for on/off control, Auto Tune is not available.")
                     : QStringLiteral("Loop is programmed for on/off control, Auto/Manual is not available."),
            msg::Information | msg::OKOnly, title);
        return;
    }
    if (!writable(false) || !svc().security->validateUser(right, deviceName(), action)) return;
    // Read here to word the question: a set bit means the click cancels the mode, a clear one that
    // it starts it.
    const bool set = bitFuncCls::ExamineBitInt(word(reg), int16_t(f_pointLoop));
    const QString q = set ? (autoTune ? QStringLiteral("Cancel Auto Tune for ") : QStringLiteral("Cancel Manual Operation for "))
                          : (autoTune ? QStringLiteral("Inititate Auto Tune for ") : QStringLiteral("Inititate Manual Operation for "));
    const QString name = svc().comms->tag(tagcol::TagName, m_pvRow).toString();
    if (msg(q + QStringLiteral("\r\n") + name + QStringLiteral("?"), msg::YesNo, title) != msg::Yes) return;
    svc().comms->writeRegister[0] = static_cast<int16_t>(reg);
    // The word carries the bits of the other loops too. It is read again because values may have
    // changed while the question was open, and an older copy could write back outdated bits for
    // those loops.
    svc().comms->writeValue[0] = astrel::toggledBit(word(reg), f_pointLoop);  // the word as polled now
    sendQueue(1, false, action);
}

void frm_MainFacePlate::openLogSetup() {
    overViewPan->setFocus();
    if (!svc().security->CheckUserLevel(27)) return;
    if (!svc().comms->allDevicesScanned()) return;
    // The dialog's constructor gets just its owner; the device number is handed over through this
    // shared field, so it is set before the dialog is built.
    svc().logging->logSetupDevNum = f_formnumber;
    frmDeviceLogSetup dlg(dialogOwner());
    rightwindows::opened(&dlg, 27);
    dlg.setWindowTitle(QStringLiteral("Logging Setup for ") + deviceName());
    dlg.exec();
}

void frm_MainFacePlate::openNotes(bool service) {
    overViewPan->setFocus();
    if (!svc().security->CheckUserLevel(service ? 38 : 32)) return;
    // A KestovaError from building, loading or running the dialog ends in the message below, and
    // the detail view carries on.
    try {
        frmNotes notes(dialogOwner());
        rightwindows::opened(&notes, service ? 38 : 32);
        const QString kind = service ? QStringLiteral("Service") : QStringLiteral("General");
        // The name is made of kind and device number: the service notes of device 2 are in Service
        // Notes_2.nts. It has to be set before loadNoteFile, which takes no arguments.
        notes.noteFileName = kind + QStringLiteral(" Notes_") + QString::number(f_formnumber) + QStringLiteral(".nts");
        notes.setWindowTitle(kind + QStringLiteral(" Notes For Device ") + deviceName());
        notes.noteType = kind;
        notes.devNumber = f_formnumber;
        notes.loadNoteFile();
        notes.exec();
    } catch (const KestovaError& e) {
        msg::box(QStringLiteral("Error %1 = %2. Error opening %3 notes file!\r\nPlease contact factory with this error.")
                     .arg(e.failure().number)
                     .arg(e.failure().description, service ? QStringLiteral("service") : QStringLiteral("general")),
                 msg::Critical | msg::OKOnly);
    }
}

// Leaves the tick of an enabled event alone and takes it back for one that is not. The item's
// position in the list is its option index. A tick by itself writes nothing; updateEvents sends
// them.
void frm_MainFacePlate::onEventItemChanged(QTreeWidgetItem* item) {
    if (!item) return;
    if (svc().ctrlData->optionEnabled(f_formnumber, eventView->indexOfTopLevelItem(item))) return;
    item->setCheckState(0, Qt::Unchecked);
    msg(QStringLiteral("Event has not been enabled for\r\nsystem and can not be selected!"), msg::Information | msg::OKOnly,
        QStringLiteral("Device Events"));
}

// Sends the ticks of the whole list, not just the one last changed. They are packed into two
// words, and both registers go out in one queue of two. An empty list ends before anything is
// queued.
void frm_MainFacePlate::updateEvents() {
    if (const auto r = astrel::eventsGuard(svc().ctrlData->devSetup[f_formnumber][2])) {
        msg(r->text, msg::Information | msg::OKOnly, r->title);
        return;
    }
    if (checkLoopSpLocked()) return;
    const QString action = QStringLiteral("Updated system events");
    if (!writable(false) || !svc().security->validateUser(10, deviceName(), action)) return;
    if (eventView->topLevelItemCount() == 0) return;
    std::vector<bool> ticked;
    for (int i = 0; i < eventView->topLevelItemCount(); ++i)
        ticked.push_back(eventView->topLevelItem(i)->checkState(0) == Qt::Checked);
    const auto [low, high] = astrel::eventWords(ticked);
    svc().comms->writeRegister[0] = astrel::reg::EventsLow;
    svc().comms->writeValue[0] = low;
    svc().comms->writeRegister[1] = astrel::reg::EventsHigh;
    svc().comms->writeValue[1] = high;
    sendQueue(2, false, action);
}

void frm_MainFacePlate::refreshEventStates() {
    const int16_t w13 = word(astrel::reg::EventsLow), w14 = word(astrel::reg::EventsHigh);
    // List positions count from 0 and event numbers from 1, in step with the k - 1 used for the
    // names below.
    for (int i = 0; i < eventView->topLevelItemCount(); ++i) setLamp(eventView->topLevelItem(i), astrel::eventOn(i + 1, w13, w14));
}

QString frm_MainFacePlate::nextActiveEventName() {
    const int16_t w13 = word(astrel::reg::EventsLow), w14 = word(astrel::reg::EventsHigh);
    // The configured count is clamped to 0..32, the number of bits in two 16-bit words, so a bad
    // setup value cannot lead past them.
    const int n = std::clamp<int>(svc().ctrlData->devSetup[f_formnumber][2], 0, 32);
    QStringList active;
    for (int k = 1; k <= n; ++k)
        if (astrel::eventOn(k, w13, w14)) active << svc().ctrlData->optionNames[f_formnumber][k - 1];
    // m_eventCycle picks one name out of the active ones; refreshDetail asks for it on each fifth
    // pass, so the label shows one event at a time.
    return m_eventCycle.next(active);
}
