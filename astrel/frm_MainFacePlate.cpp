/*
 * Builds the device window, fills its lists for one device and refreshes the tab in view from a
 * one-second timer. A choice in the combo only sets f_formnumber; tick sees that it differs from
 * f_AddActive and calls updateChangeAddress, which rebuilds the lists, clears the readouts and
 * starts a read of the alarm block. Register writes go through sendQueue, which expects the caller
 * to have filled the shared write arrays in svc().comms. Alarm block traffic uses m_link instead,
 * and closeEvent must end it along with any schedule transfer.
 */
#include "astrel/frm_MainFacePlate.h"

#include "astrel/LampButton.h"
#include "astrel/ScheduleTransfer.h"
#include "comms/ControllerType.h"
#include "comms/bitFuncCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/screenConfigCls.h"
#include "core/MMsgBoxPos.h"
#include "core/NameLimits.h"
#include "core/Services.h"
#include "core/StationShell.h"
#include "logging/loggingCls.h"
#include "platform/files/Settings.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/NameWidth.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/thumbTables.h"

#include <QAction>
#include <algorithm>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QStyle>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The two lamp pictures of the list items: 1 dark green (off), 2 bright green (on).
QIcon lampIcon(bool on) {
    QPixmap p(23, 22);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.setBrush(on ? QColor(0, 255, 0) : QColor(0, 80, 0));
    g.drawRect(4, 4, 14, 13);
    return QIcon(p);
}
// Compares the exact text. An option that holds neither "True" nor "False" matches neither test,
// so it hides nothing.
bool optionIs(int i, const char* text) {
    return svc().screenConfig->screenOption(i, 1) == QLatin1String(text);
}
// A row counts only when it is switched on and also has a name; an empty cell reads as 0 and drops
// out.
bool inUse(int row) {
    const commsCls& c = *svc().comms;
    return c.tag(tagcol::DeviceOn, row).toInt() == 1 && !c.tag(tagcol::TagName, row).toString().isEmpty();
}
// A list of one column, at least as wide as given in twips, or as `namePx` beside its check box.
void resetList(QTreeWidget* w, const QString& header, int widthTw, int namePx = 0) {
    w->clear();
    w->setHeaderLabels({header});
    // Without namePx there is no allowance for a check box. With a name of 120 px and a 13 px
    // indicator the column needs 120 + 13 + 16 = 149 px, and the larger of that and the twips
    // width wins.
    const int check = namePx ? w->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 16 : 0;
    const int width = std::max(twips::toPx(widthTw), namePx + check);
    w->setColumnWidth(0, width);
    gridfit::showAllColumns(*w, width);
}
}  // namespace

frm_MainFacePlate::frm_MainFacePlate(ModbusChannel* modProfRead, ModbusChannel* modProfWrite, QWidget* parent)
    : QMdiSubWindow(parent) {
    setObjectName(QStringLiteral("frm_MainFacePlate"));
    setWindowTitle(QStringLiteral("Astrel Detail View"));
    // An accepted close deletes the window, so a plain pointer to it kept elsewhere is dead
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    frame::set(*this, frame::Close, frame::Border::Fixed);
    m_link = new AstrelLink(modProfRead, modProfWrite, this);
    connect(m_link, &AstrelLink::readDone, this, &frm_MainFacePlate::onAlarmReadDone);
    connect(m_link, &AstrelLink::readFailed, this,
            [this](AstrelLink::Purpose p, int16_t d, qint16) { onAlarmReadFailed(p, d); });
    connect(m_link, &AstrelLink::writeDone, this, &frm_MainFacePlate::onAlarmWriteDone);
    connect(m_link, &AstrelLink::writeFailed, this,
            [this](AstrelLink::Purpose p, int16_t d, qint16 code) { onAlarmWriteFailed(p, d, code); });

    wireScheduleTransfer();

    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(4, 4, 4, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Select a device for view from the drop down list:")));
    DeviceSelect = new QComboBox;
    DeviceSelect->setObjectName(QStringLiteral("DeviceSelect"));
    DeviceSelect->setMinimumWidth(200);
    top->addWidget(DeviceSelect);
    top->addStretch();
    v->addLayout(top);
    mainViewTab = new QTabWidget;
    // The order and the titles of these pages both matter: applyScreenOptions hides them by index,
    // while tick and onMainTabClicked recognise them by their text. A renamed page would silently
    // lose its refresh.
    mainViewTab->addTab(buildDetailTab(), QStringLiteral("Detail"));
    schedulesPage = buildScheduleEditor();
    mainViewTab->addTab(schedulesPage, QStringLiteral("Schedules"));
    mainViewTab->addTab(buildSetupTab(), QStringLiteral("Setup"));
    mainViewTab->addTab(new QWidget, QStringLiteral("Future Use"));
    v->addWidget(mainViewTab, 1);
    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    v->addWidget(StatusBar1);
    setWidget(body);

    // activated fires for a user's choice only, so filling the combo or calling setCurrentIndex
    // does not come back into chooseDevice.
    connect(DeviceSelect, &QComboBox::activated, this, &frm_MainFacePlate::chooseDevice);
    connect(mainViewTab, &QTabWidget::tabBarClicked, this, &frm_MainFacePlate::onMainTabClicked);
    connect(SetupTab, &QTabWidget::tabBarClicked, this, &frm_MainFacePlate::onSetupTabClicked);

    // Load steps
    mainViewTab->setTabVisible(3, false);
    SetupTab->setTabVisible(1, false);
    applyScreenOptions();
    mainViewTab->setCurrentIndex(0);
    f_curCol = 1;
    f_curRow = 1;
    const QSize fixed(twips::toPx(kWidthTw), twips::toPx(kHeightTw));
    // The design size is a lower bound; where fonts or style make the layout need more, the window
    // is fixed at the larger size.
    setFixedSize(fixed.expandedTo(minimumSizeHint()));

    facePlateUpadateTimer.setInterval(1000);
    connect(&facePlateUpadateTimer, &QTimer::timeout, this, &frm_MainFacePlate::tick);
    facePlateUpadateTimer.start();
}

frm_MainFacePlate::~frm_MainFacePlate() { frame::silenceChildren(*this); }

// Works by hiding only and shows nothing again, so it has to run once the pages exist. For
// example, option 3 "True" with option 4 "False" hides just the first Setup page, but options 4
// and 5 both "False" hide the whole Setup tab.
void frm_MainFacePlate::applyScreenOptions() {
    if (optionIs(2, "False")) {
        mainViewTab->setTabVisible(1, false);
        SetupTab->setTabVisible(3, false);
        for (LampButton* b : {profRunBtn, profStopBtn, profHoldBtn}) b->hide();
        schedPan->setTitle(QStringLiteral("Shedules Not Used"));
    }
    if (optionIs(3, "False")) mainViewTab->setTabVisible(2, false);
    if (optionIs(3, "True") && optionIs(4, "False")) SetupTab->setTabVisible(0, false);
    if (optionIs(3, "True") && optionIs(5, "False")) SetupTab->setTabVisible(2, false);
    if (optionIs(4, "False") && optionIs(5, "False")) mainViewTab->setTabVisible(2, false);
}

bool frm_MainFacePlate::fillDeviceList() {
    const ctrlDataCls& c = *svc().ctrlData;
    DeviceSelect->clear();
    // Each entry carries its device index, because list positions skip unused devices: with only
    // devices 0 and 4 listed, position 1 holds device 4. f_formnumber is not touched here;
    // chooseDevice sets it.
    for (int d = 0; d < kDevices; ++d)
        if (astrelFamily(c.controllerType[d]) && c.controllerOn[d])
            DeviceSelect->addItem(c.deviceNames[d], d);
    if (DeviceSelect->count() > 0) return true;
    msg(QStringLiteral("There are no Devices enabled in system!\r\nEnable Device controls from the Setup menu."),
        msg::Information | msg::OKOnly);
    return false;
}

void frm_MainFacePlate::chooseDevice(int listIndex) {
    if (listIndex < 0 || listIndex >= DeviceSelect->count()) return;
    DeviceSelect->setCurrentIndex(listIndex);
    f_formnumber = static_cast<int16_t>(DeviceSelect->itemData(listIndex).toInt());
}

void frm_MainFacePlate::placeFromSettings(const QSize& clientPx) {
    const auto p = settings::readPlace(settingsSection(), kWidthTw, kHeightTw, clientPx);
    // The stored place is in twips, the unit closeEvent writes, and is converted to pixels before
    // it is fitted to the client area.
    move(settings::inside(QRect(QPoint(twips::toPx(p.left), twips::toPx(p.top)), size()), clientPx).topLeft());
}

void frm_MainFacePlate::updateChangeAddress() {
    // Marks this device as the one the lists belong to. Without it tick would find the two numbers
    // different and rebuild everything each second.
    f_AddActive = f_formnumber;
    f_loadedSchedName = astrel::recordField(svc().bitFunc->getSchedName(f_formnumber));
    buildEventLists();
    buildInputList();
    buildOutputLists();
    buildTagLists();
    applyAlarmModeVisibility();
    // Nothing of the device shown before stays on the faceplate, even when this one has no tags.
    m_pvRow = m_spRow = m_outRow = -1;
    chnLab->setText(QStringLiteral("TagName"));
    pvLed->clear();
    spLed->clear();
    outLed->clear();
    // Has to follow buildTagLists, since the argument is a row of the grid filled there.
    selectFacePoint(0);
    m_alarmBlockDevice = -1;  // the controls no longer hold this device's block
    startAlarmBlockRead(f_formnumber);
    emit deviceChanged(f_formnumber);
}

void frm_MainFacePlate::setLamp(QTreeWidgetItem* item, bool on) {
    const int want = on ? kLampOn : kLampOff;
    // The state is kept in the item's UserRole data. A new item has none and reads as 0, which is
    // neither lamp value, so the first call always sets the icon. Later calls with the same state
    // stop here; this matters because setData and setIcon each raise itemChanged on the tree.
    if (item->data(0, Qt::UserRole).toInt() == want) return;
    item->setData(0, Qt::UserRole, want);
    item->setIcon(0, lampIcon(on));
}

int frm_MainFacePlate::lampOf(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).toInt(); }

void frm_MainFacePlate::buildEventLists() {
    const ctrlDataCls& c = *svc().ctrlData;
    // The configured count is held to 0..32: a setup value of 40 lists 32 events and a negative
    // one lists none.
    const int n = std::clamp<int>(c.devSetup[f_formnumber][2], 0, 32);
    resetList(eventView, QStringLiteral("SYSTEM EVENTS"), 3145);
    resetList(pEventView, QStringLiteral("SCHEDULE EVENTS"), 3000);
    for (int k = 0; k < n; ++k) {
        auto* e = new QTreeWidgetItem(eventView, {c.optionNames[f_formnumber][k]});
        e->setFlags(e->flags() | Qt::ItemIsUserCheckable);
        e->setCheckState(0, Qt::Unchecked);
        setLamp(e, false);
        // No check state is set here, and a tree item shows a check box only once it has one.
        new QTreeWidgetItem(pEventView, {c.optionNames[f_formnumber][k]});
    }
}

void frm_MainFacePlate::buildInputList() {
    const ctrlDataCls& c = *svc().ctrlData;
    resetList(InputViewLv, QStringLiteral("SYSTEM DIGITAL INPUTS"), 5250);
    const int n = std::clamp<int>(c.devSetup[f_formnumber][3], 0, 16);
    for (int k = 0; k < n; ++k) setLamp(new QTreeWidgetItem(InputViewLv, {c.diNames[f_formnumber][k]}), false);
}

void frm_MainFacePlate::buildOutputLists() {
    const ctrlDataCls& c = *svc().ctrlData;
    resetList(OutViewLv, QStringLiteral("SYSTEM DIGITAL OUTPUTS"), 5250);
    resetList(disableOutLv, QStringLiteral("OUTPUT DEFEAT ON ALARM"), 3800);
    // Clearing and refilling the combo changes its current index and emits signals; the flag is up
    // for just that time to tell this apart from a user's choice.
    m_fillingAlarm = true;
    almOutCombo->clear();
    // Takes index 0, so output k sits at combo index k + 1.
    almOutCombo->addItem(QStringLiteral("Not Used"));
    const int n = std::clamp<int>(c.devSetup[f_formnumber][4], 0, 32);
    for (int k = 0; k < n; ++k) {
        const QString& name = c.outputNames[f_formnumber][k];
        setLamp(new QTreeWidgetItem(OutViewLv, {name}), false);
        auto* item = new QTreeWidgetItem(disableOutLv, {name});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        almOutCombo->addItem(name);
    }
    m_fillingAlarm = false;
}

void frm_MainFacePlate::buildTagLists() {
    const commsCls& c = *svc().comms;
    const int first = svc().ctrlData->valPos[f_formnumber];
    pointsGrid->setUpdatesEnabled(false);
    pointsGrid->setRowCount(0);
    resetList(gsEventView, QStringLiteral("GUAR SOAK EVENTS"), 3000, namewidth::px(gsEventView->fontMetrics(), namelimits::kTag));
    m_fillingAlarm = true;
    almInputCombo->clear();
    QStringList headers;
    // Bounded by the device's block and by the end of the table, so a block that starts near the
    // end is cut short.
    for (int row = first; row < first + kTagsPerDevice && row < kTagRows; ++row) {
        const int offset = row - first;
        if (!inUse(row)) continue;
        const QString name = c.tag(tagcol::TagName, row).toString();
        // The first 45 rows of a block are 15 loops of three rows each, and only the first row of
        // a loop is offered. Offset 6 is therefore loop 6 / 3 + 1 = 3, while offsets 7 and 8 are
        // skipped. From offset 45 on, each row stands for itself. The combo keeps the table row,
        // the soak list the loop number, under UserRole + 1 because UserRole holds the lamp state.
        if ((offset < 45 && offset % 3 == 0) || offset >= 45) almInputCombo->addItem(name, row);
        if (offset < 45 && offset % 3 == 0)
            (new QTreeWidgetItem(gsEventView, {name}))->setData(0, Qt::UserRole + 1, offset / 3 + 1);
        const int r = pointsGrid->rowCount();
        pointsGrid->insertRow(r);
        pointsGrid->setItem(r, 0, new QTableWidgetItem);
        // Unused rows are left out, so a grid row does not give the table row. This column keeps
        // it as text.
        pointsGrid->setItem(r, 1, new QTableWidgetItem(QString::number(row)));
        headers << name;
    }
    // Set after the loop so that the labels match the final row count one for one.
    pointsGrid->setVerticalHeaderLabels(headers);
    m_fillingAlarm = false;
    pointsGrid->setUpdatesEnabled(true);
}

void frm_MainFacePlate::tick() {
    // Only the page in view is refreshed. The Schedules tab has no branch, so tick does not redraw
    // a grid that is being edited.
    const QString tab = mainViewTab->tabText(mainViewTab->currentIndex());
    if (tab == QLatin1String("Detail")) {
        refreshDetail();
        refreshScheduleStatus();
    } else if (tab == QLatin1String("Setup")) {
        const QString sub = SetupTab->tabText(SetupTab->currentIndex());
        if (sub == QLatin1String("Alarm Settings")) refreshAlarmValues();
        else if (sub == QLatin1String("IO Monitor")) refreshIoMonitor();
        else if (sub == QLatin1String("Sched Options")) refreshScheduleOptions();
    }
    if (f_AddActive != f_formnumber) updateChangeAddress();
    setButtonGreen(logBtn, svc().logging->deviceLogActive[f_formnumber]);
    if (alarmRereadPending && !m_link->readBusy()) {
        // Cleared before the read starts, so a request raised while it is under way is kept for a
        // later tick.
        alarmRereadPending = false;
        startAlarmBlockRead(f_formnumber);
    }
}

void frm_MainFacePlate::setButtonGreen(QPushButton* b, bool green) {
    // An unset property reads as false, so a button that was never green is left alone. The test
    // also spares a new style sheet on each tick.
    if (b->property("green").toBool() == green) return;
    b->setProperty("green", green);
    b->setStyleSheet(green ? QStringLiteral("QPushButton{background:#00ff00}") : QString());
}

void frm_MainFacePlate::onMainTabClicked(int index) {
    const QString t = mainViewTab->tabText(index);
    if (t == QLatin1String("Detail")) {
        StatusBar1->showMessage(QStringLiteral("Device Overview"));
    } else if (t == QLatin1String("Schedules")) {
        // Takes the file name up to its first dot: "jobs/Oven.v2.txt" gives "Oven". With no slash,
        // lastIndexOf returns -1 and the text is taken from position 0.
        const QString base = f_curProfileName.mid(f_curProfileName.lastIndexOf(QLatin1Char('/')) + 1).section(QLatin1Char('.'), 0, 0);
        StatusBar1->showMessage(QStringLiteral("Current Schedule is: ") + base);
    } else if (t == QLatin1String("Setup")) {
        // A click on Setup goes back to its first page, unless the screen options have hidden that
        // page.
        if (SetupTab->isTabVisible(0)) SetupTab->setCurrentIndex(0);
        StatusBar1->showMessage(QStringLiteral("Alarm Settings"));
    }
}

void frm_MainFacePlate::onSetupTabClicked(int index) {
    const QString t = SetupTab->tabText(index);
    if (t == QLatin1String("Sched Options")) StatusBar1->showMessage(QStringLiteral("Schedule Options"));
    else if (t != QLatin1String("Not Used")) StatusBar1->showMessage(t);
}

int16_t frm_MainFacePlate::word(int reg) const {
    // Registers count from 1 and the image from 0, so register 1 is element 0. An invalid register
    // or device gives 0, which a caller cannot tell from a real zero.
    if (reg < 1 || reg > kRawWords || f_formnumber < 0 || f_formnumber >= kDevices) return 0;
    return svc().comms->rawRegisterImage[f_formnumber][reg - 1];
}

QWidget* frm_MainFacePlate::dialogOwner() {
    StationShell* shell = svc().shell;
    QWidget* w = shell ? shell->window() : nullptr;
    return w ? w : window();
}

QString frm_MainFacePlate::deviceName() const { return svc().ctrlData->deviceNames[f_formnumber]; }

int frm_MainFacePlate::msg(const QString& text, int style, const QString& title) {
    return msgBoxPos(text, style, title, this);
}

bool frm_MainFacePlate::sendQueue(int count, bool tellWhenDropped, const QString& audited) {
    commsCls& c = *svc().comms;
    // The write path reports a dropped queue only by not starting it (and in the audit trail,
    // for an audited one).
    const bool busy = c.writeQueueActive();
    // Nodes count from 1, so device 0 is node 1. The device name goes along only when there is an
    // action to audit.
    c.writeToController(static_cast<int16_t>(f_formnumber + 1), 0, count, {audited.isEmpty() ? QString() : deviceName(), audited});
    // Success is inferred: the path was idle before the call and is active after it. Had it been
    // busy already, the activity would belong to someone else's queue, so that counts as not sent.
    const bool sent = !busy && c.writeQueueActive();
    if (!sent && tellWhenDropped) msg(astrel::notSentText(), msg::Information | msg::OKOnly);
    return sent;
}

bool frm_MainFacePlate::writable(bool tellWhenNot) {
    if (svc().comms->canWriteNow()) return true;
    if (tellWhenNot) msg(astrel::notSentText(), msg::Information | msg::OKOnly);
    return false;
}

void frm_MainFacePlate::closeEvent(QCloseEvent* e) {
    // A minimized window refuses to close, which also keeps the position of its minimized form out
    // of the settings.
    if (isMinimized()) {
        e->ignore();
        return;
    }
    settings::setText(settingsSection(), QStringLiteral("MainLeft"), twips::text(x()));
    settings::setText(settingsSection(), QStringLiteral("MainTop"), twips::text(y()));
    if (menuItem) menuItem->setEnabled(true);
    // Stopped before the transfers are ended: the window is deleted only later, and a tick in
    // between could start another alarm read.
    facePlateUpadateTimer.stop();
    m_schedTransfer->abandon();
    m_link->endTransfer();  // polling never stays stopped behind a closed window
    e->accept();
}
