// Takes the station's help pictures: starts the station on a copy of the demo project with the
// controller simulator, as the demo does, opens each window through its menu item and saves
// it under the folder that KESTOVA_HELP_PICTURES names. Run by scripts/help-screenshots.sh.
#include "alarms/AlarmLog.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "astrel/frm_MainFacePlate.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/appIcon.h"
#include "core/fileIoCls.h"
#include "core/frmLogger.h"
#include "logging/frmHistory.h"
#include "logging/loggingCls.h"
#include "platform/widgets/MsgBox.h"
#include "profilers/ProfileGridView.h"
#include "profilers/frmProfiler.h"
#include "security/frmLogin.h"
#include "security/frmPasswords.h"
#include "security/securityCls.h"
#include "support/ControllerSim.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/frmMainDisplay.h"
#include "help/helpPictures.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QMetaEnum>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <memory>

namespace {
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(f);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(f, target);
    }
}

frmMain* mainWindow() { return stationMainWindow(); }

void trigger(const char* item) {
    if (QAction* a = mainWindow()->item(QString::fromLatin1(item))) a->trigger();
}

template <class W>
W* newest() {
    W* found = nullptr;
    for (QMdiSubWindow* w : mainWindow()->mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* x = qobject_cast<W*>(w)) found = x;
    return found;
}

void closeAll() {
    for (QMdiSubWindow* w : mainWindow()->mdiArea->subWindowList())
        if (w != svc().alarmLog && static_cast<QWidget*>(w) != static_cast<QWidget*>(svc().logger)) w->close();
    QTest::qWait(300);
}

// A modal window: opened by `open`, made ready by `prepare`, saved, then cancelled.
void shootModal(const QString& name, const std::function<void()>& open, const std::function<void(QWidget*)>& prepare = {}) {
    QTimer::singleShot(1500, [name, prepare] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && prepare) prepare(w);
        QTest::qWait(400);
        helppics::save(w, name);
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    open();
}

// The system log, started as the operator does it: Setup, System Data Logging, Start Log.
void startSystemLog() {
    shootModal(QStringLiteral("system-log-setup"), [] { trigger("mnuDataSave"); },
               [](QWidget* w) {
                   for (QPushButton* b : w->findChildren<QPushButton*>())
                       if (b->text() == QLatin1String("Start Log")) b->click();
                   QTest::qWait(600);
               });
}

// The icons of the icon-only toolbars, one small picture each, for the help's key to them.
void saveToolbarIcons() {
    const QMetaEnum e = QMetaEnum::fromType<QStyle::StandardPixmap>();
    QDir().mkpath(QDir(helppics::outputFolder()).filePath(QStringLiteral("icons")));
    for (const char* name : {"SP_FileDialogContentsView", "SP_DialogDiscardButton", "SP_TrashIcon", "SP_DialogSaveButton",
                             "SP_FileDialogDetailedView", "SP_MediaVolumeMuted", "SP_DialogOpenButton", "SP_BrowserStop",
                             "SP_ArrowRight", "SP_DialogResetButton", "SP_FileIcon", "SP_MediaPlay", "SP_DriveFDIcon",
                             "SP_ComputerIcon", "SP_ArrowDown", "SP_ArrowUp", "SP_FileDialogListView", "SP_DirLinkIcon"}) {
        const QIcon icon = QApplication::style()->standardIcon(QStyle::StandardPixmap(e.keyToValue(name)));
        QImage img(20, 20, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        icon.paint(&p, QRect(2, 2, 16, 16));
        p.end();
        helppics::save(img, QStringLiteral("icons/") + QLatin1String(name));
    }
}

// A toolbar button of a profiler window by its tool tip.
QWidget* tool(frmProfiler* p, const char* tip) {
    for (QToolButton* b : p->infoBtnBar)
        if (b->toolTip() == QLatin1String(tip)) return b;
    return nullptr;
}

// Logs on as the demo's administrator through the Login window, as an operator does.
void logOnAsDemoAdministrator(bool picture) {
    svc().security->Enable21Cfr = true;
    frmLogin login(mainWindow());
    login.show();
    login.UserName->setText(QStringLiteral("kadmin"));
    login.txtPassword->setText(QStringLiteral("Kestova1"));
    QTest::qWait(400);
    if (picture) helppics::save(&login, QStringLiteral("qs-login"), 760, {{login.UserName, {}, 1}, {login.txtPassword, {}, 2}, {login.cmdOK, {}, 3}});
    login.cmdOK->click();
    QTest::qWait(300);
}

// A short device log of the 530 Series, and the system log, for the overview and the viewer.
QString makeSignedLog() {
    Services& s = svc();
    loggingCls& log = *s.logging;
    const int16_t d = 1;
    // The loop's PV, SP and output, as the Logging button's set-up would tick them.
    for (int o = 0; o < 3; ++o) s.comms->tag(tagcol::DeviceLog, s.ctrlData->valPos[d] + o) = 1;
    log.autoAssignDeviceFileName(d);
    const QString file = log.deviceLogFileName[d];
    log.startDeviceLogging(d, QStringLiteral("Kestova System"));
    QTest::qWait(1500);
    log.writeDeviceFile(d, QStringLiteral("Door opened for sample"), QStringLiteral("B-104"), QStringLiteral("L-7"));
    QTest::qWait(6000);
    helppics::save(newest<QMdiSubWindow>(), QStringLiteral("logging-overview"));
    QTest::qWait(6000);
    log.stopDeviceLogging(d, QStringLiteral("Kestova System"));
    // The system log started before the other pictures, with its rows so far.
    const QString system = log.deviceLogFileName[kSystemLogSlot];
    log.stopLogging(QStringLiteral("Kestova System"));
    return system.isEmpty() ? file : system;
}
}  // namespace

int main(int argc, char* argv[]) {
    if (!helppics::makeOutputFolder()) return 2;
    // Settings, log files and the project stay in a folder of their own: a fresh home folder made
    // for the run (KESTOVA_HELP_HOME, so the pictures show the folders an operator has), else a
    // temporary one.
    QTemporaryDir scratchDir;
    const QString home = qEnvironmentVariable("KESTOVA_HELP_HOME");
    const QString scratch = home.isEmpty() ? scratchDir.path() : home;
    const QString data = home.isEmpty() ? scratch + QStringLiteral("/data") : home + QStringLiteral("/.local/share");
    if (home.isEmpty()) helppics::scratchFolders() << scratch;
    qputenv("XDG_CONFIG_HOME", (scratch + (home.isEmpty() ? QStringLiteral("/config") : QStringLiteral("/.config"))).toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    // The single-instance lock too: a station running elsewhere for this user does not stop it.
    QDir().mkpath(scratch + QStringLiteral("/runtime"));
    QFile::setPermissions(scratch + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (scratch + QStringLiteral("/runtime")).toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BRK Kestova"));
    QApplication::setOrganizationName(QStringLiteral("BRK"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The station's own icon on every window frame, as its main() gives it.
    QApplication::setWindowIcon(appIcon());
    saveToolbarIcons();

    // Where run-demo.sh puts the demo's copy.
    const QString project = data + QStringLiteral("/BRK/BRK Kestova/demo");
    copyTree(QStringLiteral(KESTOVA_SOURCE_DIR "/demo"), project);
    auto sim = std::make_unique<ControllerSim>(QStringLiteral("1:0,2:2,3:8,4:18,5:14"),
                                               QStringList{QStringLiteral("--preset"), QStringLiteral("--alarms"), QStringLiteral("--drift")});
    if (!sim->ready()) {
        std::fprintf(stderr, "The controller simulator did not start.\n");
        return 1;
    }
    {
        QFile in(project + QStringLiteral("/Modserv.ini"));
        in.open(QIODevice::ReadOnly);
        QByteArray ini;
        for (const QByteArray& line : in.readAll().split('\n'))
            ini += line.startsWith("PORT:=") ? "PORT:=" + sim->stationPort().toLocal8Bit() + "\r" : line, ini += '\n';
        in.close();
        QFile out(project + QStringLiteral("/Modserv.ini"));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(ini.trimmed() + "\r\n");
    }
    qputenv("KESTOVA_MODSERV_INI", (project + QStringLiteral("/Modserv.ini")).toLocal8Bit());
    QDir::setCurrent(project);
    // Messages are answered with their default button and printed, so nothing waits for a user.
    msg::setHandler([](const msg::Request& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(QString(r.text).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        return msg::defaultAnswer(r.style);
    });

    Services services;
    Services::setCurrent(&services);
    auto* splash = new frmSplash(services);
    splash->load();
    QTest::qWait(3500);
    frmMain* m = mainWindow();
    m->showNormal();
    m->setGeometry(0, 0, 1120, 760);
    QTest::qWait(6000);  // the first scan of every device
    startSystemLog();

    // Thumbnails and the main window.
    trigger("mnuAddBank1");
    trigger("mnuAddBank2");
    QTest::qWait(2500);
    frmMainDisplay* bank2 = newest<frmMainDisplay>();
    frmMainDisplay* bank1 = nullptr;
    for (QMdiSubWindow* w : m->mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* b = qobject_cast<frmMainDisplay*>(w); b && b != bank2) bank1 = b;
    if (bank1 && bank2) {
        bank1->move(10, 10);
        bank2->move(bank1->width() + 20, 10);
    }
    trigger("mnuAlarmLog");
    AlarmLog* alarms = services.alarmLog;
    alarms->setGeometry(10, bank1 ? bank1->height() + 20 : 320, 760, 210);
    QTest::qWait(3000);
    helppics::save(m, QStringLiteral("main-window"), 800);
    {
        // The quick start's map of the main window.
        QMdiSubWindow* logger = nullptr;
        for (QMdiSubWindow* w : m->mdiArea->subWindowList())
            if (static_cast<QWidget*>(w) == static_cast<QWidget*>(services.logger)) logger = w;
        helppics::save(m, QStringLiteral("qs-main-window"), 800,
                       {{m->menuBar(), {}, 1}, {bank1, {}, 2}, {alarms, {}, 3}, {logger, {}, 4}, {m->statusBar(), {}, 5}});
    }
    helppics::save(bank1, QStringLiteral("thumbnails"));
    if (bank1)
        helppics::save(bank1, QStringLiteral("qs-thumbnail"), 760,
                       {{bank1->Clabel[1], {}, 1}, {bank1->DeviceSelect[1], {}, 2}, {bank1->tempPV[1], {}, 3},
                        {bank1->tempSP[1], {}, 4}, {bank1->genNotesBtn[1], {}, 5}, {bank1->logBtn[1], {}, 6}});
    helppics::save(alarms, QStringLiteral("alarm-window"));
    {
        QRect firstRow = alarms->Grid1->visualRect(alarms->Grid1->model()->index(0, 0));
        firstRow.setRight(alarms->Grid1->viewport()->width() - 1);
        firstRow.moveTopLeft(alarms->Grid1->viewport()->mapTo(alarms, firstRow.topLeft()));
        helppics::save(alarms, QStringLiteral("qs-alarm-window"), 760,
                       {{alarms->Toolbar1, {}, 1}, {nullptr, firstRow, 2}, {alarms->AlmStatBar, {}, 3}});
    }
    if (bank1)
        shootModal(QStringLiteral("device-log-setup"), [bank1] { bank1->logBtn[1]->click(); });
    closeAll();
    alarms->showMinimized();

    trigger("mnuDigValues");
    QTest::qWait(2500);
    if (QMdiSubWindow* w = m->mdiArea->activeSubWindow()) {
        w->resize(w->width(), 420);
        QTest::qWait(1500);
        helppics::save(w, QStringLiteral("digital-values"));
    }
    closeAll();

    trigger("mnuTrend1");
    QTest::qWait(25000);
    helppics::save(m->mdiArea->activeSubWindow(), QStringLiteral("trend"));
    // An operator message in the system log, as Users, System Operator Message writes it.
    services.logging->writeMainLogFile(kSystemLogSlot, QStringLiteral("Door opened for sample"), QStringLiteral("."), QStringLiteral("."));
    closeAll();

    trigger("mnuChamberView");
    QTest::qWait(4000);
    if (auto* a = newest<frm_MainFacePlate>()) {
        helppics::save(a, QStringLiteral("astrel-detail"));
        a->mainViewTab->setCurrentIndex(1);
        a->askSchedulePath = [project](bool) { return project + QStringLiteral("/Schedules/Demo.txt"); };
        a->openScheduleFile();
        QTest::qWait(2000);
        helppics::save(a, QStringLiteral("astrel-schedule"));
        a->infoBtnBar[frm_MainFacePlate::TogglePlot]->click();
        QTest::qWait(1500);
        helppics::save(a, QStringLiteral("astrel-plot"));
        a->infoBtnBar[frm_MainFacePlate::TogglePlot]->click();
    }
    closeAll();

    trigger("mnuProfiler");
    QTest::qWait(4000);
    if (auto* p = newest<frmProfiler>()) {
        helppics::save(p, QStringLiteral("tseries-profiler"));
        // The help's worked example: warm to 50.0 in 30 minutes, hold an hour, cool to 25.0 in 45
        // minutes, end there; event 1 on while it holds.
        p->pTotalSegs->setValue(4);
        p->editor.setTotalStagesByUser(4);
        p->pGrid->refill();
        QTest::qWait(300);
        struct Cell {
            int row, column;
            const char* text;
        };
        const int ramp = 0, dwell = 1, end = 3;
        const int types[] = {ramp, dwell, ramp, end};
        for (int row = 1; row <= 4; ++row) p->editor.listClosed(1, row, types[row - 1]);
        for (const Cell& c : {Cell{1, 2, "50.0"}, Cell{1, 3, "0.30"}, Cell{2, 4, "1.00"}, Cell{3, 2, "25.0"}, Cell{3, 3, "0.45"},
                              Cell{4, 2, "25.0"}})
            p->editor.cellEdited(c.column, c.row, QString::fromLatin1(c.text));
        p->pGrid->refill();
        p->pGrid->setCurrentIndex(p->pGrid->model()->index(1, 1));
        p->editor.curRow = 2;
        p->editor.curCol = 1;
        p->setCurrentCell();
        QTest::qWait(300);
        if (!p->ev1Chk.isEmpty() && !p->ev1Chk[0]->isChecked()) p->ev1Chk[0]->click();
        QTest::qWait(1200);
        helppics::save(p, QStringLiteral("tseries-example"), 760,
                       {{p->pTotalSegs, {}, 1}, {p->pGrid->viewport(), {}, 2}, {p->ev1Chk.value(0), {}, 3}, {tool(p, "Save Profile"), {}, 4},
                        {tool(p, "Download Profile To Device"), {}, 5}});
        p->toolbarClicked(frmProfiler::TogglePlot);
        QTest::qWait(1200);
        helppics::save(p, QStringLiteral("tseries-example-plot"));
        p->toolbarClicked(frmProfiler::TogglePlot);
        p->profTab->setCurrentIndex(2);
        QTest::qWait(800);
        helppics::save(p, QStringLiteral("tseries-run"));
    }
    closeAll();
    trigger("mnuSVProfiler");
    QTest::qWait(4000);
    helppics::save(newest<frmProfiler>(), QStringLiteral("quillon-sv"));
    closeAll();

    trigger("mnuTune");
    QTest::qWait(10000);
    if (QMdiSubWindow* tune = m->mdiArea->activeSubWindow()) {
        // The tuning values as the operator reads them from the controller.
        for (QAction* a : tune->findChildren<QAction*>())
            if (a->text() == QLatin1String("Read values from control")) a->trigger();
        QTest::qWait(3000);
        helppics::save(tune, QStringLiteral("loop-tuning"));
    }
    closeAll();

    // A data file with a signature, in the viewer; the logging overview while the log runs.
    trigger("mnuLogOv");
    const QString file = makeSignedLog();
    closeAll();
    securityCls& sec = *services.security;
    logOnAsDemoAdministrator(true);
    msg::setInputHandler([](const QString&, const QString&) { return QStringLiteral("Reviewed and released"); });
    trigger("mnuHistory");
    QTest::qWait(1000);
    if (auto* v = newest<frmHistory>()) {
        services.fileIo->currentHistFileName = file;
        v->loadHistGrid();
        v->signDataFile();
        v->loadSigFile();
        QTest::qWait(800);
        v->resize(860, 520);
        QTest::qWait(500);
        helppics::save(v, QStringLiteral("data-file-viewer"));
        // The operator messages and the first loop's PV and SP over every row, selected as with
        // Ctrl held: two blocks.
        QTableView* grid = v->dataGrid();
        const QAbstractItemModel* rows = grid->model();
        const int last = rows->rowCount() - 1, message = 1, firstTag = 4;
        QItemSelection chosen(rows->index(0, message), rows->index(last, message));
        chosen.select(rows->index(0, firstTag), rows->index(last, firstTag + 1));
        grid->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
        v->plotHistData();
        QTest::qWait(4000);
        if (QMdiSubWindow* plot = m->mdiArea->activeSubWindow(); plot && plot != v) {
            plot->resize(760, 420);
            QTest::qWait(1000);
            helppics::save(plot, QStringLiteral("history-plot"));
        }
    }
    closeAll();

    shootModal(QStringLiteral("security-rights"), [] { trigger("mnuSecurity"); },
               [](QWidget* w) {
                   if (auto* f = qobject_cast<frmPasswords*>(w)) f->secTab->setCurrentIndex(2);
               });
    shootModal(QStringLiteral("device-setup"), [] { trigger("mnuClabels"); });
    shootModal(QStringLiteral("email-settings"), [] { trigger("mnuEmail"); });

    sec.Enable21Cfr = false;
    sim.reset();
    std::fflush(stderr);
    return helppics::failures() == 0 ? 0 : 1;
}
