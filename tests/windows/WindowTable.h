/*
 * Pairs a window's name with a function that brings that window up and hands it to a visitor. A
 * test picks an Entry and calls its open with the running fixture and a visitor; the opener works
 * the station through WindowOpener's menu, mdi and modal, and returns false when a step on the way
 * yields nothing. Modal dialogs are visited from inside their own event loop and closed
 * afterwards, while child windows stay open once the visitor returns. Some openers first change
 * station state that the window depends on, such as the security switch or a log flag, and do not
 * put it back, so an entry counts on the fixture's SetUp having run just before it.
 */
#pragma once
// Every window and dialog of the station and how the operator opens it over the demo project,
// with the title-bar buttons of its description: the table the window tests go through.
#include "alarms/AlmLogViewer.h"
#include "alarms/frmUserAlms.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "app/frmSplash.h"
#include "astrel/astrelMenu.h"
#include "astrel/frmExportSched.h"
#include "astrel/frmGaurSoak.h"
#include "astrel/frmSchedStart.h"
#include "astrel/frm_MainFacePlate.h"
#include "logging/frmHistory.h"
#include "logging/frmLogOv.h"
#include "logging/frmOpMessage.h"
#include "logging/frmSearch.h"
#include "platform/widgets/Grid.h"
#include "profilers/frmSVseries.h"
#include "profilers/frmTseries.h"
#include "profilers/profilerMenu.h"
#include "security/frmAuditView.h"
#include "thumbnails/DigitalValues.h"
#include "thumbnails/frmMainDisplay.h"
#include "thumbnails/frmNotes.h"
#include "trends/Ctrend1.h"
#include "trends/frmHistoryPlot.h"
#include "trends/frmTuneSettings.h"
#include "platform/charts/ChartColumns.h"
#include "trends/historyPlotData.h"
#include "trends/trendMenu.h"
#include "platform/widgets/WindowFrame.h"
#include "windows/StationWindows.h"

#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

// Entry names the class by reference in its opener's signature, so this declaration is enough
// here; the full class has to stand before the openers that call into it.
class WindowOpener;

namespace windowtable {

// An aggregate filled in by position, so the order of the fields matters to the whole table.
// Trailing fields may be left out: the frmMain entry gives a name and an opener and so gets three
// title-bar buttons and default layout options.
struct Entry {
    // Also the label a test parameter is printed with. The pointer is not owned, so it has to
    // outlive the table, as a string literal does.
    const char* name;
    // Opens the window and calls visit with it (inside the dialog's own loop for a modal one);
    // false when the window did not come up.
    std::function<bool(WindowOpener&, const std::function<void(QWidget*)>&)> open;
    // The title-bar buttons of its description; undescribed windows keep the usual three.
    frame::Buttons buttons = frame::Close | frame::Minimise | frame::Maximise;
    // Passed along for the layout check; when left out, the check's own defaults apply.
    layoutcheck::Options options = {};
};
// GoogleTest finds this by argument lookup, so it has to stay in Entry's namespace. Without it a
// failing parameter would be printed as raw bytes instead of the window's name.
inline void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

inline constexpr frame::Buttons kClose = frame::Close;
inline constexpr frame::Buttons kMinClose = frame::Close | frame::Minimise;
// No title-bar buttons has to be said outright, because an entry that leaves the field out gets
// three of them.
inline constexpr frame::Buttons kNone = frame::none();

// Starts from the check's defaults and changes the minimum row count alone, so rows(8) and rows(5)
// differ in nothing else.
inline layoutcheck::Options rows(int n) {
    layoutcheck::Options o;
    o.minRows = n;
    return o;
}
// A data file's columns are as many as its tags: they scroll sideways.
inline layoutcheck::Options cellsMayScroll() {
    layoutcheck::Options o;
    // Unlike scrolling(), this also sets a row minimum, so an entry that uses it must fill its
    // grid with at least five rows before the visit.
    o.allColumns = false;
    o.minRows = 5;
    return o;
}
// A grid of more columns than any screen holds: it scrolls sideways.
inline layoutcheck::Options scrolling() {
    layoutcheck::Options o;
    // The row minimum stays at the check's default; the column rule is all that is relaxed.
    o.allColumns = false;
    return o;
}
// With row numbers of four digits the error window's failure texts scroll sideways, whole.
inline layoutcheck::Options loggerGrid() {
    layoutcheck::Options o;
    // The exemption goes to one grid by name, and the default column rule stays in force. The name
    // is a plain string, so the compiler will not notice if the window's grid is renamed.
    o.scrollSideways = {QStringLiteral("errorGrid")};
    return o;
}
// The schedule grid has a column per loop, as many as fifteen: it scrolls sideways.
inline layoutcheck::Options scheduleGrid() {
    layoutcheck::Options o;
    o.scrollSideways = {QStringLiteral("profGrid")};
    return o;
}

// Finds a toolbar button the way an operator would, by its caption or its hint. The first match in
// toolbar order wins, and null means there is none. The bar itself must exist, since it is read
// without a test.
inline QAction* toolAction(QToolBar* bar, const QString& text) {
    // The comparison is exact, so letter case, word order and a mnemonic ampersand count.
    for (QAction* a : bar->actions())
        if (a->text() == text || a->toolTip() == text) return a;
    return nullptr;
}

}  // namespace windowtable

// The openers are free functions and lambdas, which cannot reach the fixture's protected members;
// this class forwards to them publicly. As it derives from the fixture, a test built on it gets
// the demo station from SetUp and has it taken down again in TearDown.
class WindowOpener : public StationWindowsTest {
public:
    // Public doors into the fixture for the table's openers.
    template <class W>
    W* childWindow() const { return child<W>(); }
    // Looks the item up by name in the main window and triggers it on the spot. If the item runs a
    // modal dialog, the call does not return until that dialog closes, which is why such items go
    // through modal().
    void menu(const char* item) { trigger(item); }
    // The open function must block in the dialog's event loop, because the visit is made by a
    // timer firing in that loop. Afterwards a dialog that is still up is rejected, so open can
    // return.
    bool modal(const std::function<void()>& open, const Visit& visit) { return visitModal(open, visit); }
    frmMain* mainWindow() const { return main; }
    // The same services the windows use, so what an opener changes here is seen by the windows it
    // opens next.
    Services& station() { return *services; }

    // A child window opened by a menu item.
    template <class W>
    bool mdi(const char* item, const Visit& visit) {
        // The menu comes first because the lookup goes through the windows already in the
        // workspace. W must itself be an MDI subwindow class, as the cast is made on the subwindow
        // and not on its contents. With several of one type open, the first in the list is taken.
        trigger(item);
        W* w = child<W>();
        if (!w) return false;
        visit(w);
        return true;
    }
};

namespace windowtable {

// The error window after `rows` failures of the highest node address, of every kind in turn, as
// the polling engine reports them; its row numbers grow as wide as `rows` has digits.
inline bool loggerWithFailures(WindowOpener& t, int rows, const std::function<void(QWidget*)>& visit) {
    // Ten codes, taken in rotation: row 13 uses index 13 % 10 = 3, which is code 6. Ten rows show
    // each code once, a thousand rows show each a hundred times.
    const qint16 codes[] = {1, 2, 3, 6, 16, -2, -3, -4, 0, 99};
    for (int r = 0; r < rows; ++r) t.station().logger->addRow(errorCls::loggerText(codes[r % std::size(codes)], 128));
    // SetUp leaves this window minimised, so it has to be restored before a visitor can look at it
    // at its working size.
    t.station().logger->showNormal();
    visit(t.station().logger);
    return true;
}

// The table, in the order of the menus.
inline const std::vector<Entry>& stationWindows() {
    using T = WindowOpener;
    using V = std::function<void(QWidget*)>;
    // Built on the first call and then shared by reference. The openers capture nothing and
    // receive the fixture as an argument, so the table can outlive the station of one test and
    // serve the next.
    static const std::vector<Entry> all = {
        {"frmMain",
         [](T& t, const V& v) {
             frmMain* m = t.mainWindow();
             // SetUp shows the main window at the full test screen; here it is looked at small. At
             // 96 dpi, with 15 twips to a pixel, this is 565 by 334 pixels.
             m->resize(twips::toPx(8475), twips::toPx(5010));
             // Delivers the queued layout requests now, so the visitor sees the children placed
             // for the new size and not for the old one.
             QCoreApplication::sendPostedEvents();
             v(m);
             return true;
         }},
        {"frmSplash",
         [](T& t, const V& v) {
             // Lives on the stack and is gone when the opener returns, so a visitor must not keep
             // the pointer.
             frmSplash s(t.station());
             s.show();
             v(&s);
             return true;
         }, kNone},
        {"frmAbout", [](T& t, const V& v) { return t.modal([&] { t.menu("mnuHelpAbout"); }, v); }, kNone},
        {"frmLogger",
         [](T& t, const V& v) {
             t.station().logger->showNormal();
             v(t.station().logger);
             return true;
         }, kMinClose},
        {"frmLogger_10failures", [](T& t, const V& v) { return loggerWithFailures(t, 10, v); }, kMinClose},
        {"frmLogger_1000failures", [](T& t, const V& v) { return loggerWithFailures(t, 1000, v); }, kMinClose, loggerGrid()},
        {"AlarmLog",
         [](T& t, const V& v) {
             AlarmLog* a = t.station().alarmLog;
             // Rows as the alarm scan writes them for the demo's devices.
             const ctrlDataCls& c = *t.station().ctrlData;
             // The index that picks the name is repeated as the second argument, 2 here and 3
             // below, so a change to one needs the same change to the other.
             a->wPlcAlmToGrid(c.deviceNames[2] + QStringLiteral(" - T Series Alarm 1 Active"), 2, 4, 10);
             a->wPlcAlmToGrid(c.deviceNames[3] + QStringLiteral(" - Loop Control Error"), 3, 4, 0);
             t.menu("mnuAlarmLog");
             v(a);
             return true;
         }, kMinClose},
        {"AlmLogViewer",
         [](T& t, const V& v) {
             AlarmLog* a = t.station().alarmLog;
             t.menu("mnuAlarmLog");
             // The button is taken by position, so this depends on the order of the alarm window's
             // buttons. The viewer is then asked for from the alarm window, which hands out null
             // if none came up.
             a->buttons[0]->trigger();
             if (!a->viewer()) return false;
             v(a->viewer());
             return true;
         }, kMinClose},
        {"frmUserAlms", [](T& t, const V& v) { return t.mdi<frmUserAlms>("mnuDeviceAlarms", v); }, kMinClose},
        {"frmEmailSettings", [](T& t, const V& v) { return t.modal([&] { t.menu("mnuEmail"); }, v); }, kClose},
        {"frmWebServer", [](T& t, const V& v) { return t.modal([&] { t.menu("mnuWeb"); }, v); }, kClose},
        {"frmRelayCard", [](T& t, const V& v) { return t.modal([&] { t.menu("mnuRelayCard"); }, v); }, kClose},
        {"DigitalValues", [](T& t, const V& v) { return t.mdi<DigitalValues>("mnuDigValues", v); }, kMinClose},
        {"frmMainDisplay_bank1", [](T& t, const V& v) { return t.mdi<frmMainDisplay>("mnuAddBank1", v); }, kClose},
        {"frmMainDisplay_bank2", [](T& t, const V& v) { return t.mdi<frmMainDisplay>("mnuAddBank2", v); }, kClose},
        {"frmNotes_general", [](T& t, const V& v) { return t.modal([] { frmNotes::openFor(0, frmNotes::Kind::General); }, v); }, kClose},
        {"frmNotes_service", [](T& t, const V& v) { return t.modal([] { frmNotes::openFor(2, frmNotes::Kind::Service); }, v); }, kClose},
        {"frmControlSetup", [](T& t, const V& v) { return t.modal([&] { t.menu("mnuClabels"); }, v); }, kClose, scrolling()},
        {"frmLoggingSetup", [](T& t, const V& v) { return t.modal([&] { t.menu("mnuDataSave"); }, v); }, kClose},
        {"frmDeviceLogSetup",
         [](T& t, const V& v) {
             t.menu("mnuLogOv");
             auto* ov = t.childWindow<frmLogOv>();
             if (!ov) return false;
             // The dialog is opened by a button sitting inside the overview's grid. findChild
             // returns the first one it meets; with no button the opener reports false and does
             // not wait for a dialog.
             auto* b = ov->findChild<Grid*>()->findChild<QPushButton*>();
             return b && t.modal([b] { b->click(); }, v);
         }, kClose},
        {"frmLogOv", [](T& t, const V& v) { return t.mdi<frmLogOv>("mnuLogOv", v); }, frame::Close | frame::Minimise | frame::Maximise, rows(5)},  // every demo device
        {"frmHistory", [](T& t, const V& v) { return t.mdi<frmHistory>("mnuHistory", v); }, kMinClose},
        {"frmHistory_loaded",
         [](T& t, const V& v) {
             // A data file of the demo's first device, as its device log writes it.
             loggingCls& log = *t.station().logging;
             log.autoAssignDeviceFileName(0);
             // A copy, so the file can still be found below whatever stopping the log does to the
             // slot's name.
             const QString file = log.deviceLogFileName[0];
             if (!log.startDeviceLogging(0, QStringLiteral("Operator"))) return false;
             // Twelve writes leave a margin over the five rows that cellsMayScroll asks for.
             for (int i = 0; i < 12; ++i) log.writeDeviceFile(0, QStringLiteral("Door opened"), QStringLiteral("B1"), QStringLiteral("L1"));
             // Logging ends before the file is read back, so the window loads a finished file.
             log.stopDeviceLogging(0, QStringLiteral("Operator"));
             t.menu("mnuHistory");
             auto* h = t.childWindow<frmHistory>();
             if (!h) return false;
             // loadHistGrid takes no file argument; the name reaches it through this shared field,
             // which therefore has to be set first.
             t.station().fileIo->currentHistFileName = file;
             if (!h->loadHistGrid()) return false;
             h->loadSigFile();
             v(h);
             return true;
         }, kMinClose, cellsMayScroll()},
        {"frmSearch",
         [](T& t, const V& v) {
             t.menu("mnuHistory");
             auto* h = t.childWindow<frmHistory>();
             if (!h) return false;
             toolAction(h->findChild<QToolBar*>(), QStringLiteral("Search"))->trigger();
             if (!h->searchWindow()) return false;
             v(h->searchWindow());
             return true;
         }, kMinClose},
        {"frmOpMessage",
         [](T& t, const V& v) {
             t.station().logging->deviceLogActive[kSystemLogSlot] = true;  // a running system log takes messages
             return t.mdi<frmOpMessage>("opMessage", v);
         }, kClose},
        {"frmHistoryPlot",
         [](T& t, const V& v) {
             HistoryPlotData d;
             d.title = QStringLiteral("Current File is demo.csv");
             // One list of x values serves both series, so each series needs three values to match
             // it, and columnTitles needs one title per series.
             d.columns = std::make_shared<ChartColumns>(std::vector<double>{45000.0, 45000.01, 45000.02},
                                                        std::vector<std::vector<double>>{{20.0, 21.0, 22.0}, {50.0, 51.0, 52.0}});
             d.columnTitles = {QStringLiteral("Chamber Temperature"), QStringLiteral("Chamber Humidity")};
             frmHistoryPlot* p = showHistoryPlot(*t.mainWindow()->mdiArea, d);
             if (!p) return false;
             v(p);
             return true;
         }, kMinClose},
        {"TrendSetup_history",
         [](T& t, const V& v) {
             HistoryPlotData d;
             // One series of two points is enough here, as the plot is just the way to its setup
             // dialog.
             d.columns = std::make_shared<ChartColumns>(std::vector<double>{45000.0, 45000.01}, std::vector<std::vector<double>>{{20.0, 21.0}});
             d.columnTitles = {QStringLiteral("Chamber Temperature")};
             frmHistoryPlot* p = showHistoryPlot(*t.mainWindow()->mdiArea, d);
             // A plot that did not open and a missing button both end as a null action, which the
             // return below turns into false.
             QAction* a = p ? toolAction(p->findChild<QToolBar*>(), QStringLiteral("Trend Setup")) : nullptr;
             return a && t.modal([a] { a->trigger(); }, v);
         }, kNone},
        {"Ctrend1", [](T& t, const V& v) { return t.mdi<Ctrend1>("mnuTrend1", v); }, kMinClose},
        {"TrendSetup_trend",
         [](T& t, const V& v) {
             t.menu("mnuTrend1");
             auto* w = t.childWindow<Ctrend1>();
             if (!w) return false;
             // The words stand the other way round from the history and tuning windows' "Trend
             // Setup", and the exact match in toolAction depends on it.
             QAction* a = toolAction(w->findChild<QToolBar*>(), QStringLiteral("Setup Trend"));
             return a && t.modal([a] { a->trigger(); }, v);
         }, kNone},
        {"frmTuneSettings", [](T& t, const V& v) { return t.mdi<frmTuneSettings>("mnuTune", v); }, kMinClose},
        {"TrendSetup_tuning",
         [](T& t, const V& v) {
             t.menu("mnuTune");
             auto* w = t.childWindow<frmTuneSettings>();
             if (!w) return false;
             QAction* a = toolAction(w->findChild<QToolBar*>(), QStringLiteral("Trend Setup"));
             return a && t.modal([a] { a->trigger(); }, v);
         }, kNone},
        {"frm_MainFacePlate", [](T& t, const V& v) { return t.mdi<frm_MainFacePlate>("mnuChamberView", v); }, kClose, scheduleGrid()},
        {"frm_MainFacePlate_schedNotes",
         [](T& t, const V& v) {
             t.menu("mnuChamberView");
             auto* f = t.childWindow<frm_MainFacePlate>();
             if (!f) return false;
             f->mainViewTab->setCurrentIndex(1);  // Schedules
             // The notes open within the face plate and not as a dialog, so the click returns at
             // once and the visitor is given the face plate itself.
             f->notesBtn->click();
             v(f);
             return true;
         }, kClose, scheduleGrid()},
        {"frmGaurSoak_waitFor",
         [](T& t, const V& v) {
             t.menu("mnuChamberView");
             auto* f = t.childWindow<frm_MainFacePlate>();
             return f && t.modal([f] { f->openScheduleOptions(frmGaurSoak::WaitFor); }, v);
         }, kClose},
        {"frmGaurSoak_guarSoak",
         [](T& t, const V& v) {
             t.menu("mnuChamberView");
             auto* f = t.childWindow<frm_MainFacePlate>();
             return f && t.modal([f] { f->openScheduleOptions(frmGaurSoak::GuarSoak); }, v);
         }, kClose},
        {"frmGaurSoak_loopsAutoStart",
         [](T& t, const V& v) {
             t.menu("mnuChamberView");
             auto* f = t.childWindow<frm_MainFacePlate>();
             return f && t.modal([f] { f->openScheduleOptions(frmGaurSoak::LoopsAutoStart); }, v);
         }, kClose},
        {"frmSchedStart",
         [](T& t, const V& v) {
             t.menu("mnuChamberView");
             auto* f = t.childWindow<frm_MainFacePlate>();
             if (!f) return false;
             // As the RUN button opens it for a downloaded schedule.
             frmSchedStart dlg(t.mainWindow(), [](int, const QString&) { return false; }, {});
             dlg.schedToStart = QStringLiteral("DEMO RAMP AND SOAK");
             dlg.setWindowTitle(QStringLiteral("Start Schedule: ") + dlg.schedToStart);
             // Fitted after the schedule name and title are set and before the dialog is shown, so
             // that its first size suits its contents.
             dlg.adjustSize();
             dlg.show();
             QCoreApplication::sendPostedEvents();
             v(&dlg);
             return true;
         }, kNone},
        {"frmExportSched",
         [](T& t, const V& v) {
             t.menu("mnuChamberView");
             auto* f = t.childWindow<frm_MainFacePlate>();
             return f && t.modal([f] { f->showExportSchedules(); }, v);
         }, kNone},
        {"frmTseries", [](T& t, const V& v) { return t.mdi<frmTseries>("mnuProfiler", v); }, kMinClose},
        {"frmSVseries", [](T& t, const V& v) { return t.mdi<frmSVseries>("mnuSVProfiler", v); }, kMinClose},
        {"frmLogin",
         [](T& t, const V& v) {
             // SetUp turns this off to open the menus to the test; the log-on command is run with
             // it on.
             t.station().security->Enable21Cfr = true;
             return t.modal([&] { t.menu("mnuLogOn"); }, v);
         }, kClose},
        {"frmChngPasswrd",
         [](T& t, const V& v) {
             // The demo's first user is logged on.
             securityCls& sec = *t.station().security;
             sec.Enable21Cfr = true;
             // The user is put in place directly, without the log-on dialog. Both names come from
             // row 0 of the user table, so they belong to the same person.
             sec.CurUserName = sec.UserAry(securityCls::userId, 0);
             sec.CurUserFullName = sec.UserAry(securityCls::fullName, 0);
             return t.modal([&] { t.menu("mnuChngPsswrd"); }, v);
         }, kClose},
        {"frmPasswords", [](T& t, const V& v) { return t.modal([&] { t.menu("mnuSecurity"); }, v); }, kClose, rows(8)},  // of 93 rights
        {"frmAuditView", [](T& t, const V& v) { return t.mdi<frmAuditView>("mnuAudit", v); }, kMinClose},
        {"frmAuditView_longActions",
         [](T& t, const V& v) {
             // Today's audit trail with actions as long as a cell holds, as the station writes them.
             securityCls& sec = *t.station().security;
             // Set before the writes below, which take no user argument.
             sec.CurUserFullName = QStringLiteral("Operator One");
             const QString note = QStringLiteral("Heater check door closed at step 4 after the soak, seal looked worn on the left "
                                                 "side and was reseated, chamber restarted and brought back to setpoint by hand");
             sec.writeAtrail(QStringLiteral("Chamber A"), QStringLiteral("Operator message -") + note);
             // Two hard cases for the columns: a name of twenty wide letters, and 224 characters
             // of which the last 200 have no space to wrap at.
             sec.writeAtrail(QString(20, QLatin1Char('W')), QStringLiteral("Opened audit trail file ") + QString(200, QLatin1Char('x')));
             // The note has 157 characters, so two of them and a space make 315, cut here to 256.
             sec.writeAtrail(QStringLiteral("System"), (note + QLatin1Char(' ') + note).left(256));
             // The window is opened after the entries are written, so they are in the trail by the
             // time it comes up.
             return t.mdi<frmAuditView>("mnuAudit", v);
         }, kMinClose, rows(1)},  // an action of a whole cell fills most of the grid
        // The platform's dialogs, as the windows open them.
        {"MsgBox",
         [](T& t, const V& v) {
             // The answer is dropped, so closing the box does not end the station although the
             // question is about exiting.
             return t.modal([&t] { msg::run({QStringLiteral("Exit - are you sure?"), msg::appTitle(), msg::Question | msg::YesNo}, t.mainWindow()); }, v);
         }, kClose},
        {"InputBox",
         [](T& t, const V& v) {
             t.menu("mnuAudit");
             auto* a = t.childWindow<frmAuditView>();
             // Another button taken by position, so a change in the audit window's button order
             // would open something else here.
             return a && t.modal([a] { a->buttons[3]->trigger(); }, v);  // Custom Audit Report
         }, kClose},
        {"FileDialog",
         [](T& t, const V& v) {
             t.menu("mnuChamberView");
             auto* f = t.childWindow<frm_MainFacePlate>();
             return f && t.modal([f] { f->schedButton(1); }, v);  // Open Schedule
         }, kClose},
    };
    return all;
}

}  // namespace windowtable
