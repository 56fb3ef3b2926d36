/*
 * Runs the station's main window: it builds the menus, sets up the Modbus bus with its polling
 * engine, and drives the periodic work from timers. commsTimer ticks the polling, guiTimer checks
 * the logging and refreshes the thumbnail windows, multiLogTimer ticks the logs, and secTimer
 * shows the clock and serves the status pages. Menu entries are registered under their object
 * names, by which configMainMenu hides them according to the screen options. Loops that yield to
 * the event loop check that a window still exists before using it. Leaving the program goes
 * through closeEvent, which ends the process itself.
 */
#include "app/frmMain.h"

#include "alarms/AduCardCls.h"
#include "alarms/StatusPages.h"
#include "alarms/WebPageCls.h"
#include "comms/commsCls.h"
#include "app/modeCommands.h"
#include "comms/pollingEngine.h"
#include "comms/screenConfigCls.h"
#include "core/LogCategories.h"
#include "core/Clock.h"
#include "core/ProcessExit.h"
#include "alarms/AlarmLog.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/guiCls.h"
#include "app/projectCommands.h"
#include "core/windowApiCls.h"
#include "app/windowCommands.h"
#include "logging/loggingCls.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/Twips.h"
#include "security/securityCls.h"
#include "app/securityMenu.h"
#include "thumbnails/frmMainDisplay.h"
#include "app/thumbnailMenu.h"
#include "trends/trendMenu.h"
#include "thumbnails/thumbnailBanks.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>

// The order of the steps matters: the panels exist before setStatusText writes to one, the menus
// before the connect functions receive this window, the bus before its channels, and the channels
// before the polling engine. The switch to real-time mode comes last because it is handed the
// whole window.
frmMain::frmMain() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("BRK Kestova"));
    resize(twips::toPx(8475), twips::toPx(5010));
    mdiArea = new QMdiArea(this);
    mdiArea->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdiArea);

    for (int i = 0; i < 3; ++i) {
        m_panel[i] = new QLabel(this);
        m_panel[i]->setTextFormat(Qt::PlainText);
        // Panel 0 takes the spare width for the status text. Panels 1 and 2, which onSecTick fills
        // with the date and the time, keep their natural size.
        statusBar()->addPermanentWidget(m_panel[i], i == 0 ? 1 : 0);
    }
    setStatusText(QStringLiteral("BRK Kestova:"));

    buildMenus();
    connectSecurityMenu(*this);
    connectWindowCommands(*this);
    connectProjectCommands(*this);
    connectThumbnailMenu(*this);
    // The lambda reads modbusBus when it is called. The bus is created only further down, so
    // passing the pointer itself here would hand over its value from before that.
    trendmenu::connectTrendMenu(*this, [this] { return modbusBus; });

    // Only the intervals are set here. Of these timers the constructor itself starts multiLogTimer
    // and secTimer, while commsTimer and guiTimer are started by resumeScanning, for example.
    commsTimer.setInterval(300);
    guiTimer.setInterval(500);
    multiLogTimer.setInterval(500);
    secTimer.setInterval(1000);
    dialerResetTimer.setInterval(1000);
    bool serialDamaged = false;
    modbusBus = new ModbusBus(modserv::read(&serialDamaged), this);
    if (serialDamaged)  // the line runs on what the file still gave, the defaults for the rest
        msg::box(QStringLiteral("The application has encountered an error while reading file\r\nModserv.ini. The file is damaged or missing.") +
                     modserv::damagedNote(),
                 msg::OKOnly);
    // Both channels belong to the one bus. The polling engine gets the two of them, and Modctl2 is
    // also the channel that commsCls uses for its writes, so it has to be assigned before such a
    // write is made.
    Modctl1 = modbusBus->channel();
    Modctl2 = modbusBus->channel();
    svc().comms->modbusWriteControl = Modctl2;
    polling = new pollingEngine(*Modctl1, *Modctl2, this);
    connect(polling, &pollingEngine::statusText, this, &frmMain::setStatusText);
    // The first complete scan may start the system log.
    connect(polling, &pollingEngine::scanComplete, this, [] {
        // This runs on every scanComplete signal, and the conditions decide: nothing is started
        // while the system log's slot is active or when logOnStartup is not 1. The error is caught
        // here because an exception must not leave a slot and travel through Qt's event loop.
        try {
            loggingCls& g = *svc().logging;
            if (!g.deviceLogActive[kSystemLogSlot] && g.logOnStartup == 1) g.inititatelogOnStartup();
        } catch (const KestovaError& e) {
            qCDebug(lcApp) << "start-up log skipped:" << e.failure().number << e.failure().description;
        }
    });
    connect(&commsTimer, &QTimer::timeout, this, &frmMain::onPollTick);
    polling->setTickTimer(&commsTimer);
    connect(&guiTimer, &QTimer::timeout, this, &frmMain::onGuiTick);
    connect(&multiLogTimer, &QTimer::timeout, this, [] { svc().logging->multiLogTick(); });
    connect(&secTimer, &QTimer::timeout, this, &frmMain::onSecTick);
    multiLogTimer.start();
    secTimer.start();
    // Called directly so that the date and time panels are filled at once and not only after the
    // first second.
    onSecTick();
    svc().webPage->statusPages().secTickCount = 0;  // the first real tick counts as the first

    // Load step: maximised (still hidden) and in real-time mode.
    setWindowState(Qt::WindowMaximized);
    onMnuRtModeClick();
}

// The name serves as the object name and as the key in m_items, so it must be unique: a second
// entry with the same name would replace the first in the map, and hide could no longer reach that
// one.
QAction* frmMain::add(QMenu* m, const QString& name, const QString& caption) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    m_items.insert(name, a);
    return a;
}

// Separators get names too, so that configMainMenu can hide a divider together with the entry it
// belongs to.
QAction* frmMain::separator(QMenu* m, const QString& name) {
    QAction* a = m->addSeparator();
    a->setObjectName(name);
    m_items.insert(name, a);
    return a;
}

// Without a parent the menu goes on the menu bar. Its own action is stored in m_items under the
// same name, so hiding that name removes the menu with everything in it.
QMenu* frmMain::addMenu(QMenu* parent, const QString& name, const QString& caption) {
    QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    m_menus.insert(name, m);
    m_items.insert(name, m->menuAction());
    return m;
}

void frmMain::buildMenus() {
    QMenu* file = addMenu(nullptr, QStringLiteral("mnuFile"), QStringLiteral("&File"));
    add(file, QStringLiteral("mnuOpen"), QStringLiteral("Load &Project"));
    add(file, QStringLiteral("mnuSave"), QStringLiteral("&Save Project"));
    separator(file, QStringLiteral("mnuSaveDash"));
    // The entry only asks the window to close. The question and the rights check are in
    // closeEvent, so the title bar's close button goes through them as well.
    connect(add(file, QStringLiteral("mnuFileExit"), QStringLiteral("E&xit")), &QAction::triggered, this,
            [this] { windowCommand(QStringLiteral("mnuFileExit"), [this] { close(); }); });

    QMenu* view = addMenu(nullptr, QStringLiteral("mnuView"), QStringLiteral("&View"));
    add(view, QStringLiteral("mnuChamberView"), QStringLiteral("&Astrel Detail View"));
    separator(view, QStringLiteral("mnuDashView"));
    add(view, QStringLiteral("mnuProfiler"), QStringLiteral("&T-Series Profiler"));
    separator(view, QStringLiteral("mnuDashProfile"));
    add(view, QStringLiteral("mnuSVProfiler"), QStringLiteral("&QuillonSV Detail View"));
    separator(view, QStringLiteral("mnuDashSVProfile"));
    add(view, QStringLiteral("mnuTune"), QStringLiteral("Single &Loop Tuning"));
    separator(view, QStringLiteral("mnuDashTuning"));
    add(view, QStringLiteral("mnuDigValues"), QStringLiteral("Di&gital Values"));
    add(view, QStringLiteral("mnuAlarmLog"), QStringLiteral("&Alarm Log"));
    separator(view, QStringLiteral("mnuDigDash"));
    QMenu* trends = addMenu(view, QStringLiteral("mnuTrends"), QStringLiteral("&Real Time Trends"));
    for (int n = 1; n <= 8; ++n) add(trends, QStringLiteral("mnuTrend%1").arg(n), QStringLiteral("Trend %1").arg(n));
    separator(view, QStringLiteral("trndDash"));
    add(view, QStringLiteral("mnuLogOv"), QStringLiteral("Lo&gging Overview"));
    separator(view, QStringLiteral("mnuOvDash"));
    add(view, QStringLiteral("mnuHistory"), QStringLiteral("Data &File Viewer"));
    add(view, QStringLiteral("mnuAudit"), QStringLiteral("Audit &Trail Viewer"));

    QMenu* banks = addMenu(nullptr, QStringLiteral("mnuControlBanks"), QStringLiteral("&Thumbnails"));
    static const char* groups[8] = {"Devices 1 to 16",  "Devices 17 to 32", "Devices 33 to 48",  "Devices 49 to 64",
                                    "Devices 65 to 80", "Devices 81 to 96", "Devices 97 to 112", "Devices 113 to 128"};
    static const char* bankCaptions[32] = {
        "Devices 1 - 4",     "Devices  5 - 8",    "Devices  9 - 12",   "Devices  13 - 16",  "Devices  17 - 20",
        "Devices  21 - 24",  "Devices  25 - 28",  "Devices  29 - 32",  "Devices 33 to 36",  "Devices 37 to 40",
        "Devices 41 to 44",  "Devices 45 to 48",  "Devices 49 to 52",  "Devices 53 to 56",  "Devices 57 to 60",
        "Devices 61 to 64",  "Devices 65 to 68",  "Devices 69 to 72",  "Devices 73 to 76",  "Devices 77 to 80",
        "Devices 81 to 84",  "Devices 85 to 88",  "Devices 89 to 92",  "Devices 93 to 96",  "Devices 97 to 100",
        "Devices 101 to 104", "Devices 105 to 108", "Devices 109 to 112", "Devices 113 to 116", "Devices 117 to 120",
        "Devices 121 to 124", "Devices 125 to 128"};
    for (int g = 0; g < 8; ++g) {
        QMenu* grp = addMenu(banks, QStringLiteral("cGroup%1").arg(g + 1), QString::fromLatin1(groups[g]));
        for (int b = 0; b < 4; ++b) {
            // Banks are numbered from 1 across the groups, four to a group. The third group (g =
            // 2) and its second entry (b = 1) give n = 10: mnuAddBank10 under cGroup3, with the
            // caption at index 9, "Devices 37 to 40".
            const int n = g * 4 + b + 1;
            add(grp, QStringLiteral("mnuAddBank%1").arg(n), QString::fromLatin1(bankCaptions[n - 1]));
        }
    }

    QMenu* setup = addMenu(nullptr, QStringLiteral("mnuSetup"), QStringLiteral("&Setup"));
    add(setup, QStringLiteral("mnuClabels"), QStringLiteral("&Device Setup"));
    separator(setup, QStringLiteral("mnuDsetupDash"));
    add(setup, QStringLiteral("mnuSecurity"), QStringLiteral("S&ystem Security"));
    separator(setup, QStringLiteral("mnuSecDash"));
    add(setup, QStringLiteral("mnuDataSave"), QStringLiteral("&System Data Logging"));
    separator(setup, QStringLiteral("mnuLogDash"));
    add(setup, QStringLiteral("mnuDeviceAlarms"), QStringLiteral("Software Device &Alarms"));
    separator(setup, QStringLiteral("alarmsDash"));
    add(setup, QStringLiteral("mnuRelayCard"), QStringLiteral("&Relay Card Settings"));
    separator(setup, QStringLiteral("mnuRelayDash"));
    add(setup, QStringLiteral("mnuEmail"), QStringLiteral("&Email Client Settings"));
    add(setup, QStringLiteral("mnuWeb"), QStringLiteral("&Web Server Settings"));

    QMenu* users = addMenu(nullptr, QStringLiteral("mnuUsers"), QStringLiteral("&Users"));
    add(users, QStringLiteral("mnuLogOn"), QStringLiteral("&Log On.."));
    add(users, QStringLiteral("mnuLogOff"), QStringLiteral("Log &Off.."));
    separator(users, QStringLiteral("mnuLogOffDash"));
    add(users, QStringLiteral("mnuCurUser"), QStringLiteral("C&urrent User"));
    separator(users, QStringLiteral("mnuCurUserDash"));
    add(users, QStringLiteral("mnuChngPsswrd"), QStringLiteral("&Change Password"));
    separator(users, QStringLiteral("mnuPswrdDash"));
    add(users, QStringLiteral("opMessage"), QStringLiteral("&System Operator Message"));

    QMenu* mode = addMenu(nullptr, QStringLiteral("menMode"), QStringLiteral("&Mode"));
    QAction* sim = add(mode, QStringLiteral("mnuSimMode"), QStringLiteral("&Simulation Mode"));
    QAction* rt = add(mode, QStringLiteral("mnuRtMode"), QStringLiteral("&Real Time Mode"));
    // No action group ties the two mode entries together, so Qt does not untick one when the other
    // is ticked.
    sim->setCheckable(true);
    rt->setCheckable(true);
    connect(sim, &QAction::triggered, this, &frmMain::mnuSimMode_Click);
    connect(rt, &QAction::triggered, this, &frmMain::onMnuRtModeClick);

    m_windowMenu = addMenu(nullptr, QStringLiteral("mnuWindow"), QStringLiteral("&Window"));
    connect(add(m_windowMenu, QStringLiteral("mnuWindowCascade"), QStringLiteral("&Cascade")), &QAction::triggered, this,
            [this] { windowCommand(QStringLiteral("mnuWinCascade"), [this] { cascade(); }); });
    connect(add(m_windowMenu, QStringLiteral("mnuWindowTileHorizontal"), QStringLiteral("Tile &Horizontal")),
            &QAction::triggered, this, [this] { windowCommand(QStringLiteral("mnuWinTileHorz"), [this] { tileHorizontal(); }); });
    connect(add(m_windowMenu, QStringLiteral("mnuWindowTileVertical"), QStringLiteral("Tile &Vertical")),
            &QAction::triggered, this, [this] { windowCommand(QStringLiteral("mnuWindowTileVertical"), [this] { tileVertical(); }); });
    // The window list is rebuilt each time the menu opens, so it follows titles and windows that
    // have changed since.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &frmMain::refreshWindowMenu);

    QMenu* help = addMenu(nullptr, QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    add(help, QStringLiteral("mnuEhelp"), QStringLiteral("&Kestova Help"));
    separator(help, QStringLiteral("mnuHelpDash"));
    add(help, QStringLiteral("mnuHelpAbout"), QStringLiteral("&About "));
}

void frmMain::setStatusText(const QString& text) { m_panel[0]->setText(text); }
QString frmMain::statusText() const { return m_panel[0]->text(); }

void frmMain::hide(const QString& name) {
    // A name that is not registered gives a null action and is ignored.
    if (QAction* a = m_items.value(name)) a->setVisible(false);
}

// Applies the screen options to the menus by hiding entries. It does not show any again, so an
// entry hidden by one call stays hidden even if its option has changed by the next.
void frmMain::configMainMenu() {
    struct Rule {
        int option;
        int parent;  // -1: none
        std::initializer_list<const char*> items;
    };
    // Each rule ties an option number to the entries it hides and, for an entry inside a menu, to
    // the option of that menu. Where a separator is listed too, it disappears with its entry.
    static const Rule rules[] = {
        {0, -1, {"mnuOpen", "mnuSave", "mnuSaveDash"}},
        {1, -1, {"mnuChamberView", "mnuDashView"}},
        {6, -1, {"mnuProfiler", "mnuDashProfile"}},
        {7, -1, {"mnuTune", "mnuDashTuning"}},
        {8, -1, {"mnuDigValues"}},
        {9, -1, {"mnuTrends", "trndDash"}},
        {10, -1, {"mnuLogOv", "mnuOvDash"}},
        {11, -1, {"mnuHistory"}},
        {12, -1, {"mnuAudit"}},
        {13, -1, {"mnuControlBanks"}},
        {14, 13, {"cGroup1"}}, {15, 13, {"cGroup2"}}, {16, 13, {"cGroup3"}}, {17, 13, {"cGroup4"}},
        {18, 13, {"cGroup5"}}, {19, 13, {"cGroup6"}}, {20, 13, {"cGroup7"}}, {21, 13, {"cGroup8"}},
        {22, -1, {"mnuSetup"}},
        {23, 22, {"mnuClabels", "mnuDsetupDash"}},
        {24, 22, {"mnuSecurity", "mnuSecDash"}},
        {25, 22, {"mnuDataSave", "mnuLogDash"}},
        {26, 22, {"mnuDeviceAlarms", "alarmsDash"}},
        {27, 22, {"mnuRelayCard", "mnuRelayDash"}},
        {28, 22, {"mnuEmail"}},
        {29, 22, {"mnuWeb"}},
        {30, -1, {"mnuUsers"}},
        {31, 30, {"mnuLogOn", "mnuLogOff", "mnuLogOffDash"}},
        {32, 30, {"mnuCurUser", "mnuCurUserDash"}},
        {33, 30, {"mnuChngPsswrd", "mnuPswrdDash"}},
        {34, 30, {"opMessage"}},
        {35, -1, {"menMode"}},
    };
    try {
        const screenConfigCls& sc = *svc().screenConfig;
        for (const Rule& r : rules) {
            // Exact, case-sensitive comparisons: "false" or "False " hide nothing.
            if (sc.screenOption(r.option, 1) != QLatin1String("False")) continue;
            // A child rule counts only while its parent option is exactly "True". With option 13
            // at "False" the whole Thumbnails menu is already hidden and rules 14 to 21 are passed
            // over. With 13 at "True" and 14 at "False", only cGroup1 goes.
            if (r.parent >= 0 && sc.screenOption(r.parent, 1) != QLatin1String("True")) continue;
            for (const char* name : r.items) hide(QString::fromLatin1(name));
        }
    } catch (...) {
        // What was hidden before the error stays hidden, and the remaining entries stay visible.
        msg::box(QStringLiteral("The application has encountered an error while\r\nconfiguring the main menu items."),
                 msg::Critical | msg::OKOnly);
    }
}

// Tells whether a display window is open, and if so has already informed the user, so a caller
// only needs to give up its operation on true.
bool frmMain::displayWindowsOpen() {
    static const QStringList displayClasses = {
        QStringLiteral("frmMainDisplay"), QStringLiteral("frm_MainFacePlate"), QStringLiteral("Ctrend1"),
        QStringLiteral("DigitalValues"),  QStringLiteral("frmTuneSettings"),   QStringLiteral("frmTseries"),
        QStringLiteral("frmLogOv"),       QStringLiteral("frmSVseries")};
    const QList<QMdiSubWindow*> windows = mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* w : windows) {
        QApplication::processEvents();
        // processEvents may have closed and deleted windows from the copied list. The pointer is
        // therefore looked up in a fresh list before it is used.
        if (!mdiArea->subWindowList().contains(w)) continue;  // closed meanwhile
        // The comparison is by exact class name, so a new kind of display window, even one derived
        // from a listed class, needs its own entry in the list.
        if (displayClasses.contains(QString::fromLatin1(w->metaObject()->className()))) {
            msg::box(QStringLiteral("This operation is not available while display windows are\r\nvisible. Please close display windows and try again."),
                     msg::Information | msg::OKOnly);
            return true;
        }
    }
    return false;
}

QMdiSubWindow* frmMain::addChild(QMdiSubWindow* w) {
    // The area becomes the window's parent and so takes over its ownership.
    mdiArea->addSubWindow(w);
    return w;
}

// Runs a menu command and reports a KestovaError to the user under the given key. Exceptions of
// other types pass through to the caller.
void frmMain::windowCommand(const QString& key, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const KestovaError& e) {
        svc().error->errorToUser(key, e.failure());
    }
}

void frmMain::cascade() { mdiArea->cascadeSubWindows(); }

// Tiling one above the other (horizontal) or side by side (vertical); minimised windows stay put.
static void tile(QMdiArea* area, bool horizontal) {
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->isVisible() && !w->isMinimized()) shown << w;
    // Returning here also keeps the divisions below from dividing by zero.
    if (shown.isEmpty()) return;
    const QRect r = area->viewport()->rect();
    const int n = static_cast<int>(shown.size());
    for (int i = 0; i < n; ++i) {
        // A maximised window is brought back to normal first, so that the geometry set next takes
        // effect as its tile.
        shown[i]->showNormal();
        if (horizontal) {
            // Whole-number division leaves the remainder unused at the edge. With 500 pixels and 3
            // windows each is 166 high, at 0, 166 and 332, and 2 pixels stay free at the bottom.
            const int h = r.height() / n;
            shown[i]->setGeometry(0, i * h, r.width(), h);
        } else {
            const int w = r.width() / n;
            shown[i]->setGeometry(i * w, 0, w, r.height());
        }
    }
}

void frmMain::tileHorizontal() { tile(mdiArea, true); }
void frmMain::tileVertical() { tile(mdiArea, false); }

void frmMain::refreshWindowMenu() {
    // m_windowList also holds the separator from the last build, so the whole old block goes and
    // the fixed entries above it stay. deleteLater puts off the deletion until control is back in
    // the event loop, in case an action is still in use.
    for (QAction* a : m_windowList) {
        m_windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowList.clear();
    const QList<QMdiSubWindow*> windows = mdiArea->subWindowList();
    if (!windows.isEmpty()) m_windowList << m_windowMenu->addSeparator();
    int n = 1;
    for (QMdiSubWindow* w : windows) {
        // The number after the ampersand makes its first digit the shortcut key, so the tenth
        // window shares 1 with the first. The title is put in last, so a percent sequence in it is
        // not taken for a placeholder.
        QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == mdiArea->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w] {
            // Activating alone would leave a minimised window minimised.
            if (w->isMinimized()) w->showNormal();
            mdiArea->setActiveSubWindow(w);
        });
        m_windowList << a;
    }
}

void frmMain::onMnuRtModeClick() { modes::realTimeMode(*this); }

void frmMain::mnuSimMode_Click() { modes::simulationMode(*this); }

void frmMain::onPollTick() { polling->tick(); }

frmMainDisplay* frmMain::addControlBank(int16_t theBankNumber, const QString& displayBank) {
    // Each step that fails is skipped and the next one runs.
    auto step = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const KestovaError& e) {
            qCDebug(lcApp) << "GUI tick step skipped:" << e.failure().number << e.failure().description;
        } catch (const std::exception& e) {
            qCDebug(lcApp) << "GUI tick step skipped:" << e.what();
        }
    };
    auto* bank = new frmMainDisplay;
    addChild(bank);
    // Set before the steps because onGuiTick passes this number on with every refresh. displayBank
    // is used only as text in the title.
    bank->controllerBank = theBankNumber;
    step([&] { bank->setWindowTitle(QStringLiteral("Device Thumbnail - Bank ") + displayBank); });
    step([&] { bank->placeFromSettings(); });
    step([&] { bank->setFormObjects(); });
    // Shown last so that the window appears already titled, placed and filled. If one of those
    // steps failed it is shown all the same.
    bank->show();
    return bank;
}

void frmMain::refreshThumbnailSlot(frmMainDisplay& bank, int slot, int16_t controllerBank) {
    thumbs::refreshPanel(bank, slot, controllerBank);
}

void frmMain::onGuiTick() {
    guiCls& g = *svc().gui;
    if (g.updateInProgress) return;  // a tick that yields never starts another inside itself
    // The yield below can deliver the next timeout while this one is still working, so the flag is
    // raised before anything else is done.
    g.updateInProgress = true;
    try {
        // An error here ends this tick's work, so the windows are not refreshed until the next
        // tick.
        svc().logging->checkLogging();
        // A window may go while the tick yields; only those still there are visited.
        QList<QPointer<QMdiSubWindow>> windows;
        for (QMdiSubWindow* w : mdiArea->subWindowList(QMdiArea::CreationOrder)) windows << w;
        for (const QPointer<QMdiSubWindow>& alive : windows) {
            QApplication::processEvents();
            // The cast comes after the yield: a window deleted meanwhile has turned its QPointer
            // null, and the cast of null, like that of another kind of window, gives null and is
            // passed over. The four slots are then refreshed without a yield in between.
            if (auto* bank = qobject_cast<frmMainDisplay*>(alive.data()))
                for (int s = 0; s < 4; ++s) refreshThumbnailSlot(*bank, s, bank->controllerBank);
        }
    } catch (const KestovaError& e) {
        qCDebug(lcApp) << "GUI refresh step skipped:" << e.failure().number << e.failure().description;
    } catch (...) {
        qCDebug(lcApp) << "GUI refresh step skipped";
    }
    // Reached after success and after an error alike, since both handlers swallow the exception.
    // If the flag stayed set, every later tick would return at once.
    g.updateInProgress = false;
}

void frmMain::onSecTick() {
    Services& s = svc();
    // The clock is read once for both panels, so date and time agree even at midnight.
    const QDateTime now = clockx::now();
    m_panel[1]->setText(clockx::dateText(now.date()));
    m_panel[2]->setText(clockx::timeText(now.time()));
    // The status pages every 30 ticks and the automatic log-out.
    s.webPage->statusPages().secTick();
}

void frmMain::closeEvent(QCloseEvent* e) {
    // The close is refused from the start, so every early return leaves the window open. A
    // confirmed exit does not accept the event either, but ends the process at the bottom.
    e->ignore();
    try {
        // The question comes before the rights check, so a No ends the matter without validating
        // the user.
        if (msg::box(QStringLiteral("Exit - are you sure?"), msg::Question | msg::YesNo) != msg::Yes) return;
        if (!svc().security->validateUser(93, QStringLiteral("System"), QStringLiteral("Exit Application"))) return;
    } catch (const KestovaError& err) {
        svc().error->errorToUser(QStringLiteral("mnuFileExit"), err.failure());
        return;
    }
    // Each step of the exit that fails is skipped.
    for (QMdiSubWindow* w : mdiArea->subWindowList()) w->close();
    // The timers stop before the logs are closed, so no poll, refresh or log tick can start while
    // that is going on.
    commsTimer.stop();
    guiTimer.stop();
    multiLogTimer.stop();
    // Running logs get their closing row and signature record.
    try {
        // Caught so that a log that cannot be closed keeps neither the relay device open nor the
        // program running.
        svc().logging->stopAllAtExit();
    } catch (const KestovaError& e) {
        qCDebug(lcApp) << "closing the logs failed:" << e.failure().number << e.failure().description;
    }
    svc().aduCard->closeAduDev();
    processexit::endNow(0);
}

// Stops polling, display refresh and, if there is an alarm log, its timer. multiLogTimer and
// secTimer go on, so the clock, the status pages and the automatic log-out still work during a
// pause. resumeScanning is the counterpart.
void frmMain::pauseScanning() {
    commsTimer.stop();
    guiTimer.stop();
    if (AlarmLog* a = svc().alarmLog) a->Timer1.stop();
}

void frmMain::resumeScanning() {
    // Each timer starts a full interval afresh, so the first poll comes 300 ms after resuming and
    // the first refresh after 500 ms. Calling this while they run merely restarts the intervals.
    commsTimer.start();
    guiTimer.start();
    if (AlarmLog* a = svc().alarmLog) a->Timer1.start();
}

// Null before the services exist and also when the shell is not a frmMain, so callers must test
// the result.
frmMain* stationMainWindow() { return Services::exists() ? dynamic_cast<frmMain*>(svc().shell) : nullptr; }
