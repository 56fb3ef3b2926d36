/*
 * Connects the window-opening menu commands of the main window to their handlers. Two templates
 * carry the common path: openChild makes a lasting window inside the main area and openModal runs
 * a dialog until it is closed; both check the right first, then a refusal test, and run the rest
 * in guarded steps. The history viewer gets extra connections that send its parsed data to the
 * plot window. The help commands look up a file on disk, which a shared override path can replace.
 */
#include "app/windowCommands.h"

#include "alarms/AlarmLog.h"
#include "alarms/frmEmailSettings.h"
#include "alarms/frmRelayCard.h"
#include "alarms/frmUserAlms.h"
#include "alarms/WebPageCls.h"
#include "alarms/frmWebServer.h"
#include "astrel/astrelMenu.h"
#include "comms/commsCls.h"
#include "comms/frmControlSetup.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "app/frmAbout.h"
#include "app/frmMain.h"
#include "logging/frmHistory.h"
#include "logging/plotData.h"
#include "logging/frmLogOv.h"
#include "logging/frmLoggingSetup.h"
#include "logging/frmOpMessage.h"
#include "logging/loggingCls.h"
#include "platform/charts/ChartView.h"
#include "platform/widgets/HelpViewer.h"
#include "platform/widgets/MsgBox.h"
#include "profilers/profilerMenu.h"
#include "security/frmAuditView.h"
#include "security/securityCls.h"
#include "thumbnails/DigitalValues.h"
#include "trends/frmHistoryPlot.h"
#include "trends/historyPlotData.h"
#include "security/RightWindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

namespace {
// When the menu item is greyed. BeforeLoading does it before the window is built; AfterShowing
// does it near the end, so a window that could not be built leaves the item enabled.
enum class Disable { No, BeforeLoading, AfterShowing };
enum class OnFailure { Skip, Report };

// Runs one step; a failure is reported under the command's name or skipped, and the command goes on.
void step(OnFailure f, const QString& name, const std::function<void()>& fn) {
    // A failure ends fn at the throwing line, but the caller's next step still runs. Only
    // KestovaError is caught here.
    try {
        fn();
    } catch (const KestovaError& e) {
        if (f == OnFailure::Report) svc().error->errorToUser(name, e.failure());
    }
}

// Number 0 stands for a command that needs no right, and the security object is then not asked.
bool right(int16_t number) { return number == 0 || svc().security->CheckUserLevel(number); }

// Opens a window of type W in the main area. Construction, placing, showing and greying are
// separate steps, so a failed placement, for example, does not keep the window from being shown.
// Nothing is changed, not even the menu item, before the right and the refusal test have passed.
template <typename W>
void openChild(frmMain& main, const char* item, int16_t rightNo, double w, double h, Disable disable, OnFailure f,
               const QString& name, const std::function<bool()>& refused = {}) {
    if (!right(rightNo)) return;
    // The test returns true to stop the command and shows any message itself; an empty one refuses
    // nothing.
    if (refused && refused()) return;
    QAction* a = main.item(QString::fromLatin1(item));
    if (disable == Disable::BeforeLoading) step(f, name, [a] { a->setEnabled(false); });
    W* win = nullptr;
    step(f, name, [&] { win = new W; });
    // Construction failed and was already handled by step; the lines below need a window.
    if (!win) return;
    step(f, name, [&] {
        main.addChild(win);
        win->place(w, h);
    });
    step(f, name, [&] { win->show(); });
    // Windows opened without a right are not registered.
    if (rightNo > 0) rightwindows::opened(win, rightNo);
    if (disable == Disable::AfterShowing) step(f, name, [a] { a->setEnabled(false); });
}

// opened and closed run once the window is loaded and once it has closed.
template <typename D>
void openModal(frmMain& main, int16_t rightNo, OnFailure f, const QString& name, const std::function<bool()>& refused = {},
               const std::function<void()>& opened = {}, const std::function<void()>& closed = {}) {
    if (!right(rightNo)) return;
    if (refused && refused()) return;
    // The dialog lives on the stack inside this one step. exec blocks until the user closes it, so
    // closed runs after that, while dlg still exists.
    step(f, name, [&] {
        D dlg(&main);
        if (rightNo > 0) rightwindows::opened(&dlg, rightNo);
        if (opened) opened();
        dlg.exec();
        if (closed) closed();
    });
}

// Used as a refusal test: it stops a command until all devices have been scanned.
bool notAllScanned() { return !svc().comms->allDevicesScanned(); }

}  // namespace

void connectHistoryPlot(frmHistory& v, QMdiArea& area) {
    // The History command visits every open viewer each time it runs. This mark keeps an older
    // viewer from being connected twice, which would show each plot twice.
    if (v.property("plotConnected").toBool()) return;
    v.setProperty("plotConnected", true);
    // The plot window is made (hidden) as a plot begins, while the worker parses.
    QObject::connect(&v, &frmHistory::plotStarted, &v, [&area] { historyPlotWindow(area); });
    QObject::connect(&v, &frmHistory::plotReady, &v, [&area](std::shared_ptr<const plotdata::Result> r, const QString& name) {
        if (!r) return;
        HistoryPlotData d;
        d.title = QStringLiteral("Current File is ") + name;
        // The parsed columns go to the chart as they are: one time column for all channels.
        d.columns = r->columns;
        // The notes of all channels go into one list, each tagged with its channel number, while
        // the titles keep the channel order.
        for (const plotdata::Channel& c : r->channels) {
            for (const plotdata::Note& n : c.notes) d.notes.push_back({c.number, n.x, n.text});
            d.columnTitles << c.title;
        }
        showHistoryPlot(area, d);
    });
    QObject::connect(&v, &frmHistory::rowTimeChosen, &v, [&area](double days) {
        frmHistoryPlot* h = historyPlotWindow(area);
        // The cursor is moved only when the user can see it: the plot is visible and its cursor is
        // switched on.
        if (!h->isVisible() || !h->iPlotX->cursorVisible()) return;
        const double span = h->iPlotX->span(ChartView::X);
        // The cursor position is a percentage of the shown time axis. With an axis from day 10
        // spanning 4 days, a row at day 11 gives (11 - 10) / 4 * 100 = 25. The test on span avoids
        // a division by zero.
        if (span > 0) h->iPlotX->setCursorPosition((days - h->iPlotX->min(ChartView::X)) / span * 100.0);
    });
}

namespace {

QString& helpFileOverride() {
    // A function-local static is built at first use, so the setter and helpFilePath share one path
    // whatever the order of calls.
    static QString path;
    return path;
}

void showHelp(frmMain& main) {
    // This changes the working directory of the whole process, not just of the help viewer.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    const QString file = helpFilePath();
    // The viewer is handed the callback below. If the main window is destroyed before it is
    // called, the pointer turns null and no box is shown.
    QPointer<frmMain> owner(&main);
    auto missing = [owner] {
        if (owner) msgBoxPos(QStringLiteral("Help file damaged or missing!"), msg::Critical | msg::OKOnly, QStringLiteral("Help"), owner);
    };
    // Whenever no help window comes up: no file, or a viewer that could not show it.
    if (file.isEmpty()) missing();
    else helpviewer::open(file, &main, missing);
}
}  // namespace

void setHelpFileOverride(const QString& path) { helpFileOverride() = path; }

QString helpFilePath() {
    // An override that names no file gives an empty path; it does not fall back to the help beside
    // the program.
    if (!helpFileOverride().isEmpty()) return QFileInfo(helpFileOverride()).isFile() ? helpFileOverride() : QString();
    const QString dir = QCoreApplication::applicationDirPath();
    // The first existing candidate wins, so the help folder beside the program goes before the
    // docs folder one level up. canonicalFilePath removes the ".." from the second.
    for (const QString& candidate : {dir + QStringLiteral("/help/KestovaHelp.html"), dir + QStringLiteral("/../docs/help/KestovaHelp.html")})
        if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).canonicalFilePath();
    return QString();
}

void connectWindowCommands(frmMain& main) {
    auto on = [&main](const char* item, std::function<void()> fn) {
        QObject::connect(main.item(QString::fromLatin1(item)), &QAction::triggered, &main, std::move(fn));
    };
    frmMain* m = &main;
    on("mnuDigValues", [m] {
        openChild<DigitalValues>(*m, "mnuDigValues", 44, 4200, 3465, Disable::AfterShowing, OnFailure::Report, QStringLiteral("mnuDigiValues"));
    });
    on("mnuAlarmLog", [] {
        // The alarm log already exists as a service, so it is restored and brought to the front,
        // never created here. No right is checked.
        AlarmLog* a = svc().alarmLog;
        if (!a) return;
        a->showNormal();
        a->setFocus();
        if (a->mdiArea()) a->mdiArea()->setActiveSubWindow(a);
    });
    on("mnuLogOv", [m] {
        openChild<frmLogOv>(*m, "mnuLogOv", 0, 7140, 3465, Disable::AfterShowing, OnFailure::Report, QStringLiteral("mnuLogOv_Click"));
    });
    on("mnuHistory", [m] {
        openChild<frmHistory>(*m, "mnuHistory", 52, 6765, 5295, Disable::BeforeLoading, OnFailure::Skip, QString());
        // openChild returns nothing and may have been refused, so all history windows are visited;
        // those already connected are passed over.
        for (QMdiSubWindow* w : m->mdiArea->subWindowList())
            if (auto* v = qobject_cast<frmHistory*>(w)) connectHistoryPlot(*v, *m->mdiArea);
    });
    on("mnuAudit", [m] {
        openChild<frmAuditView>(*m, "mnuAudit", 62, 6765, 4050, Disable::BeforeLoading, OnFailure::Skip, QString());
    });
    // The page flag is only stored: nothing reads it and the page cycle goes on while either
    // window is open. Device Setup clears it as it opens and sets it as it closes.
    const auto pageFlag = [](bool on) { return [on] { svc().webPage->webpageUpdateDisable = on; }; };
    on("mnuClabels", [m, pageFlag] {
        openModal<frmControlSetup>(
            *m, 67, OnFailure::Report, QStringLiteral("mnuLabels"),
            [m] {
                // Open display windows stop the command without a box from this code; active
                // logging stops it with the message below.
                if (m->displayWindowsOpen()) return true;
                if (!svc().logging->anyLogActive()) return false;
                msg::box(QStringLiteral("Device activation mode can not\r\nbe modified while logging data!"), msg::Information | msg::OKOnly);
                return true;
            },
            pageFlag(false), pageFlag(true));
    });
    on("mnuDataSave", [m] { openModal<frmLoggingSetup>(*m, 69, OnFailure::Skip, QString(), notAllScanned); });
    on("mnuDeviceAlarms", [m] {
        openChild<frmUserAlms>(*m, "mnuDeviceAlarms", 0, 9645, 6480, Disable::AfterShowing, OnFailure::Report,
                               QStringLiteral("mnuDeviceAlarms_Click"), notAllScanned);
    });
    on("mnuRelayCard", [m] { openModal<frmRelayCard>(*m, 85, OnFailure::Skip, QString()); });
    on("mnuEmail", [m] { openModal<frmEmailSettings>(*m, 79, OnFailure::Skip, QString()); });
    // Web Server Settings sets the flag as it opens; the window clears it as it closes.
    on("mnuWeb", [m, pageFlag] { openModal<frmWebServer>(*m, 83, OnFailure::Skip, QString(), {}, pageFlag(true)); });
    on("mnuChamberView", [m] {
        astrel::DetailViewPorts p;
        // Filled at each click, so the ports carry the bus the main window holds at that moment.
        p.bus = m->modbusBus;
        // Schedule start and stop leave their marker rows in the device's running log.
        p.writeDeviceFile = [](int16_t device, const QString& user, const QString& batch, const QString& lot) {
            return svc().logging->writeDeviceFile(device, user, batch, lot);
        };
        astrel::mnuChamberView_Click(p);
    });
    on("opMessage", [m] { frmOpMessage::open(m->mdiArea); });
    // The profilers' transfers wait while a poll read is still on the wire.
    const auto profilerLink = [m] { return ProfilerLink{m->modbusBus, [m] { return m->Modctl1 && m->Modctl1->transactionBusy(); }}; };
    // The link is built at the click, not at connection time. Its busy test is evaluated when it
    // is called, and answers false while there is no Modctl1.
    on("mnuProfiler", [profilerLink] { openTseriesProfiler(profilerLink()); });
    on("mnuSVProfiler", [profilerLink] { openSvProfiler(profilerLink()); });
    on("mnuEhelp", [m] { showHelp(*m); });
    on("mnuHelpAbout", [m] {
        step(OnFailure::Report, QStringLiteral("mnuHelpAbout"), [m] {
            auto* about = new frmAbout(m);
            about->exec();
        });
    });
}
