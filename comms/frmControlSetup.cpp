/*
 * Shows all devices and their names in one table, with the polling interval and alarm switches
 * below it, and puts the edits in force when the user saves. The constructor builds the widgets
 * and then calls fill(), which loads the shared tables and pauses scanning. save() checks the user
 * first, then updates the tag table, the controller flags and the polling list, writes two files
 * and closes the dialog. However the dialog ends, restartTimers() resumes scanning once. save()
 * relies on fill() having created an item in each cell it reads.
 */
#include "comms/frmControlSetup.h"

#include "comms/AlarmSwitches.h"
#include "comms/ControllerType.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/NameLimits.h"
#include "core/Services.h"
#include "core/StationShell.h"
#include "core/fileIoCls.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/Latin1Guard.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/NameWidth.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Three fixed columns, then 15 loops of three columns (3 to 47), then 15 monitor columns (48 to
// 62). The 60 tag columns match kTagsPerDevice, so tag k of a device sits in column 3 + k.
constexpr int kFirstTagColumn = 3, kFirstPointColumn = 48, kColumns = 63;

// Built on the first call and shared by the cell editors and acceptableName(), so typing and
// checking follow one rule. The limit of 20 in the pattern must agree with kNameLength.
const QRegularExpression& nameRule() {
    // The refused keys, and line breaks, which would split a tags.tgn record.
    static const QRegularExpression re(QStringLiteral("^[^*,./:<>\\\\|\\r\\n]{0,20}$"));
    return re;
}

class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class picks the editor from the cell's data. If it is not a line edit the cast
    // gives null, and the null is returned, so no editor opens.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        auto* e = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, o, i));
        if (e) {
            e->setMaxLength(frmControlSetup::kNameLength);
            // The validator also refuses what is pasted into the cell.
            e->setValidator(new QRegularExpressionValidator(nameRule(), e));
            // tags.tgn is read as Latin-1.
            latin1::guard(e);
        }
        return e;
    }
};
}  // namespace

// The pattern is anchored at both ends, so the whole text must fit. An empty name and "PUMP 1"
// pass; "A/B" and a text of 21 characters do not.
bool frmControlSetup::acceptableName(const QString& text) { return nameRule().match(text).hasMatch(); }

frmControlSetup::frmControlSetup(QWidget* owner)
    : QDialog(owner) {
    frame::set(*this, frame::Close, frame::Border::Fixed);
    setObjectName(QStringLiteral("frmControlSetup"));
    setWindowTitle(QStringLiteral("Device Setup"));
    auto* lay = new QVBoxLayout(this);
    cdata = new QTableWidget(kDevices, kColumns, this);
    cdata->setItemDelegate(new NameDelegate(cdata));
    cdata->verticalHeader()->hide();
    cdata->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    lay->addWidget(cdata, 1);

    auto* comms = new QGroupBox(QStringLiteral("Communications"), this);
    auto* cl = new QGridLayout(comms);
    CupdateTime = new QSpinBox(comms);
    // The upper end is the largest int16_t, the type readCommAlarmSettings() reads the interval
    // into. The lower end keeps out the zero and negative values which that reader refuses.
    CupdateTime->setRange(1, 32767);
    cl->addWidget(new QLabel(QStringLiteral("Scan each device every"), comms), 0, 0);
    cl->addWidget(CupdateTime, 0, 1);
    cl->addWidget(new QLabel(QStringLiteral("msecs"), comms), 0, 2);
    Check2 = new QCheckBox(QStringLiteral("Enable beep on comms error :"), comms);
    Check2->setLayoutDirection(Qt::RightToLeft);
    cl->addWidget(Check2, 1, 0, 1, 3);
    auto* alarms = new QGroupBox(QStringLiteral("System Alarms"), this);
    auto* al = new QVBoxLayout(alarms);
    Check1 = new QCheckBox(QStringLiteral("Enable alarm logging :"), alarms);
    beepAlmChk = new QCheckBox(QStringLiteral("Enable single beep on new alarm :"), alarms);
    beepAckChk = new QCheckBox(QStringLiteral("Beep until any alarm is acknowledged :"), alarms);
    for (QCheckBox* c : {Check1, beepAlmChk, beepAckChk}) {
        c->setLayoutDirection(Qt::RightToLeft);
        al->addWidget(c);
    }
    auto* notice = new QLabel(QStringLiteral("Devices not scanned while this dialog is active. "), this);
    notice->setStyleSheet(QStringLiteral("color: blue;"));
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    doneBtn = new QPushButton(QStringLiteral("Done/Save"), this);
    // Cancel is the default button, and Done/Save does not become it by taking the focus, so an
    // Enter key that reaches the dialog cancels rather than saves.
    cancelBtn->setDefault(true);
    cancelBtn->setAutoDefault(true);
    doneBtn->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(comms);
    bottom->addWidget(alarms);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(notice);
    buttons->addStretch();
    buttons->addWidget(doneBtn);
    buttons->addWidget(cancelBtn);
    bottom->addLayout(buttons);
    lay->addLayout(bottom);
    resize(900, 600);

    // Together with the next connection this lets at most one of the two beep modes be on, while
    // both may be off. Clearing a box emits toggled(false), which neither handler acts on, so the
    // two do not call each other endlessly.
    connect(beepAckChk, &QCheckBox::toggled, this, [this](bool on) { if (on) beepAlmChk->setChecked(false); });
    connect(beepAlmChk, &QCheckBox::toggled, this, [this](bool on) { if (on) beepAckChk->setChecked(false); });
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(doneBtn, &QPushButton::clicked, this, &frmControlSetup::save);
    // Both accept() and reject() end in finished(), so saving and cancelling resume scanning by
    // the same path.
    connect(this, &QDialog::finished, this, &frmControlSetup::restartTimers);

    // Called last because it needs the widgets above, and because it pauses scanning.
    fill();
}

// Covers a dialog destroyed without finished() having been emitted; otherwise the flag in
// restartTimers() makes this call do nothing.
frmControlSetup::~frmControlSetup() { restartTimers(); }

void frmControlSetup::fill() {
    Services& s = svc();
    QStringList headers = {QStringLiteral("Dev#"), QStringLiteral("Status"), QStringLiteral("Device Name")};
    // The headings must come in the order of the tag rows: 15 groups of three, then the monitors.
    // Loop 2 SP is the fifth of them, so it heads column 7 and tag 4.
    for (int n = 1; n <= 15; ++n)
        headers << QStringLiteral("LOOP %1 PV").arg(n) << QStringLiteral("LOOP %1 SP").arg(n) << QStringLiteral("LOOP %1 %OUT").arg(n);
    for (int m = 1; m <= 15; ++m) headers << QStringLiteral("MONITOR %1").arg(m);
    cdata->setHorizontalHeaderLabels(headers);
    const int charPx = cdata->fontMetrics().averageCharWidth();
    cdata->setColumnWidth(0, 6 * charPx);
    cdata->setColumnWidth(1, cdata->fontMetrics().horizontalAdvance(QStringLiteral("On/Off")) + 5 * charPx);
    // Device and tag names show whole whatever their letters: tag names as the configurator
    // writes them may be longer than the 20 characters typed here.
    cdata->setColumnWidth(2, std::max(16 * charPx, namewidth::px(cdata->fontMetrics(), namelimits::kDevice) + 8));
    for (int c = 3; c < kColumns; ++c) cdata->setColumnWidth(c, std::max(16 * charPx, namewidth::px(cdata->fontMetrics(), namelimits::kTag) + 8));
    gridfit::headingsWhole(*cdata->horizontalHeader());

    // Repainting is held back while 128 * 63 = 8064 items are created.
    cdata->setUpdatesEnabled(false);
    const ctrlDataCls& cd = *s.ctrlData;
    const commsCls& cm = *s.comms;
    for (int d = 0; d < kDevices; ++d) {
        auto* num = new QTableWidgetItem(QString::number(d + 1));
        num->setFlags(Qt::ItemIsEnabled);
        cdata->setItem(d, 0, num);
        auto* status = new QTableWidgetItem(QStringLiteral("On/Off"));
        // The flags leave out ItemIsEditable, so the text stays "On/Off" and only the check mark
        // carries the state that save() reads.
        status->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        status->setCheckState(cd.controllerOn[d] ? Qt::Checked : Qt::Unchecked);
        cdata->setItem(d, 1, status);
        const int base = d * kTagsPerDevice;
        // The device name is taken from the device's first row; save() writes it to all 60.
        cdata->setItem(d, 2, new QTableWidgetItem(cm.tag(tagcol::DeviceName, base).toString()));
        for (int k = 0; k < kTagsPerDevice; ++k)
            cdata->setItem(d, kFirstTagColumn + k, new QTableWidgetItem(cm.tag(tagcol::TagName, base + k).toString()));
        // Must follow the creation of the row's items, because it changes them through pointers it
        // does not test.
        lockCells(d, cd.controllerType[d], cd.devSetup[d][0], cd.devSetup[d][1]);
    }
    cdata->setUpdatesEnabled(true);

    if (s.shell) {
        // Paired with resumeScanning() in restartTimers(). The pause starts as soon as the dialog
        // is constructed, even before it is shown.
        s.shell->pauseScanning();
        CupdateTime->setValue(s.shell->pollInterval());
    }
    const AlarmSwitches& a = *s.alarmSwitches;
    Check1->setChecked(a.almLogActive);
    Check2->setChecked(a.comErrorBeep);
    // Set directly so that one switch does not clear the other while loading.
    const QSignalBlocker b1(beepAlmChk), b2(beepAckChk);
    beepAlmChk->setChecked(a.beepOnAlarm);
    beepAckChk->setChecked(a.beepUntilAckd);
}

// Leaves editable just the tag cells that the device's type and counts provide for. The device
// name in column 2 lies before the loop's start and is never locked.
void frmControlSetup::lockCells(int row, int16_t type, int loops, int points) {
    auto editable = [&](int col) {
        // A type outside 0 to 19 is refused before familyOf() is asked, so all tag cells of such a
        // row are locked.
        if (type < 0 || type > 19) return false;
        switch (familyOf(type)) {
            case Family::NotUsed: return true;
            case Family::Astrel:
            case Family::QuillonSV:
                // With loops = 4 and points = 5, columns 3 to 14 and 48 to 52 can be edited. A
                // count of 0 gives an empty range.
                return (col >= kFirstTagColumn && col < kFirstTagColumn + 3 * loops) ||
                       (col >= kFirstPointColumn && col < kFirstPointColumn + points);
            case Family::SingleLoop:
            case Family::TSeries:
            // These families have one loop whatever the counts say: columns 3 to 5.
            case Family::J72: return col >= kFirstTagColumn && col < kFirstTagColumn + 3;
            case Family::DQ: return col >= kFirstPointColumn && col < kFirstPointColumn + points;
        }
        return false;
    };
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (int col = kFirstTagColumn; col < kColumns; ++col) {
        QTableWidgetItem* it = cdata->item(row, col);
        if (editable(col)) continue;
        // Setting the flags anew drops ItemIsEditable. The text stays in the cell, and save()
        // still writes it back.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        it->setForeground(grey);
    }
}

// Runs on the Done/Save click. The data in memory changes first and the files follow, so a failed
// write does not undo the new setup.
void frmControlSetup::save() {
    Services& s = svc();
    // Comes before any change: when the user is not accepted, the dialog stays open with the edits
    // and nothing is stored.
    if (!s.security->validateUser(68, QStringLiteral("System"), QStringLiteral("Saved setup for device labels and activiation."))) return;
    hide();
    commsCls& cm = *s.comms;
    ctrlDataCls& cd = *s.ctrlData;
    using namespace tagcol;
    QVector<int16_t> list;
    for (int d = 0; d < kDevices; ++d) {
        const bool on = cdata->item(d, 1)->checkState() == Qt::Checked;
        const QString name = cdata->item(d, 2)->text();
        cd.controllerOn[d] = on;
        cd.deviceNames[d] = name;
        // The device's index, on flag and name are repeated on each of its 60 rows, as the file
        // format expects. Type, scale, multiplier and limits are not touched and go back to the
        // file as they were.
        for (int k = 0; k < kTagsPerDevice; ++k) {
            const int r = d * kTagsPerDevice + k;
            cm.tag(DeviceIndex, r) = static_cast<int16_t>(d);
            cm.tag(DeviceOn, r) = static_cast<int16_t>(on ? 1 : 0);
            cm.tag(DeviceName, r) = name;
            const QString tag = cdata->item(d, kFirstTagColumn + k)->text();
            cm.tag(TagName, r) = tag;
            // Both logging flags are cleared for a tag without a name, for a device that is off
            // and where no value was ever set. Switching the device on again later does not bring
            // them back.
            for (int flag : {static_cast<int>(SystemLog), static_cast<int>(DeviceLog)})
                if (tag.isEmpty() || !cm.tag(flag, r).isValid() || !on) cm.tag(flag, r) = static_cast<int16_t>(0);
        }
        // Polling uses node addresses from 1, while rows count from 0.
        if (on) list.append(static_cast<int16_t>(d + 1));
    }
    // Must come after the loop, since it writes the file from the tag table. The result is kept
    // for the message at the end, so the remaining settings are still applied.
    const bool tagsWritten = writeTagFile();
    const int16_t n = static_cast<int16_t>(list.size());
    // The spare 0 goes in after n is taken, so the count covers only real devices, as in
    // ctrlDataCls::activateControllers().
    list.append(0);
    cm.activeDeviceList = list;
    cm.addressCount = n;
    cm.deviceReadCount = 0;
    // Set both ways: a list with devices starts a new scan, and an empty one counts as complete.
    cm.devicesScanComplete = n == 0;
    // Sent once the list, count and position agree, so that reads planned for the old list are
    // dropped.
    emit cm.pollingChanged();

    if (s.shell) s.shell->setPollInterval(CupdateTime->value());
    AlarmSwitches& a = *s.alarmSwitches;
    a.almLogActive = Check1->isChecked();
    a.comErrorBeep = Check2->isChecked();
    a.beepOnAlarm = beepAlmChk->isChecked();
    a.beepUntilAckd = beepAckChk->isChecked();
    auto sw = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // The field order must match the one readCommAlarmSettings() expects: interval, alarm logging,
    // comms error beep, single beep, beep until acknowledged. An example is
    // "500,True,False,False,True".
    const QString line = QString::number(CupdateTime->value()) + QLatin1Char(',') + sw(a.almLogActive) + QLatin1Char(',') +
                         sw(a.comErrorBeep) + QLatin1Char(',') + sw(a.beepOnAlarm) + QLatin1Char(',') + sw(a.beepUntilAckd);
    const bool settingsWritten =
        textfile::writeLines(s.fileIo->projectPath(QStringLiteral("\\Defaults\\commAlmSettings.cfg")), {line});
    // The changes are in force either way; a file that could not be replaced keeps its old contents.
    if (!tagsWritten || !settingsWritten)
        msg::box(QStringLiteral("The application has encountered an error while writing file\r\n") +
                     (tagsWritten ? QStringLiteral("commAlmSettings.cfg") : QStringLiteral("Tags.tgn")) +
                     QStringLiteral(". The previous file is kept."),
                 msg::Critical | msg::OKOnly);
    // Ends the dialog through finished(), which resumes scanning after the new list and interval
    // are in place.
    accept();
}

void frmControlSetup::restartTimers() {
    // Both finished() and the destructor lead here, and the flag lets only the first call resume.
    // The second test covers a dialog destroyed after the services are gone, when svc() must not
    // be used.
    if (m_timersRestarted || !Services::exists()) return;
    m_timersRestarted = true;
    Services& s = svc();
    if (s.shell) s.shell->resumeScanning();
}
