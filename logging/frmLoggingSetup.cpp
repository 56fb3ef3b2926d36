/*
 * Sets up the system log: which tags it records, how often, and how its file is named. The
 * constructor fills the grid from the tag table and the controls from loggingCls; the two switches
 * are then held in m_autoLog and m_startUp until save copies them back and writes the files. A
 * click on a switch or in the grid sets the edited mark, which save clears, and start refuses to
 * run while it is set. While the log runs, changes are refused and the switches are disabled.
 */
#include "logging/frmLoggingSetup.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "comms/logOptions.h"
#include "logging/loggingCls.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
// The messages in save and start spell this number out, so they have to change with it.
constexpr int kMaxSystemTags = 256;
const QString dataLog = QStringLiteral("Data Log");
}  // namespace

frmLoggingSetup::frmLoggingSetup(QWidget* owner)
    : logSetupDialog(QStringLiteral("System Data Logging Setup"), kSystemLogSlot, owner) {
    setObjectName(QStringLiteral("frmLoggingSetup"));
    dtCheck = new QCheckBox(frame);
    SLCheck = new QCheckBox(frame);
    frameGrid->addWidget(new QLabel(QStringLiteral("Generate log file using date/time:"), frame), 0, 2);
    frameGrid->addWidget(dtCheck, 0, 3);
    frameGrid->addWidget(new QLabel(QStringLiteral("Initiate data logging at startup:"), frame), 1, 2);
    frameGrid->addWidget(SLCheck, 1, 3);

    Services& s = svc();
    const loggingCls& g = *s.logging;
    QList<int> rows;
    for (int d = 0; d < kDevices; ++d) {
        if (!s.ctrlData->controllerOn[d]) continue;
        // Each device has kTagsPerDevice consecutive rows of the tag table from valPos on; a row
        // is listed only if its DeviceOn value is not zero and it has a name.
        const int first = s.ctrlData->valPos[d];
        for (int row = first; row < first + kTagsPerDevice; ++row)
            if (s.comms->tag(tagcol::DeviceOn, row).toInt() != 0 && !s.comms->tag(tagcol::TagName, row).toString().isEmpty())
                rows.append(row);
    }
    fillGrid(rows, tagcol::SystemLog);
    if (running())
        showActive();
    else
        showInactive();
    saveInterval->setValue(g.devCurLogInterval[kSystemLogSlot]);
    m_autoLog = g.autoLog;
    m_startUp = g.logOnStartup;
    dtCheck->setChecked(m_autoLog == 1);
    SLCheck->setChecked(m_startUp == 1);
    if (running()) {
        dtCheck->setEnabled(false);
        SLCheck->setEnabled(false);
    }
    // Filling the controls is no edit. Were the mark left set, start would demand a save in a
    // dialog nobody has touched.
    clearEdited();

    // setChecked does not raise clicked, so switchesClicked is not called again by the tick it
    // sets itself.
    connect(dtCheck, &QCheckBox::clicked, this, &frmLoggingSetup::switchesClicked);
    connect(SLCheck, &QCheckBox::clicked, this, &frmLoggingSetup::switchesClicked);
    connect(sDataGrid, &QTableWidget::cellClicked, this, &frmLoggingSetup::gridClick);
    connect(selAllBtn, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(deselAllBtn, &QPushButton::clicked, this, [this] { selectAll(false); });
    connect(saveBtn, &QPushButton::clicked, this, &frmLoggingSetup::save);
    connect(StartLog, &QPushButton::clicked, this, &frmLoggingSetup::start);
    connect(StopLog, &QPushButton::clicked, this, &frmLoggingSetup::stop);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void frmLoggingSetup::switchesClicked() {
    // A log started at start-up always has date/time names.
    if (SLCheck->isChecked()) dtCheck->setChecked(true);
    setEdited();
    // The boxes are read after the tick above is forced: ticking start-up alone makes both values
    // 1, and clearing the date/time box while start-up is ticked puts it straight back.
    m_autoLog = dtCheck->isChecked() ? 1 : 0;
    m_startUp = SLCheck->isChecked() ? 1 : 0;
}

void frmLoggingSetup::gridClick() {
    if (running()) {
        msg::box(QStringLiteral("Data save status can not be\r\nchanged while logging data!"), msg::OKOnly);
        return;
    }
    // A click on a cell counts as an edit whether or not it changed a flag.
    setEdited();
}

void frmLoggingSetup::selectAll(bool on) {
    if (running()) {
        msg::box(QStringLiteral("Data save status can not be\r\nchanged while logging data!"), msg::OKOnly);
        return;
    }
    if (sDataGrid->rowCount() == 0) {
        note(dataLog, QStringLiteral("No tag names have been configured for system."));
        return;
    }
    checkAll(on, kMaxSystemTags);
}

// Each step that fails returns before clearEdited, so a mark set by an edit stays and start keeps
// refusing until a save has gone through. The flags are applied before writeTagFile so that the
// file takes the new selection.
void frmLoggingSetup::save() {
    if (running()) {
        note(QStringLiteral("Device Log Setup"), QStringLiteral("Setup can not be save while data log is active!"));
        return;
    }
    if (sDataGrid->rowCount() == 0) {
        note(dataLog, QStringLiteral("No tag names have been configured in system."));
        return;
    }
    Services& s = svc();
    if (!s.security->validateUser(70, QStringLiteral("System"), QStringLiteral("Saved system logging setup."))) return;
    // A negative result means that more tags are selected than the limit allows.
    if (applyFlags(tagcol::SystemLog, kMaxSystemTags) < 0) {
        note(dataLog, QStringLiteral("No more than 256 tag names per file!\r\nPlease de-select some points."));
        return;
    }
    if (!writeTagFile()) {
        s.error->writeErrorLog(QStringLiteral("frmLoggingSetup - saveBtn_Click"), 75, QStringLiteral("Path/File access error"));
        return;
    }
    loggingCls& g = *s.logging;
    g.devCurLogInterval[kSystemLogSlot] = int16_t(saveInterval->value());
    g.autoLog = int16_t(m_autoLog);
    g.logOnStartup = int16_t(m_startUp);
    g.deviceLogPath[kSystemLogSlot] = workingFolder();
    const QByteArray line = logopts::formatSystem({g.devCurLogInterval[kSystemLogSlot], g.autoLog, g.logOnStartup, g.deviceLogPath[kSystemLogSlot]});
    if (!textfile::writeAll(s.fileIo->projectPath(QStringLiteral("\\Defaults\\sysLogOptions.cfg")), line)) {
        s.error->writeErrorLog(QStringLiteral("frmLoggingSetup - saveBtn_Click"), 75, QStringLiteral("Path/File access error"));
        return;
    }
    clearEdited();
    note(QStringLiteral("Save Setup"), QStringLiteral("System data logging setup has been saved!"));
}

// Nothing is logged until each check has passed: no log running, no unsaved edit, 1 to 256 tags
// selected, a file name chosen, and the user accepted. A refusal just returns, and the user can
// try again.
void frmLoggingSetup::start() {
    if (running()) {
        note(dataLog, QStringLiteral("Data save is active! Please stop logger before starting a new log file."));
        return;
    }
    if (settingsEdited()) {
        note(QStringLiteral("Save Settings"), QStringLiteral("Data log settings have been edited! Please\r\nsave settings before starting data logging."));
        return;
    }
    Services& s = svc();
    loggingCls& g = *s.logging;
    g.devCurLogInterval[kSystemLogSlot] = int16_t(saveInterval->value());
    const int checked = applyFlags(tagcol::SystemLog, kMaxSystemTags);
    if (checked < 0) {
        note(dataLog, QStringLiteral("No more than 256 tag names per file!\r\nPlease de-select some points."));
        return;
    }
    if (checked == 0) {
        msg::box(QStringLiteral("There are no controls enabled for logging!\r\nPlease select controls to log from grid."), msg::OKOnly);
        return;
    }
    // Batch and lot number are not part of the saved options, so they are taken from the fields at
    // each start.
    g.deviceBatchNum[kSystemLogSlot] = batchNum->text();
    g.deviceLotNum[kSystemLogSlot] = lotNum->text();
    if (g.autoLog == 1) {
        g.autoAssignFileName();
    } else {
        // The dialog is shared through Services, so settings from another use may still be in it:
        // the options this use depends on are set again.
        CommonDialog& d = s.sharedFileDialog;
        d.cancelError = true;
        d.fileMustExist = false;
        // No overwrite question, since an existing file is refused outright below.
        d.overwritePrompt = false;
        d.hideReadOnly = true;
        d.dialogTitle = QStringLiteral("Save log file as?");
        d.filter = QStringLiteral("Log Files(*.csv)|*.csv");
        d.defaultExt = QStringLiteral("csv");
        d.fileName = QStringLiteral("Default.csv");
        d.initDir = startFolder(true);
        if (!d.showSave(this)) return;
        g.deviceLogFileName[kSystemLogSlot] = d.fileName;
        if (s.fileIo->FileExist(d.fileName)) {
            msg::box(QStringLiteral("File already exists. Please select another filename!"), msg::OKOnly);
            return;
        }
    }
    const QString file = g.deviceLogFileName[kSystemLogSlot];
    if (!s.security->validateUser(71, QStringLiteral("System"), QStringLiteral("Data file ") + s.fileIo->GetTheBase(file) + QStringLiteral(" started.")))
        return;
    g.startLogging(s.security->CurUserFullName);
    // No result of startLogging is looked at; running() tells whether the log really began, and
    // the switches follow that.
    if (running()) {
        showActive();
        dtCheck->setEnabled(false);
        SLCheck->setEnabled(false);
    } else {
        showInactive();
        dtCheck->setEnabled(true);
        SLCheck->setEnabled(true);
    }
}

void frmLoggingSetup::stop() {
    if (!running()) return;
    Services& s = svc();
    loggingCls& g = *s.logging;
    // The name goes into the text for validateUser, which comes before the log is stopped; a
    // refusal leaves the log running.
    const QString base = s.fileIo->GetTheBase(g.deviceLogFileName[kSystemLogSlot]);
    if (!s.security->validateUser(72, QStringLiteral("System"), QStringLiteral("Data file ") + base + QStringLiteral(" stopped."))) return;
    g.stopLogging(s.security->CurUserFullName);
    showInactive();
    dtCheck->setEnabled(true);
    SLCheck->setEnabled(true);
}
