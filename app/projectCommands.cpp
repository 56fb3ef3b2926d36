/*
 * Copies a project folder over the station's Defaults folder, or the Defaults folder out to a new
 * project. A load stops the shared timers, lets a running read finish, copies, rereads the
 * configuration and starts the timers again. A save leaves scanning running. When Enable21Cfr is
 * on, both need right 74.
 */
#include "app/projectCommands.h"

#include "alarms/AlarmLog.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/screenConfigCls.h"
#include "core/PrivateFiles.h"
#include "core/Services.h"
#include "core/browseDir.h"
#include "app/configReaders.h"
#include "core/fileApiCls.h"
#include "core/fileIoCls.h"
#include "app/frmMain.h"
#include "app/projectLoadMarker.h"
#include "logging/loggingCls.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/widgets/MsgBox.h"
#include "security/securityCls.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// The three timers are switched together; the alarm window may not exist, and then only the main
// window's two are.
void setScanning(frmMain& main, bool on) {
    if (on) {
        main.commsTimer.start();
        main.guiTimer.start();
    } else {
        main.commsTimer.stop();
        main.guiTimer.stop();
    }
    if (AlarmLog* a = svc().alarmLog) on ? a->Timer1.start() : a->Timer1.stop();
}

void loadFailed(frmMain& main) {
    // Scanning resumes before the message box, so the station is not left idle until somebody
    // answers it.
    setScanning(main, true);
    main.setStatusText(QStringLiteral("BRK Kestova:"));
    msg::box(QStringLiteral("Error opening project!. Select the\r\nFactory Defaults directory as source."), msg::Critical | msg::OKOnly,
             QStringLiteral("Load Project"));
}
}  // namespace

QString projectsFolder() {
    // The location depends on the organisation and application names set in main(), so changing
    // either moves the folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Projects");
}

bool projectLoadAllowed(frmMain& main) {
    Services& s = svc();
    if (s.logging->anyLogActive()) {
        msg::box(QStringLiteral("You can not load a project\r\nwhile logging is active."), msg::Information | msg::OKOnly,
                 QStringLiteral("Load Project"));
        return false;
    }
    if (!s.comms->allDevicesScanned()) return false;
    // Comes last because displayWindowsOpen() itself tells the user, which is pointless if an
    // earlier check has already refused.
    return !main.displayWindowsOpen();
}

bool reloadConfigFiles(frmMain& main) {
    Services& s = svc();
    const bool ok = readConfigFiles(s, ConfigRead::ProjectLoad);
    // The controllers may differ after a load, so the earlier scan no longer counts. This and the
    // steps below run even if a reader failed; the caller learns of that from the result.
    s.comms->devicesScanComplete = false;
    main.setStatusText(QStringLiteral("BRK Kestova"));
    s.ctrlData->activateControllers();
    return ok;
}

namespace {
// With security on, a project replaces the users, rights and security options themselves:
// loading or saving one takes the security right and is audited.
bool projectRight(const QString& action) {
    securityCls& sec = *svc().security;
    // With Enable21Cfr off no right is asked for and the action goes ahead.
    if (!sec.Enable21Cfr) return true;
    return sec.validateUser(74, QStringLiteral("System"), action);
}


void auditProject(const QString& action) {
    securityCls& sec = *svc().security;
    if (sec.Enable21Cfr && sec.AuditOn) sec.writeAtrail(QStringLiteral("System"), action);
}
}  // namespace

void loadProject(frmMain& main) {
    Services& s = svc();
    if (!projectLoadAllowed(main)) return;
    if (!projectRight(QStringLiteral("Load Project"))) return;
    QDir().mkpath(projectsFolder());
    const QString chosen = browseForFolder(&main, QStringLiteral("Select Kestova Project Folder"), projectsFolder());
    // An empty path means no folder was chosen; nothing has been changed up to here.
    if (chosen.isEmpty()) return;
    const QString source = chosen + QLatin1Char('/');
    const QString destination = s.fileIo->projectPath(QStringLiteral("\\Defaults\\"));
    // Only a folder holding exactly "secV.sec" is a project.
    if (!s.fileApi->AllFiles(source).contains(QStringLiteral("secV.sec"))) {
        msg::box(QStringLiteral("The directory chosen was not created by\r\nby application. Please select another directory."),
                 msg::Critical | msg::OKOnly, QStringLiteral("Load Project"));
        return;
    }
    // From here on every way out has to start scanning again, as loadFailed() and the last line
    // do.
    setScanning(main, false);
    // Stopping the timer does not end a read already under way. Events are processed while
    // waiting, so that the read can finish and clear transactionBusy().
    while (main.commsTimer.isActive() || (main.Modctl1 && main.Modctl1->transactionBusy())) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        main.setStatusText(QStringLiteral("Waiting for comms to complete. Please Wait..."));
    }
    main.setStatusText(QStringLiteral("Copying Files. Please Wait..."));
    int failed = 0;
    // The marker brackets the copy: if the program ends before loadmarker::end(), the next start
    // reports the interrupted load.
    loadmarker::begin(s, QDir::cleanPath(chosen));
    s.fileApi->rgbCopyFiles(source, destination, QStringLiteral("*.*"), &failed);
    // The copy makes them 0600 from their first byte; those it could not copy are set too.
    privatefiles::tighten(destination);
    loadmarker::end(s);
    // Audited before the project's own users and security options are read, under the user who loaded it.
    if (failed == 0) auditProject(QStringLiteral("Project loaded from ") + QDir::toNativeSeparators(chosen));
    // Done even when files failed to copy, since part of the Defaults folder may already be
    // replaced and the settings in memory would no longer match it.
    const bool readersOk = reloadConfigFiles(main);
    s.screenConfig->readScreenConfigFile();
    main.configMainMenu();
    if (failed > 0 || !readersOk) {
        loadFailed(main);
        return;
    }
    // Scanning stays stopped until this box is closed, the reverse of the order in loadFailed().
    msg::box(QStringLiteral("Project has been loaded! System will now\r\nscan all devices attached to system."),
             msg::Information | msg::OKOnly, QStringLiteral("Load Project"));
    setScanning(main, true);
}

void saveProject(frmMain& main) {
    Services& s = svc();
    if (!projectRight(QStringLiteral("Save Project"))) return;
    CommonDialog& d = s.sharedFileDialog;
    // The dialog object is shared, so its options are set anew here rather than taken as another
    // user of it left them.
    d.cancelError = true;
    d.fileMustExist = false;
    d.overwritePrompt = true;
    d.hideReadOnly = true;
    d.filter = QStringLiteral("Projects|*");
    d.dialogTitle = QStringLiteral("Save project as?");
    d.defaultExt.clear();
    // Where Load Project looks first, so a project saved to the offered folder is found again.
    d.initDir = projectsFolder();
    d.fileName.clear();
    QDir().mkpath(d.initDir);
    if (!d.showSave(&main)) return;
    // The name typed becomes a folder: "Line2" receives the files as "Line2/".
    const QString destination = d.fileName + QLatin1Char('/');
    int failed = 0;
    s.fileApi->rgbCopyFiles(s.fileIo->projectPath(QStringLiteral("\\Defaults\\")), destination, QStringLiteral("*.*"), &failed);
    privatefiles::tighten(destination);
    // The folder test also catches a destination that was never created although no file was
    // counted as failed.
    if (failed > 0 || !QFileInfo(d.fileName).isDir()) {
        msg::box(QStringLiteral("Error creating project directory!. Directory names must\r\ncontain legal characters for a directory name."),
                 msg::Critical | msg::OKOnly, QStringLiteral("Save Project"));
        return;
    }
    auditProject(QStringLiteral("Project saved to ") + QDir::toNativeSeparators(d.fileName));
    msg::box(QStringLiteral("Project backup sucessful!"), msg::Information | msg::OKOnly, QStringLiteral("Save Project"));
}

void connectProjectCommands(frmMain& main) {
    frmMain* m = &main;
    // The window is the context object, so the connections end with it; both menu items must exist
    // before this is called.
    QObject::connect(main.item(QStringLiteral("mnuOpen")), &QAction::triggered, m, [m] { loadProject(*m); });
    QObject::connect(main.item(QStringLiteral("mnuSave")), &QAction::triggered, m, [m] { saveProject(*m); });
}
