// Schedule download and upload of the Astrel Detail View: the checks before a transfer, the
// progress display, and what the window shows at its end.
#include "astrel/AstrelRegisterMap.h"
#include "astrel/AstrelScheduleFile.h"
#include "astrel/ScheduleTransfer.h"
#include "astrel/frm_MainFacePlate.h"
#include "astrel/profileCls.h"
#include "comms/commsCls.h"
#include "core/Services.h"
#include "platform/widgets/MsgBox.h"
#include "security/securityCls.h"

#include <utility>

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>

using namespace astrel;

// Starts schedule transfers and turns their results back into window state. wireScheduleTransfer
// must run before either start method, because it creates the m_schedTransfer object they both
// use. A start method runs its checks, locks the view with beginTransferView and hands over to
// ScheduleTransfer, which answers through the signals connected here; the four handlers for an end
// or a failure unlock the view with endTransferView. m_downloadAudit holds the action text of a
// running download, so that a failure is recorded under the words the user was validated for.
void frm_MainFacePlate::wireScheduleTransfer() {
    m_schedTransfer = new ScheduleTransfer(*m_link, this);
    connect(m_schedTransfer, &ScheduleTransfer::progress, this, [this](int done, int total) {
        // The maximum goes first because QProgressBar ignores a value outside its range: with an
        // old maximum of 100, step 150 of 200 would not show.
        SchedProgBar->setMaximum(total);
        SchedProgBar->setValue(done);
    });
    connect(m_schedTransfer, &ScheduleTransfer::downloadFinished, this, [this] {
        m_downloadAudit.clear();
        endTransferView();
    });
    connect(m_schedTransfer, &ScheduleTransfer::downloadFailed, this, [this](const QString& text) {
        // The exchange takes the action text and empties the member in one step, so no later entry
        // can carry it again.
        svc().security->auditFailedWrite(deviceName(), std::exchange(m_downloadAudit, QString()), text);
        // msg returns the user's answer and so holds this handler; ending the view first means no
        // progress bar stays up behind the box.
        endTransferView();
        msg(text, msg::Critical | msg::OKOnly);
    });
    connect(m_schedTransfer, &ScheduleTransfer::uploadFailed, this, [this](const QString& text) {
        // The editor was cleared before the upload began, so after a failure it stays empty and
        // without a file name.
        endTransferView();
        msg(text, msg::Critical | msg::OKOnly);
    });
    connect(m_schedTransfer, &ScheduleTransfer::uploadFinished, this, [this](const ScheduleTable& t) {
        endTransferView();
        profileCls& model = *svc().profile;
        // The model takes the new table before scheduleReplaced goes out, so listeners read the
        // uploaded schedule.
        model.setTable(t);
        // An uploaded schedule has no file: a save asks where, never overwriting another file.
        f_curProfileName.clear();
        StatusBar1->showMessage(QStringLiteral("Uploaded Schedule is: ") + model.scheduleName());
        emit scheduleReplaced();
    });
}

void frm_MainFacePlate::endTransferView() {
    SchedProgBar->setVisible(false);
    dloadHead->setVisible(false);
    if (widget()) widget()->setEnabled(true);
}

namespace {
void beginTransferView(frm_MainFacePlate& w, const QString& caption) {
    // Focus leaves a field that is still being edited before the content is disabled.
    w.mainViewTab->setFocus();
    if (w.widget()) w.widget()->setEnabled(false);
    w.SchedProgBar->setValue(0);
    w.SchedProgBar->setVisible(true);
    w.dloadHead->setText(caption);
    w.dloadHead->setVisible(true);
}
}  // namespace

void frm_MainFacePlate::startScheduleDownload() {
    commsCls& c = *svc().comms;
    if (c.simActive) return;
    if (!onLine(word(reg::RemoteStatus))) {
        msg(QStringLiteral("Device is in offline mode or downloading profile locally."), msg::Information | msg::OKOnly,
            QStringLiteral("Save Profile"));
        return;
    }
    // A running profile write or transfer ends the request without a message, since two transfers
    // cannot share m_schedTransfer and one progress display.
    if (c.profWriteActive || m_schedTransfer->active()) return;
    // An upload clears this name, so an uploaded schedule has to be saved before it can be
    // downloaded.
    if (f_curProfileName.isEmpty()) {
        msg(QStringLiteral("You must load or save a schedule\r\nbefore download to control module!"),
            msg::Information | msg::OKOnly, QStringLiteral("Download Schedule"));
        return;
    }
    if (word(reg::LocalRun) > 0) {
        msg(QStringLiteral("You can not download a schedule from the PC\r\nwhile the Device is running a schedule!"),
            msg::Information | msg::OKOnly, QStringLiteral("Download Schedule"));
        return;
    }
    if (msg(QStringLiteral("Download schedule ") + scheduleBaseName(f_curProfileName) + QStringLiteral(" to device ") +
                deviceName() + QStringLiteral("?"),
            msg::Information | msg::YesNo) != msg::Yes)
        return;
    const QString action = QStringLiteral("Downloaded schedule ") + f_curProfileName;
    if (!svc().security->validateUser(20, deviceName(), action)) return;
    const profileCls& model = *svc().profile;
    // Every block is composed and checked before the first is sent.
    if (!ScheduleTransfer::composeBlocks(model.table(), model.stageCount(), f_formnumber)) {
        // The user was already validated for this action, so the refusal is recorded although
        // nothing went to the device.
        svc().security->auditFailedWrite(deviceName(), action, QStringLiteral("Not sent: ") + ScheduleTransfer::downloadFaultText());
        msg(ScheduleTransfer::downloadFaultText(), msg::Critical | msg::OKOnly);
        return;
    }
    // Set before the start, so that a downloadFailed signal finds the text however early it comes.
    m_downloadAudit = action;
    beginTransferView(*this, QStringLiteral("Downloading. Please Wait.."));
    m_schedTransfer->startDownload(f_formnumber, model.table(), model.stageCount());
}

void frm_MainFacePlate::startScheduleUpload() {
    commsCls& c = *svc().comms;
    if (c.simActive || c.profWriteActive || m_schedTransfer->active()) return;
    if (!onLine(word(reg::RemoteStatus))) {
        msg(QStringLiteral("Device is in offline mode or downloading profile locally."), msg::Information | msg::OKOnly,
            QStringLiteral("Save Profile"));
        return;
    }
    if (msg(QStringLiteral("Upload schedule -") + f_loadedSchedName + QStringLiteral("- from device ") + deviceName() +
                QStringLiteral("?\r\nThis will clear the current schedule being edited!"),
            msg::Information | msg::YesNo) != msg::Yes)
        return;
    if (!svc().security->validateUser(21, deviceName(), QStringLiteral("Uploaded schedule ") + f_loadedSchedName +
                                                            QStringLiteral(" from SM.")))
        return;
    // Clearing waits for both the answer and the user check, so a refusal of either leaves the
    // edited schedule untouched.
    svc().profile->clearProfArray();
    f_curProfileName.clear();  // the cleared editor belongs to no file
    StatusBar1->showMessage(QStringLiteral("No schedule loaded."));
    // Sent here for the emptied editor, and again by the uploadFinished handler for the new table.
    emit scheduleReplaced();
    beginTransferView(*this, QStringLiteral("Uploading. Please Wait.."));
    m_schedTransfer->startUpload(f_formnumber);
}
