/*
 * Builds and drives the profiler window for the Quillon SV on top of frmProfiler. Values flow from
 * the raw register words and the shared tag table into the Detail tab through familyRefresh, while
 * familySetup reshapes that tab for the current device, f_curAdd. Setpoint and event changes go
 * the other way: the run status and device set-up are checked first, then the user's right, and
 * then one register is written through the shared comms object. Tag rows are counted from valPos,
 * and an event's row in the list is also its bit number in the event word.
 */
#include "profilers/frmSVseries.h"

#include "astrel/frmExportSched.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Failure.h"
#include "core/Services.h"
#include "core/StationShell.h"
#include "core/fileIoCls.h"
#include "logging/frmDeviceLogSetup.h"
#include "logging/loggingCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/UserCheck.h"
#include "profilers/ProfileDownload.h"
#include "profilers/RunControl.h"
#include "security/securityCls.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/SetpointEntry.h"
#include "thumbnails/SetpointWriteRule.h"
#include "thumbnails/frmNotes.h"
#include "security/RightWindows.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QIcon lamp(bool on) {
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(on ? QColor(0, 220, 0) : QColor(70, 70, 70));
    g.drawEllipse(1, 1, 12, 12);
    return QIcon(p);
}
// Plain text format keeps a tag value that happens to contain markup from being rendered as rich
// text. The red style is the default look, and buildDetailTab replaces it with white for the
// output displays.
QLabel* display(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextFormat(Qt::PlainText);
    l->setMinimumWidth(110);
    l->setStyleSheet(QStringLiteral("QLabel { background: black; color: #ff3030; font: bold 18pt monospace; padding: 2px; }"));
    return l;
}
}  // namespace

// The widgets are built in this constructor because a virtual call made during base construction
// would not reach the overrides of this class. The Detail tab must exist before anything leads to
// familySetup, which uses its widgets without null checks. The closing tabShown call sets the
// status line even if no tab change was signalled.
frmSVseries::frmSVseries(const ProfilerLink& link) : frmProfiler(ProfilerFamily::QuillonSV, link) {
    buildUi();
    profTab->addTab(buildDetailTab(), QStringLiteral("Detail"));
    connect(profTab, &QTabWidget::currentChanged, this, [this] { tabShown(); });
    loadDevices(2);
    tabShown();
}

void frmSVseries::buildHeaderEntries(QGridLayout& grid) {
    HoldBack1 = new QDoubleSpinBox;
    HoldBack1->setObjectName(QStringLiteral("HoldBack1"));
    HoldBack1->setDecimals(0);
    HoldBack1->setRange(1, 555);
    HoldBack2 = new QDoubleSpinBox;
    HoldBack2->setObjectName(QStringLiteral("HoldBack2"));
    HoldBack2->setDecimals(0);
    HoldBack2->setRange(0, 555);  // a new profile holds 0 for loop 2
    hb2Lab = new QLabel(QStringLiteral("HoldBack Loop 2:"));
    grid.addWidget(new QLabel(QStringLiteral("HoldBack Loop 1:")), 1, 0);
    grid.addWidget(HoldBack1, 1, 1);
    grid.addWidget(hb2Lab, 2, 0);
    grid.addWidget(HoldBack2, 2, 1);
    // The second argument is the index into profile.header, and it must agree with the indexes
    // that showHeader reads.
    headerEntry(HoldBack1, 0);
    headerEntry(HoldBack2, 1);
}

void frmSVseries::showHeader() {
    HoldBack1->setValue(profile.header[0]);
    HoldBack2->setValue(profile.header[1]);
}

QWidget* frmSVseries::buildDetailTab() {
    auto* tab = new QWidget;
    auto* v = new QVBoxLayout(tab);
    auto* over = new QGroupBox;
    over->setObjectName(QStringLiteral("overViewPan"));
    over->setStyleSheet(QStringLiteral("QGroupBox#overViewPan { background: black; }"));
    auto* og = new QGridLayout(over);
    logBtn = new QPushButton(QStringLiteral("Data Logging"));
    genNotesBtn = new QPushButton(QStringLiteral("General Notes"));
    ServiceNotesBtn = new QPushButton(QStringLiteral("Service Notes"));
    og->addWidget(logBtn, 0, 0);
    og->addWidget(genNotesBtn, 0, 1);
    og->addWidget(ServiceNotesBtn, 0, 3);
    connect(logBtn, &QPushButton::clicked, this, &frmSVseries::openLogging);
    connect(genNotesBtn, &QPushButton::clicked, this, [this] { openNotes(false); });
    connect(ServiceNotesBtn, &QPushButton::clicked, this, [this] { openNotes(true); });
    const char* markText[3] = {"PV", "SP", "%"};
    const char* markColour[3] = {"red", "#00d000", "white"};
    // Here l counts loops from 0, while openSetpoint, spRow and writeSetpoint count them from 1,
    // hence the l + 1 in the click handler. Loop l occupies grid row 1 + l, below the buttons.
    for (int l = 0; l < 2; ++l) {
        chnLab[l] = new QLabel;
        chnLab[l]->setTextFormat(Qt::PlainText);
        chnLab[l]->setStyleSheet(QStringLiteral("QLabel { background: black; color: cyan; font-weight: bold; }"));
        pvLed[l] = display(over, l ? QStringLiteral("pvLed1") : QStringLiteral("pvLed"));
        spLed[l] = new ClickLabel(over);
        spLed[l]->setObjectName(l ? QStringLiteral("spLed1") : QStringLiteral("spLed"));
        spLed[l]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        spLed[l]->setTextFormat(Qt::PlainText);
        spLed[l]->setToolTip(QStringLiteral("Loop SP"));
        spLed[l]->setStyleSheet(QStringLiteral("QLabel { background: black; color: #00e000; font: bold 18pt monospace; padding: 2px; }"));
        outLed[l] = display(over, l ? QStringLiteral("outLed1") : QStringLiteral("outLed"));
        outLed[l]->setToolTip(QStringLiteral("Loop % Out"));
        outLed[l]->setStyleSheet(QStringLiteral("QLabel { background: black; color: white; font: bold 18pt monospace; padding: 2px; }"));
        const int row = 1 + l;
        og->addWidget(chnLab[l], row, 0);
        QWidget* shown[3] = {pvLed[l], spLed[l], outLed[l]};
        for (int k = 0; k < 3; ++k) {
            auto* box = new QHBoxLayout;
            box->addWidget(shown[k]);
            marks[l][k] = new QLabel(QString::fromLatin1(markText[k]));
            marks[l][k]->setStyleSheet(QStringLiteral("QLabel { background: black; color: %1; font-weight: bold; }").arg(QLatin1String(markColour[k])));
            box->addWidget(marks[l][k]);
            og->addLayout(box, row, 1 + k);
        }
        connect(spLed[l], &ClickLabel::clicked, this, [this, l] { openSetpoint(l + 1); });
    }
    // The entry is a child of the panel but is not put in its grid, so openSetpoint can lay it
    // exactly over the setpoint label that was clicked.
    SPwrite = new SetpointEntry(over);
    SPwrite->setObjectName(QStringLiteral("SPwrite"));
    SPwrite->hide();
    // previousSP lives in the shared comms object and holds the old value that writeSetpoint puts
    // into the audit text.
    connect(SPwrite, &SetpointEntry::beginEdit, this, [](double before) { svc().comms->previousSP = before; });
    connect(SPwrite, &SetpointEntry::commit, this, &frmSVseries::writeSetpoint);
    v->addWidget(over);

    auto* lower = new QHBoxLayout;
    auto* ev = new QGroupBox;
    ev->setObjectName(QStringLiteral("EvPan"));
    auto* eh = new QHBoxLayout(ev);
    eventView = new QTreeWidget;
    eventView->setObjectName(QStringLiteral("eventView"));
    eventView->setRootIsDecorated(false);
    eventView->setHeaderLabels({QStringLiteral("SYSTEM EVENTS")});
    eventView->setColumnWidth(0, twips::toPx(3145));
    eh->addWidget(eventView, 1);
    evUpdateBtn = new QPushButton(QStringLiteral("Update"));
    evUpdateBtn->setToolTip(QStringLiteral("Press To Update Device Events"));
    eh->addWidget(evUpdateBtn, 0, Qt::AlignTop);
    connect(evUpdateBtn, &QPushButton::clicked, this, &frmSVseries::updateEvents);
    // Only the user's tick runs the rules: the refresh sets the lamps on the same items.
    connect(UserCheck::install(eventView), &UserCheck::toggled, this, [this](const QPersistentModelIndex& at) {
        QTreeWidgetItem* it = eventView->topLevelItem(at.row());
        if (!it) return;
        // The guard has already shown its message when it returns true, so the tick is simply
        // taken back. The list then shows no selection that updateEvents would refuse to send.
        if (checkLoopSpLocked()) {
            it->setCheckState(0, Qt::Unchecked);
            return;
        }
        // The row can serve as the option index because buildEventLists adds the rows in option
        // order without gaps. Sorting or filtering the list would break this and the bit mask in
        // updateEvents.
        if (!svc().ctrlData->optionEnabled(f_curAdd, at.row())) {
            it->setCheckState(0, Qt::Unchecked);
            msg(QStringLiteral("Event has not been enabled for\r\nsystem and can not be selected!"), msg::Information | msg::OKOnly,
                QStringLiteral("Device Events"));
        }
    });
    lower->addWidget(ev, 1);

    auto* sched = new QGroupBox;
    sched->setObjectName(QStringLiteral("schedPan"));
    auto* sg = new QGridLayout(sched);
    RunBtn = lampButton(QStringLiteral("Run Schedule"), QStringLiteral("RunBtn"));
    holdBtn = lampButton(QStringLiteral("Hold Schedule"), QStringLiteral("holdBtn"));
    stopBtn = lampButton(QStringLiteral("Stop Schedule"), QStringLiteral("stopBtn"));
    startStage = new QSpinBox;
    startStage->setObjectName(QStringLiteral("startStage"));
    // This range applies until the first user input, when eventFilter replaces the upper limit
    // with the one the controller reports.
    startStage->setRange(0, 63);
    // The limit holds however the entry is changed: typed, stepped or wheeled.
    startStage->installEventFilter(this);
    // A spin box holds an inner line edit that receives the mouse clicks made on the text, so the
    // filter has to watch that child as well.
    if (auto* typed = startStage->findChild<QLineEdit*>()) typed->installEventFilter(this);
    auto* lamps = new QHBoxLayout;
    for (QPushButton* b : {RunBtn, holdBtn, stopBtn}) lamps->addWidget(b);
    lamps->addWidget(new QLabel(QStringLiteral("Start stage:")));
    lamps->addWidget(startStage);
    lamps->addStretch();
    sg->addLayout(lamps, 0, 0, 1, 4);
    const char* heads[3] = {"Profile Name:", "Stage Data:", "Cycle Data:"};
    // Holds the addresses of the three member pointers, so the loop can create the labels and
    // store them in the fields that familyRefresh fills later.
    QLabel** values[3] = {&nameDataLab, &stageDataLab, &cycleDataLab};
    for (int i = 0; i < 3; ++i) {
        sg->addWidget(new QLabel(QString::fromLatin1(heads[i])), 1 + i, 0);
        *values[i] = new QLabel;
        (*values[i])->setTextFormat(Qt::PlainText);
        sg->addWidget(*values[i], 1 + i, 1, 1, 3);
    }
    // The start stage is read at the moment of the click. Hold and stop pass 0 because they have
    // no stage to choose.
    connect(RunBtn, &QPushButton::clicked, this, [this] { runCommand(int(runcontrol::Lamp::Run), startStage->value()); });
    connect(holdBtn, &QPushButton::clicked, this, [this] { runCommand(int(runcontrol::Lamp::Hold), 0); });
    connect(stopBtn, &QPushButton::clicked, this, [this] { runCommand(int(runcontrol::Lamp::Stop), 0); });
    lower->addWidget(sched, 1);
    v->addLayout(lower, 1);
    return tab;
}

// The event is not consumed here: it goes on to the base class, and the spin box then handles it
// under the new limit. If the controller reports 12 while the entry shows 20, setMaximum pulls the
// entry down to 12. A negative report counts as 0, which leaves stage 0 as the one choice.
bool frmSVseries::eventFilter(QObject* o, QEvent* e) {
    // Before the user changes the entry, its upper limit becomes what the controller reports.
    const bool entry = o == startStage || (startStage && o->parent() == startStage);
    const QEvent::Type t = e->type();
    if (entry && (t == QEvent::MouseButtonPress || t == QEvent::KeyPress || t == QEvent::FocusIn || t == QEvent::Wheel))
        startStage->setMaximum(std::max<int>(0, raw()[QuillonSVRegisterMap::RawStartStageMax]));
    return frmProfiler::eventFilter(o, e);
}

// Tabs are recognised by their caption and not by index, so renaming a tab means changing the text
// here, and for Detail in familyRefresh too.
void frmSVseries::tabShown() {
    const QString tab = profTab->tabText(profTab->currentIndex());
    if (tab == QLatin1String("Detail")) statusTxt->setText(QStringLiteral("Device Overview"));
    if (tab == QLatin1String("Profile Entry")) {
        pTotalSegs->setFocus();
        statusTxt->setText(QStringLiteral("Current Schedule is: ") + svc().fileIo->GetTheBase(f_curProfileName));
    }
    if (tab == QLatin1String("Profile Notes")) statusTxt->setText(QStringLiteral("Profile Notes"));
}

// Runs with f_curAdd already naming the device to show. The second holdback entry is hidden unless
// the device has exactly two loops.
void frmSVseries::familySetup(const DeviceProfileInfo& info) {
    const bool two = info.loopCount == 2;
    HoldBack2->setVisible(two);
    hb2Lab->setVisible(two);
    buildEventLists(f_curAdd);
    buildLoopOverview(f_curAdd);
}

void frmSVseries::buildEventLists(int16_t d) {
    const ctrlDataCls& c = *svc().ctrlData;
    // These are the event boxes of the stage editor. They share the option numbering of the system
    // event list, so box k carries the name of option k.
    for (int k = 0; k < ev1Chk.size(); ++k) {
        const bool on = c.optionEnabled(d, k);
        ev1Chk[k]->setVisible(on);
        if (on) ev1Chk[k]->setText(c.optionNames[d][k]);
    }
    eventView->clear();
    // The list takes the configured event count, capped at 32 rows. Rebuilding it drops the user's
    // ticks, so none carry over to another device. Rows from 16 up have no bit in the 16-bit event
    // word: updateEvents leaves them out and their lamps stay dark.
    for (int i = 0; i < c.devSetup[d][2] && i < 32; ++i) {
        auto* it = new QTreeWidgetItem(eventView, {c.optionNames[d][i]});
        it->setIcon(0, lamp(false));
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, Qt::Unchecked);
    }
}

// A device's tag rows start at valPos in the order process value, setpoint, output for loop 1,
// then the same for loop 2. With valPos 40 the setpoints are therefore rows 41 and 44. The loop
// argument is 1 or 2.
int frmSVseries::spRow(int loop) const { return svc().ctrlData->valPos[f_curAdd] + (loop == 2 ? 4 : 1); }

void frmSVseries::buildLoopOverview(int16_t d) {
    commsCls& t = *svc().comms;
    const int vp = svc().ctrlData->valPos[d];
    auto named = [&](int row) { return !t.tag(tagcol::TagName, row).toString().isEmpty(); };
    chnLab[0]->setText(t.tag(tagcol::TagName, vp).toString());
    const bool two = svc().ctrlData->devSetup[d][0] == 2;
    chnLab[1]->setText(two ? t.tag(tagcol::TagName, vp + 3).toString() : QString());
    // A loop 2 display needs both a two-loop device and a non-empty tag name, tested separately
    // for the three values. The channel caption follows the process value.
    const bool pv = two && named(vp + 3), sp = two && named(vp + 4), out = two && named(vp + 5);
    for (QWidget* w : {static_cast<QWidget*>(chnLab[1]), static_cast<QWidget*>(pvLed[1]), static_cast<QWidget*>(marks[1][0])}) w->setVisible(pv);
    spLed[1]->setVisible(sp);
    marks[1][1]->setVisible(sp);
    outLed[1]->setVisible(out);
    marks[1][2]->setVisible(out);
    // An entry left open would still carry the limits and decimals of the device shown before, so
    // it is closed on a change.
    SPwrite->hide();
}

// Bit 0 of the status word means running and bit 1 means held, the same bits that familyRefresh
// passes to the lamps. A held profile therefore locks changes too: a word of 2 gives 2 & 3 = 2,
// which is locked, while 4 gives 0, which is free.
bool frmSVseries::checkLoopSpLocked() {
    const QuillonSVRunStatus s{raw()[QuillonSVRegisterMap::RawStatus]};
    if ((s.word & 3) == 0) return false;
    msg(QStringLiteral("Loop SP/events can not be changed when profile\r\nis running!"), msg::Information | msg::OKOnly);
    return true;
}

// Slot 0 of devSetup is the loop count, which other methods compare with 2.
bool frmSVseries::checkLoopsEnabled() {
    if (svc().ctrlData->devSetup[f_curAdd][0] != 0) return false;
    msg(QStringLiteral("No loops are enabled for device!"), msg::Information | msg::OKOnly, QStringLiteral("Device Loops"));
    return true;
}

// Slot 2 of devSetup is the event count, the same number that limits the rows in buildEventLists.
bool frmSVseries::checkEventsEnabled() {
    if (svc().ctrlData->devSetup[f_curAdd][2] != 0) return false;
    msg(QStringLiteral("No events are enabled for device!"), msg::Information | msg::OKOnly, QStringLiteral("Device Events"));
    return true;
}

// Sends the complete set of ticked events, not just the changes: an unticked row goes out as 0.
// The ticks start cleared and do not follow the lamps, so the user has to tick the events that are
// already on and should stay on.
void frmSVseries::updateEvents() {
    if (checkEventsEnabled() || checkLoopSpLocked()) return;
    const QString action = QStringLiteral("Updated system events");
    // The right is checked after the guards, so a change that cannot be made does not ask for it,
    // and before the shared write buffers are touched.
    if (!svc().security->validateUser(10, deviceName(), action)) return;
    if (eventView->topLevelItemCount() == 0) return;
    // Ticks on rows 0, 2 and 5 give 1 + 4 + 32 = 37.
    qint32 mask = 0;
    for (int i = 0; i < eventView->topLevelItemCount() && i < 16; ++i)
        if (eventView->topLevelItem(i)->checkState(0) == Qt::Checked) mask |= 1 << i;
    commsCls& c = *svc().comms;
    c.writeRegister[0] = QuillonSVRegisterMap::SystemEvents;
    // The step through uint16_t keeps the bit pattern when row 15 is ticked: 32768 is stored as
    // -32768 in the signed register value.
    c.writeValue[0] = static_cast<int16_t>(static_cast<uint16_t>(mask & 0xFFFF));
    // f_curAdd counts devices from 0, while the write call is given the number one higher.
    c.writeToController(int16_t(f_curAdd + 1), 0, 1, {deviceName(), action});
}

// Takes loop 1 or 2 and prepares the shared entry for it. The device and loop checks come first,
// so the entry does not open where a write would be pointless.
void frmSVseries::openSetpoint(int loop) {
    if (checkLoopsEnabled() || checkLoopSpLocked()) return;
    commsCls& t = *svc().comms;
    const int r = spRow(loop);
    SPwrite->setGeometry(spLed[loop - 1]->geometry());
    const double f = t.tag(tagcol::ScaleFactor, r).toDouble();
    // The tag's scale factor decides the decimals: 0.1 gives 1, 0.01 gives 2 and 0.001 gives 3,
    // and any other factor gives whole numbers. This comes before setRange because a
    // QDoubleSpinBox rounds its limits to the decimals in force.
    SPwrite->setDecimals(f == 0.1 ? 1 : f == 0.01 ? 2 : f == 0.001 ? 3 : 0);
    SPwrite->setRange(t.tag(tagcol::LowLimit, r).toDouble(), t.tag(tagcol::HighLimit, r).toDouble());
    // This text is how writeSetpoint later learns which loop the entry belongs to, and it also
    // yields the register number, so the two methods must agree on it.
    SPwrite->tagText = loop == 2 ? QStringLiteral("41") : QStringLiteral("36");
    // The label's style names QLabel as its selector, so the selector is swapped to make the same
    // colours and font apply to the entry.
    SPwrite->setStyleSheet(spLed[loop - 1]->styleSheet().replace(QLatin1String("QLabel"), QLatin1String("QDoubleSpinBox")));
    const double value = t.tag(tagcol::LiveValue, r).toDouble();
    svc().comms->previousSP = value;  // the audit names the value shown when the entry opened
    SPwrite->open(value);
}

void frmSVseries::writeSetpoint(double value) {
    const int loop = SPwrite->tagText == QLatin1String("41") ? 2 : 1;
    const int r = spRow(loop);
    commsCls& c = *svc().comms;
    // Built before previousSP is overwritten below, otherwise old and new value would read the
    // same.
    const QString action = SetpointWriteRule::auditText(c.tag(tagcol::TagName, r).toString(), c.previousSP, value);
    // A value the register cannot hold is never sent, so it is not audited either.
    static const int multiplier[4] = {1, 10, 100, 1000};
    int16_t word = 0;
    // The register holds a whole number, so the decimals are scaled away: 72.5 with one decimal is
    // passed on as 725. The clamp keeps the index inside the four-entry table.
    if (!registerWord(value * multiplier[std::clamp(SPwrite->decimals(), 0, 3)], &word)) {
        SPwrite->hide();
        return;
    }
    if (!svc().security->validateUser(9, deviceName(), action)) {
        SPwrite->hide();
        return;
    }
    // The register is one above the number in the text: "36" writes register 37 and "41" writes
    // register 42.
    c.writeRegister[0] = int16_t(SPwrite->tagText.toInt() + 1);
    c.writeValue[0] = word;
    c.writeToController(int16_t(f_curAdd + 1), 0, 1, {deviceName(), action});
    // The value just sent becomes the old value for the next audit text.
    c.previousSP = value;
    SPwrite->hide();
}

void frmSVseries::openNotes(bool service) {
    profTab->setFocus();
    try {
        frmNotes::openFor(f_curAdd, service ? frmNotes::Kind::Service : frmNotes::Kind::General);
    } catch (const KestovaError& e) {
        // Description and note kind are filled in by a single arg call, so a percent sign with a
        // digit inside the description is not taken for a place marker.
        msg(QStringLiteral("Error %1 = %2. Error opening %3 notes file!\r\nPlease contact factory with this error.")
                .arg(e.failure().number)
                .arg(e.failure().description, service ? QStringLiteral("service") : QStringLiteral("general")),
            msg::Critical | msg::OKOnly);
    }
}

// The right is checked first, then whether the devices have been scanned. The device number is
// handed over through the shared logging object and is set before the dialog is constructed, so
// keep that order.
void frmSVseries::openLogging() {
    profTab->setFocus();
    if (!svc().security->CheckUserLevel(27, QString(), QString(), false)) return;
    if (!svc().comms->allDevicesScanned()) return;
    svc().logging->logSetupDevNum = f_curAdd;
    QWidget* owner = svc().shell ? svc().shell->window() : this;
    frmDeviceLogSetup dialog(owner);
    rightwindows::opened(&dialog, 27);
    dialog.setWindowTitle(QStringLiteral("Logging Setup for ") + deviceName());
    dialog.exec();
}

// Does nothing unless the Detail tab is in front, which spares the work and leaves the status text
// of the other tabs alone.
void frmSVseries::familyRefresh() {
    if (profTab->tabText(profTab->currentIndex()) != QLatin1String("Detail")) return;
    const int16_t* w = raw();
    nameDataLab->setText(runview::svProfileName(w));
    stageDataLab->setText(runview::svStageLine(w));
    cycleDataLab->setText(runview::svCycleLine(w));
    commsCls& t = *svc().comms;
    const int vp = svc().ctrlData->valPos[f_curAdd];
    // Any loop count other than 2 is treated as one loop here, so the hidden loop 2 labels are not
    // filled.
    const int loops = svc().ctrlData->devSetup[f_curAdd][0] == 2 ? 2 : 1;
    for (int l = 0; l < loops; ++l) {
        pvLed[l]->setText(t.tag(tagcol::LiveValue, vp + 3 * l).toString());
        spLed[l]->setText(t.tag(tagcol::LiveValue, vp + 3 * l + 1).toString());
        outLed[l]->setText(t.tag(tagcol::LiveValue, vp + 3 * l + 2).toString());
    }
    const int16_t events = w[QuillonSVRegisterMap::RawEvents];
    // Reads the bits in the order updateEvents writes them: a word of 37 lights rows 0, 2 and 5.
    // The i < 16 test comes first, so higher rows never look beyond the 16 bits.
    for (int i = 0; i < eventView->topLevelItemCount(); ++i) eventView->topLevelItem(i)->setIcon(0, lamp(i < 16 && (events >> i & 1)));
    const QuillonSVRunStatus s{w[QuillonSVRegisterMap::RawStatus]};
    // m_lamps persists between refreshes and is updated from the status bits before the three
    // buttons are painted from it.
    m_lamps.follow(s.word & 1, s.word & 2, s.stopped());
    lightLamp(RunBtn, m_lamps.run);
    lightLamp(holdBtn, m_lamps.hold);
    lightLamp(stopBtn, m_lamps.stop);
    statusTxt->setText(w[QuillonSVRegisterMap::RawOffline] != 0 ? QStringLiteral("Device Offline/Profile Download.")
                                                                : QStringLiteral("Device Overview."));
}

void frmSVseries::exportProfiles() {
    if (!svc().security->validateUser(22, deviceName(), QStringLiteral("Exported Schedules"))) return;
    frmExportSched dialog(svc().shell ? svc().shell->window() : this);
    dialog.f_curProfName = f_curProfileName;
    dialog.f_profSourceDirName = QStringLiteral("svSchedules");
    dialog.f_curAdd = f_curAdd;
    // The three fields above are filled before this call. adjustSize must precede move, because
    // the centring uses the final size: a 400 by 300 dialog is placed 200 left of and 150 above
    // the window's centre.
    dialog.showTarget();
    dialog.adjustSize();
    dialog.move(mapToGlobal(rect().center()) - QPoint(dialog.width() / 2, dialog.height() / 2));
    dialog.exec();
}
