/*
 * The set-up window for the logging of one device: which of its tags are logged, how often, and
 * whether a profile run or a digital input starts the log. The constructor fills the controls from
 * the shared logging and tag data. The buttons then save the set-up, start or stop a log by hand,
 * or write an operator's message into the running one; each of these checks the logger's state
 * first, then asks validateUser, and only then acts. The two start switches are kept apart in
 * m_digital and m_schedule and reach the logging object when the window is closed.
 */
#include "logging/frmDeviceLogSetup.h"

#include "comms/ControllerType.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "comms/logOptions.h"
#include "logging/loggingCls.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/Latin1Guard.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {
const QString setupTitle = QStringLiteral("Device Log Setup");
const QString dataLog = QStringLiteral("Data Log");
const QString noTags = QStringLiteral("No tag names have been configured for this device.");

// Shows the same error number and advice whichever write failed; only `what` differs.
void critical(const QString& what) {
    msg::box(QStringLiteral("Error number 75. Description is Path/File access error.\r\n") + what +
                 QStringLiteral(", Please check disk space and\r\nreport this error to factory."),
             msg::Critical | msg::OKOnly);
}
}  // namespace

// The device is taken from logSetupDevNum, which must be set before the window is made.
frmDeviceLogSetup::frmDeviceLogSetup(QWidget* owner)
    : logSetupDialog(QStringLiteral("Device Log Setup"), svc().logging->logSetupDevNum, owner), devNum(svc().logging->logSetupDevNum) {
    setObjectName(QStringLiteral("frmDeviceLogSetup"));
    auto* opFrame = new QGroupBox(QStringLiteral("Operator Message To File"), this);
    auto* opLay = new QHBoxLayout(opFrame);
    opMessToFileTxt = new QLineEdit(opFrame);
    opMessToFileTxt->setMaxLength(58);
    // Log rows are comma-separated lines, so a comma or a line break in the message would break up
    // its row.
    opMessToFileTxt->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,\\r\\n]*")), opMessToFileTxt));
    latin1::guard(opMessToFileTxt);
    saveOpBtn = new QPushButton(QStringLiteral("Save"), opFrame);
    // In a dialog, a button left as auto-default can be pressed by the Enter key while another
    // field is being typed in.
    saveOpBtn->setAutoDefault(false);
    opLay->addWidget(opMessToFileTxt, 1);
    opLay->addWidget(saveOpBtn);
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->insertWidget(2, opFrame);

    almLogInterval = new QSpinBox(frame);
    // The range rules out an interval of zero and fits the int16_t in which save and start store
    // it.
    almLogInterval->setRange(1, 3600);
    profLogChk = new QCheckBox(frame);
    diLogChk = new QCheckBox(frame);
    frameGrid->addWidget(new QLabel(QStringLiteral("Alarm log interval:"), frame), 0, 2);
    frameGrid->addWidget(almLogInterval, 0, 3);
    frameGrid->addWidget(new QLabel(QStringLiteral("Data log on profile run:"), frame), 1, 2);
    frameGrid->addWidget(profLogChk, 1, 3);
    frameGrid->addWidget(new QLabel(QStringLiteral("Data log on digital input:"), frame), 2, 2);
    frameGrid->addWidget(diLogChk, 2, 3);

    Services& s = svc();
    const loggingCls& g = *s.logging;
    QList<int> rows;
    // A device number out of range leaves the row list empty; otherwise the list takes the
    // device's tags that are switched on and have a name.
    if (devNum >= 0 && devNum < kDevices) {
        const int first = s.ctrlData->valPos[devNum];
        for (int row = first; row < first + kTagsPerDevice; ++row)
            if (s.comms->tag(tagcol::DeviceOn, row).toInt() != 0 && !s.comms->tag(tagcol::TagName, row).toString().isEmpty())
                rows.append(row);
    }
    fillGrid(rows, tagcol::DeviceLog);
    // The arrays below need a valid index even when devNum is out of range: slot 0 stands in then.
    const int d = devNum >= 0 && devNum < kDevices ? devNum : 0;
    saveInterval->setValue(g.deviceLogIntervalSaved[d]);
    almLogInterval->setValue(g.almLogInterval[d]);
    profLogChk->setChecked(g.logOnProf[d] == 1);
    diLogChk->setChecked(g.logOnDigital[d] == 1);
    // Copies of the switches as last saved: save renews them and closeClicked hands them back to
    // the logging object.
    m_digital = g.logOnDigital[d];
    m_schedule = g.logOnProf[d];
    looks();
    // Filling the controls is no edit. The mark is cleared after the last value is set, and the
    // alarm interval's signal is connected only after that; otherwise start would ask for a save
    // in an untouched window.
    clearEdited();

    connect(almLogInterval, &QSpinBox::valueChanged, this, [this] { setEdited(); });
    // The clicked signal comes from the user only, not from setChecked, so switchClicked can
    // change either box without being called again.
    connect(profLogChk, &QCheckBox::clicked, this, [this] { switchClicked(true); });
    connect(diLogChk, &QCheckBox::clicked, this, [this] { switchClicked(false); });
    connect(sDataGrid, &QTableWidget::cellClicked, this, &frmDeviceLogSetup::gridClick);
    connect(selAllBtn, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(deselAllBtn, &QPushButton::clicked, this, [this] { selectAll(false); });
    connect(saveBtn, &QPushButton::clicked, this, &frmDeviceLogSetup::save);
    connect(StartLog, &QPushButton::clicked, this, &frmDeviceLogSetup::start);
    connect(StopLog, &QPushButton::clicked, this, &frmDeviceLogSetup::stop);
    connect(saveOpBtn, &QPushButton::clicked, this, &frmDeviceLogSetup::operatorMessage);
    connect(closeBtn, &QPushButton::clicked, this, &frmDeviceLogSetup::closeClicked);
}

QString frmDeviceLogSetup::deviceName() const { return svc().ctrlData->deviceNames[m_slot]; }

// Brings the controls in line with the logger's state, so it has to follow each start and stop.
// The interval and the switches are locked while a log runs, and a half-typed operator message is
// dropped.
void frmDeviceLogSetup::looks() {
    const bool on = running();
    if (on)
        showActive();
    else
        showInactive();
    almLogInterval->setEnabled(!on);
    profLogChk->setEnabled(!on);
    diLogChk->setEnabled(!on);
    opMessToFileTxt->clear();
}

// Refuses a switch the controller cannot serve and keeps the two switches exclusive. On a Quillon
// SV, for example, the profile box stays ticked and clears the digital one, while a tick on the
// digital box is taken back with a note.
void frmDeviceLogSetup::switchClicked(bool schedule) {
    const Family family = familyOf(svc().ctrlData->controllerType[m_slot]);
    QCheckBox* box = schedule ? profLogChk : diLogChk;
    // Schedules run on the Astrel family and the Quillon SV; the trigger word only on the Astrel family.
    const bool allowed = family == Family::Astrel || family == Family::NotUsed || (schedule && family == Family::QuillonSV);
    const bool refused = !allowed;
    if (refused) {
        note(QStringLiteral("Log Options"), QStringLiteral("This logging option is only available\r\non Astrel type control systems."));
        box->setChecked(false);
    }
    // Only a ticked box clears the other one: unticking or a refusal leaves the other as it was,
    // and both may be off.
    if (box->isChecked()) (schedule ? diLogChk : profLogChk)->setChecked(false);
    setEdited();
}

void frmDeviceLogSetup::gridClick() {
    if (running()) {
        note(setupTitle, QStringLiteral("Data save status can not be\r\nchanged while device is logging data!"));
        return;
    }
    // An edit mark makes start insist on a save first.
    setEdited();
}

void frmDeviceLogSetup::selectAll(bool on) {
    if (running()) {
        note(setupTitle, QStringLiteral("Data save status can not be\r\nchanged while logging data!"));
        return;
    }
    if (sDataGrid->rowCount() == 0) {
        note(dataLog, noTags);
        return;
    }
    checkAll(on, 0);
}

// Stores the set-up in the tag file and in devLogOptions.cfg. The edit mark goes only when both
// are written, so after a failure start still asks for a save.
void frmDeviceLogSetup::save() {
    if (running()) {
        note(setupTitle, QStringLiteral("Setup can not be save while data log is active!"));
        return;
    }
    if (sDataGrid->rowCount() == 0) {
        note(dataLog, noTags);
        return;
    }
    Services& s = svc();
    // Asked before the first change: on a refusal the tags, the shared settings and both files
    // stay as they were.
    if (!s.security->validateUser(28, deviceName(), QStringLiteral("Device log setup saved."))) return;
    applyFlags(tagcol::DeviceLog, 0);
    // A failure here ends the save before the intervals, the folder and the options file are
    // touched.
    if (!writeTagFile()) {
        critical(QStringLiteral("Error occured while saving log setup"));
        return;
    }
    m_digital = diLogChk->isChecked() ? 1 : 0;
    m_schedule = profLogChk->isChecked() ? 1 : 0;
    loggingCls& g = *s.logging;
    g.deviceLogIntervalSaved[m_slot] = int16_t(saveInterval->value());
    g.devCurLogInterval[m_slot] = int16_t(saveInterval->value());
    g.almLogInterval[m_slot] = int16_t(almLogInterval->value());
    g.deviceLogPath[m_slot] = workingFolder();
    // The options file holds all devices, so the lines of the others are written again from the
    // shared settings.
    std::array<logopts::DeviceOptions, 128> lines;
    for (int d = 0; d < kDevices; ++d)
        lines[d] = {g.logOnProf[d], g.logOnDigital[d], g.deviceLogIntervalSaved[d], g.almLogInterval[d], g.deviceLogPath[d]};
    // The logging object still has the old switches until the window is closed, so this device's
    // line takes the new ones from the members.
    lines[m_slot].logOnProf = int16_t(m_schedule);
    lines[m_slot].logOnDigital = int16_t(m_digital);
    if (!textfile::writeAll(s.fileIo->projectPath(QStringLiteral("\\Defaults\\devLogOptions.cfg")), logopts::formatDevices(lines))) {
        critical(QStringLiteral("Error occured while saving log setup"));
        return;
    }
    clearEdited();
    note(QStringLiteral("Save Setup"), QStringLiteral("Device log setup has been saved!"));
}

// Starts a log by hand once nothing else controls it, the settings are saved, at least one tag is
// ticked and a new file name is chosen.
void frmDeviceLogSetup::start() {
    if (running()) {
        note(setupTitle, QStringLiteral("Data save is active! Please stop logger before starting a new log file."));
        return;
    }
    // With either switch on, the profile run or the digital input decides when logging starts.
    if (profLogChk->isChecked() || diLogChk->isChecked()) {
        note(QStringLiteral("Device Logging"), QStringLiteral("Logging can not be manually started when profile\r\nor digital input logging is active."));
        return;
    }
    if (settingsEdited()) {
        note(QStringLiteral("Save Settings"), QStringLiteral("Data log settings have been edited! Please\r\nsave settings before starting data logging."));
        return;
    }
    Services& s = svc();
    loggingCls& g = *s.logging;
    // No edit is pending here, so the boxes hold the loaded or saved values; the interval in use
    // is set to the same.
    g.devCurLogInterval[m_slot] = int16_t(saveInterval->value());
    g.deviceLogIntervalSaved[m_slot] = int16_t(saveInterval->value());
    g.almLogInterval[m_slot] = int16_t(almLogInterval->value());
    if (applyFlags(tagcol::DeviceLog, 0) == 0) {
        note(setupTitle, QStringLiteral("There are no items enabled for logging!\r\nPlease select items to log from grid."));
        return;
    }
    g.deviceBatchNum[m_slot] = batchNum->text();
    g.deviceLotNum[m_slot] = lotNum->text();
    // The dialog object is shared with other users of the services, so the options needed here are
    // set anew each time.
    CommonDialog& d = s.sharedFileDialog;
    d.cancelError = true;
    d.fileMustExist = false;
    // No overwrite question is asked, because a file that exists is refused further down.
    d.overwritePrompt = false;
    d.hideReadOnly = true;
    d.dialogTitle = QStringLiteral("Save log file as?");
    d.filter = QStringLiteral("Log Files(*.csv)|*.csv");
    d.defaultExt = QStringLiteral("csv");
    d.fileName = deviceName() + QLatin1Char('_') + g.dateTimeString() + QStringLiteral(".csv");
    d.initDir = startFolder(true);
    if (!d.showSave(this)) return;
    g.deviceLogFileName[m_slot] = d.fileName;
    if (s.fileIo->FileExist(d.fileName)) {
        note(QStringLiteral("File Exists"), QStringLiteral("File already exists. Please select another filename!"));
        return;
    }
    const QString base = s.fileIo->GetTheBase(d.fileName);
    // Asked only now because the message names the chosen file.
    if (!s.security->validateUser(29, deviceName(), QStringLiteral("Data file ") + base + QStringLiteral(" started."))) return;
    // The call passes only the slot and the user; the file name, batch, lot and intervals must
    // already be in the logging object's arrays.
    g.startDeviceLogging(int16_t(m_slot), s.security->CurUserFullName);
    looks();
}

void frmDeviceLogSetup::stop() {
    if (!running()) return;
    Services& s = svc();
    loggingCls& g = *s.logging;
    const QString base = s.fileIo->GetTheBase(g.deviceLogFileName[m_slot]);
    if (!s.security->validateUser(30, deviceName(), QStringLiteral("Data file ") + base + QStringLiteral(" stopped."))) return;
    g.stopDeviceLogging(int16_t(m_slot), s.security->CurUserFullName);
    looks();
    // Both switches are off in the logging object while the window stays open. If the profile
    // switch was saved as 1, it is 0 from here until closeClicked puts the 1 back.
    g.logOnDigital[m_slot] = 0;
    g.logOnProf[m_slot] = 0;
}

// Writes the typed text into the running log; without a log there is no file to take it. The field
// is cleared only after the write, so a refused user's text stays.
void frmDeviceLogSetup::operatorMessage() {
    if (!running()) {
        note(setupTitle, QStringLiteral("Data log must be active before operator events\r\ncan be written to file!"));
        return;
    }
    const QString text = opMessToFileTxt->text();
    if (text.isEmpty()) {
        note(setupTitle, QStringLiteral("Operator event field is empty!\r\nPlease enter operator event text."));
        return;
    }
    Services& s = svc();
    if (!s.security->validateUser(31, deviceName(), QStringLiteral("Operator event message -") + text + QStringLiteral(" -written to file.")))
        return;
    s.logging->writeDeviceFile(int16_t(m_slot), text, QStringLiteral("."), QStringLiteral("."));
    opMessToFileTxt->clear();
}

// Hands over the switches as loaded or last saved, not as the boxes show them: a box ticked but
// not saved has no effect after closing.
void frmDeviceLogSetup::closeClicked() {
    loggingCls& g = *svc().logging;
    g.logOnDigital[m_slot] = int16_t(m_digital);
    g.logOnProf[m_slot] = int16_t(m_schedule);
    accept();
}
