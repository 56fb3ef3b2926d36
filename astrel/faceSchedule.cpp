// Schedule run control of the Astrel Detail View: the status panel and the RUN, STOP, HOLD and
// stage-step commands.
#include "astrel/AstrelRegisterMap.h"
#include "astrel/LampButton.h"
#include "astrel/frmSchedStart.h"
#include "astrel/frm_MainFacePlate.h"
#include "comms/commsCls.h"
#include "core/Services.h"
#include "logging/loggingCls.h"
#include "platform/widgets/MsgBox.h"
#include "security/securityCls.h"

#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

using namespace astrel;

// Collects the polled words and leaves their meaning to scheduleStatus, then shows the result. The
// lamps set here replace whatever the press and release handlers lit, so the state read from the
// device has the last word.
void frm_MainFacePlate::refreshScheduleStatus() {
    ScheduleWords w;
    w.state = word(reg::ProfileState);
    w.stage = word(reg::StageNumber);
    w.hours = word(reg::HoursLeft);
    w.minSec = word(reg::MinutesSecondsLeft);
    w.w27 = word(reg::CompleteYearMonth);
    w.w28 = word(reg::CompleteDay);
    w.w29 = word(reg::CompleteHourMinute);
    const auto s = scheduleStatus(w, f_loadedSchedName);
    if (!s) return;  // a state of no meaning keeps what the panel showed
    schedInfoPan->setTitle(s->title);
    stageInfoLab->setText(s->stageLine);
    SchedInfoLab->setText(s->infoLine);
    profRunBtn->setLit(s->run);
    profStopBtn->setLit(s->stop);
    profHoldBtn->setLit(s->hold);
    PrevStageBtn->setVisible(s->stepButtons);
    NextStageBtn->setVisible(s->stepButtons);
}

// Either continues the loaded schedule with a single register write or opens the start dialog,
// depending on the state word. The lamp is lit before the outcome is known; releaseRun or the next
// status refresh corrects it.
void frm_MainFacePlate::pressRun() {
    if (!onLine(word(reg::RemoteStatus))) {
        msg(QStringLiteral("Device is in offline mode or downloading profile locally."), msg::Information | msg::OKOnly,
            QStringLiteral("Save Profile"));
        return;
    }
    if (localRunBlocks(word(reg::LocalRun))) return;
    profRunBtn->setLit(true);
    const int16_t state = word(reg::ProfileState);
    // In these two states the schedule is continued directly, without the start dialog and its
    // choice of stage.
    if (state == 4 || state == 16) {
        if (msg(QStringLiteral("Continue Running Schedule?"), msg::Information | msg::YesNo,
                QStringLiteral("Continue Schedule")) != msg::Yes)
            return;
        const QString action = QStringLiteral("Cont schedule ") + f_loadedSchedName;
        // The user is validated only if the device can be written. The shared write slots in comms
        // are filled after both checks, right before sendQueue is told that one slot is in use.
        if (!writable(true) || !svc().security->validateUser(11, deviceName(), action)) return;
        svc().comms->writeRegister[0] = reg::ProfileState;
        svc().comms->writeValue[0] = cmd::Run;
        sendQueue(1, true, action);
        return;
    }
    if (f_loadedSchedName.isEmpty()) {
        msg(QStringLiteral("Schedule must be downloaded before run can be initiated!"), msg::Information | msg::OKOnly,
            QStringLiteral("Schedule Run"));
        return;
    }
    // The dialog sends through this callback, so its writes take the same sendQueue path as the
    // direct commands. Capturing this is fine because the dialog is local and exec() returns
    // before it goes away.
    frmSchedStart dlg(dialogOwner(), [this](int count, const QString& audited) { return sendQueue(count, true, audited); }, writeDeviceFile);
    dlg.curAdd = f_formnumber;
    dlg.profStartStep = reg::StartStage;
    dlg.profStartReg = reg::ProfileState;
    dlg.profStartVal = cmd::Run;
    dlg.schedToStart = f_loadedSchedName;
    dlg.setWindowTitle(QStringLiteral("Start Schedule: ") + f_loadedSchedName);
    dlg.adjustSize();
    // adjustSize has to come first, since the final width and height are used here. With the
    // centre at (960, 540) on the screen, a 400 by 300 dialog is placed at (760, 390).
    const QPoint centre = mapTo(window(), rect().center());
    dlg.move(window()->mapToGlobal(centre) - QPoint(dlg.width() / 2, dlg.height() / 2));
    dlg.exec();
}

// Puts the lamp out in states below 3 and in state 16; in state 4, for example, it is left to
// refreshScheduleStatus.
void frm_MainFacePlate::releaseRun() {
    const int16_t state = word(reg::ProfileState);
    if (state < 3 || state == 16) profRunBtn->setLit(false);
}

// Unlike Run and Stop, the lamp is lit only after the write and user checks have passed.
void frm_MainFacePlate::pressHold() {
    if (!holdOffered(word(reg::ProfileState))) return;
    const QString action = QStringLiteral("Hold schedule ") + f_loadedSchedName;
    if (!writable(true) || !svc().security->validateUser(13, deviceName(), action)) return;
    profHoldBtn->setLit(true);
    svc().comms->writeRegister[0] = reg::ProfileState;
    svc().comms->writeValue[0] = cmd::Hold;
    sendQueue(1, true, action);
}

// Reads the state anew, so if it has changed since the press and hold is no longer offered, the
// lamp is left to the status refresh.
void frm_MainFacePlate::releaseHold() {
    if (holdOffered(word(reg::ProfileState))) profHoldBtn->setLit(false);
}

// Asks for confirmation first, then checks the user, sends the command and at last puts a marker
// into the device log.
void frm_MainFacePlate::pressStop() {
    if (!stopOffered(word(reg::ProfileState))) return;
    profStopBtn->setLit(true);
    if (msg(QStringLiteral("Stop Schedule: ") + f_loadedSchedName + QStringLiteral("?"), msg::Information | msg::YesNo,
            QStringLiteral("Stop Schedule")) != msg::Yes)
        return;
    const QString action = QStringLiteral("Stop schedule ") + f_loadedSchedName;
    if (!writable(true) || !svc().security->validateUser(12, deviceName(), action)) return;
    svc().comms->writeRegister[0] = reg::ProfileState;
    svc().comms->writeValue[0] = cmd::Stop;
    if (!sendQueue(1, true, action)) return;  // no marker for a command that never left
    // The marker needs an active log for this device and a writeDeviceFile callback that has been
    // set; calling an empty std::function would throw.
    if (svc().logging->deviceLogActive[f_formnumber] && writeDeviceFile)
        writeDeviceFile(f_formnumber,
                        QStringLiteral("Schedule ") + f_loadedSchedName + QStringLiteral(" stopped by user ") +
                            recordField(svc().security->CurUserFullName),
                        QStringLiteral("."), QStringLiteral("."));
}

void frm_MainFacePlate::releaseStop() {
    if (stopOffered(word(reg::ProfileState))) profStopBtn->setLit(false);
}

// Serves both step buttons: true uses right 14 and the next-stage command, false uses right 15 and
// the previous-stage command. The state is not checked here; refreshScheduleStatus shows the
// buttons only when a step is offered.
void frm_MainFacePlate::pressStep(bool next) {
    const QString action = next ? QStringLiteral("Advance next stage on schedule ") : QStringLiteral("Advance previous stage on schedule ");
    if (!writable(true) || !svc().security->validateUser(next ? 14 : 15, deviceName(), action + f_loadedSchedName)) return;
    svc().comms->writeRegister[0] = reg::StageAdvance;
    svc().comms->writeValue[0] = next ? cmd::NextStage : cmd::PreviousStage;
    sendQueue(1, true, action + f_loadedSchedName);
}
