/*
 * Shows the alarm rows in a grid and turns toolbar clicks and double-clicks into commands on them.
 * The rows live in m_rows; its signals insert, redraw or remove the grid row of the same index, so
 * grid and list must stay in the same order. Acknowledging and clearing are passed to m_rows,
 * which asks the questions and reports back by signal, while export and print read the grid
 * itself. A timer, started from outside through startScan, drives m_scan, which shares m_rows.
 * Closing only minimises the window.
 */
#include "alarms/AlarmLog.h"

#include "alarms/AlmLogViewer.h"
#include "alarms/GridExport.h"
#include "core/Clock.h"
#include "core/MMsgBoxPos.h"
#include "core/NameLimits.h"
#include "core/PrintChoice.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "platform/files/Settings.h"
#include "platform/files/TextFile.h"
#include "platform/peripherals/Printing.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/NameWidth.h"
#include "platform/widgets/SnapBackSize.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/ViewerFrame.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>

namespace {
// Text colours of a row, before and after it is acknowledged.
const QColor kNew(255, 0, 0);
const QColor kAcknowledged(0, 0, 255);
}  // namespace

AlarmLog::AlarmLog(QWidget* parent) : QMdiSubWindow(parent) {
    setObjectName(QStringLiteral("AlarmLog"));
    setWindowTitle(QStringLiteral("System Alarm Log"));
    frame::set(*this, frame::Close | frame::Minimise);
    auto* body = new QWidget;
    Toolbar1 = viewerframe::toolbar(*this, body,
                                    {{QStyle::SP_FileDialogContentsView, QStringLiteral("Alarm Log Viewer")},
                                     {QStyle::SP_DialogDiscardButton, QStringLiteral("Clear Selected Alarm")},
                                     {QStyle::SP_TrashIcon, QStringLiteral("Clear All Alarms")},
                                     {QStyle::SP_DialogSaveButton, QStringLiteral("Export Alarm Log")},
                                     {QStyle::SP_FileDialogDetailedView, QStringLiteral("Print Alarm Log")},
                                     {QStyle::SP_MediaVolumeMuted, QStringLiteral("Silence Beeper")}},
                                    buttons);
    // The buttons count from 0 and toolbarClick from 1. i is captured by value because the loop
    // variable is gone when a click arrives.
    for (int i = 0; i < 6; ++i) connect(buttons[i], &QAction::triggered, this, [this, i] { toolbarClick(i + 1); });

    Grid1 = new QTableWidget(0, 8, body);
    Grid1->setHorizontalHeaderLabels({QStringLiteral("Device Name"), QStringLiteral("Alarm Description"), QStringLiteral("Time Of Alarm"),
                                      QStringLiteral("Alarm Type"), QStringLiteral("Ack"), QStringLiteral("Dev Add"),
                                      QStringLiteral("Alm Reg"), QStringLiteral("Bit Active")});
    const int widths[6] = {25, 25, 20, 12, 5, 10};
    for (int i = 0; i < 6; ++i) Grid1->setColumnWidth(i, columnPx(*Grid1, widths[i]));
    // Any device name shows whole, whatever its letters, in its own column and as the first word
    // of an alarm's description.
    const int deviceName = namewidth::px(Grid1->fontMetrics(), namelimits::kDevice) + 10;
    // The width in characters stands unless the longest permitted device name needs more pixels.
    Grid1->setColumnWidth(0, std::max(Grid1->columnWidth(0), deviceName));
    Grid1->setColumnWidth(1, std::max(Grid1->columnWidth(1), deviceName));
    // The window opens wide enough for every column it shows.
    int shown = 2 * Grid1->frameWidth() + Grid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Columns 0 to 4 are the visible ones. The start value already holds both frame edges and the
    // vertical scroll bar, so the bar does not take width from the columns when it appears.
    for (int i = 0; i < 5; ++i) shown += Grid1->columnWidth(i);
    Grid1->setMinimumWidth(shown);
    // Source, register and bit are filled in by showRow like the other cells but are kept out of
    // sight.
    for (int c = 5; c <= 7; ++c) Grid1->setColumnHidden(c, true);
    Grid1->verticalHeader()->setDefaultSectionSize(twips::toPx(16 * 20));
    // A description longer than its column goes on over more lines of a higher row.
    Grid1->setWordWrap(true);
    // ResizeToContents takes the height from the cells and not from the default size, so this
    // minimum keeps one-line rows at 320 twips, which is 16 points.
    Grid1->verticalHeader()->setMinimumSectionSize(twips::toPx(16 * 20));
    Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Grid1->verticalHeader()->hide();
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    AlmStatBar = viewerframe::statusBar(body, QStringLiteral("Status"), &statusPanel1);
    viewerframe::assemble(*this, body, Toolbar1, Grid1, AlmStatBar);
    new SnapBackSize(this, QSize(twips::toPx(8790), twips::toPx(3165)));

    // Only the interval is set here; no scan runs until startScan.
    Timer1.setInterval(1500);
    connect(&Timer1, &QTimer::timeout, this, [this] { m_scan.tick(); });
    connect(Grid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { acknowledgeRow(row); });

    // Lets m_rows bring the window back without knowing the widget. The captured pointer stays
    // good because m_rows is a member of this window.
    m_rows.restoreWindow = [this] { restoreAlarmWindow(); };
    // n is the index in m_rows, and showRow, acknowledgeRow and removeRow all use it for the grid
    // too. Sorting the grid would break that match and send commands to the wrong alarm.
    connect(&m_rows, &AlarmRows::rowAdded, this, [this](int n) {
        Grid1->insertRow(n);
        showRow(n);
    });
    connect(&m_rows, &AlarmRows::rowRemoved, this, [this](int n) { Grid1->removeRow(n); });
    connect(&m_rows, &AlarmRows::rowAcknowledged, this, [this](int n) { showRow(n); });
    // The count passed along is ignored because the status text also tells how many alarms found
    // the window full.
    connect(&m_rows, &AlarmRows::countChanged, this, [this](int) { setStatusText(m_rows.statusText()); });
}

AlarmLog::~AlarmLog() = default;

// Builds all eight cells anew, for a fresh row and again after an acknowledge. setItem takes
// ownership of the new item and deletes the one it replaces. A register or bit of -1 shows as an
// empty cell.
void AlarmLog::showRow(int n) {
    const AlarmGridRow& r = m_rows.rows()[n];
    const QString cells[8] = {r.device,
                              r.text,
                              r.time,
                              r.type,
                              r.acknowledged ? QStringLiteral("YES") : QStringLiteral("NO"),
                              QString::number(r.source),
                              r.reg < 0 ? QString() : QString::number(r.reg),
                              r.bit < 0 ? QString() : QString::number(r.bit)};
    for (int c = 0; c < 8; ++c) {
        auto* it = new QTableWidgetItem(cells[c]);
        it->setForeground(r.acknowledged ? kAcknowledged : kNew);
        // The description is the longest text, so it can also be read whole as a tooltip.
        if (c == 1) it->setToolTip(cells[c]);
        Grid1->setItem(n, c, it);
    }
}

void AlarmLog::setStatusText(const QString& text) { statusPanel1->setText(text); }
QString AlarmLog::statusText() const { return statusPanel1->text(); }

void AlarmLog::restoreAlarmWindow() {
    // A window that is already open is left alone, so a new message does not pull the focus away
    // from another window.
    if (!isMinimized()) return;
    showNormal();
    setFocus();
    if (mdiArea()) mdiArea()->setActiveSubWindow(this);
}

// With no current row the first one is taken. On an empty grid that still gives 0, which is
// harmless because AlarmRows::clearAlarm tests for an empty list before it uses the index.
int AlarmLog::activeRow() const {
    const int r = Grid1->currentRow();
    return r >= 0 ? r : 0;
}

void AlarmLog::acknowledgeRow(int row) { m_rows.acknowledge(row, this); }
void AlarmLog::clearAlarm() { m_rows.clearAlarm(activeRow(), this); }
void AlarmLog::clearAllAlarms() { m_rows.clearAllAlarms(this); }

void AlarmLog::toolbarClick(int index) {
    switch (index) {
        case 1: openAlarmViewer(); break;
        case 2: clearAlarm(); break;
        case 3: clearAllAlarms(); break;
        case 4: exportAlarmLog(); break;
        case 5: printAlarms(); break;
        case 6: silenceBeeper(); break;
        default: break;
    }
}

// The beeper is silenced only after the user check passes. The acknowledge and clear commands
// catch their errors inside AlarmRows; this one does not go through there, so it catches and logs
// its own instead of letting them escape into Qt's event handling.
void AlarmLog::silenceBeeper() {
    try {
        if (!svc().security->validateUser(2, QStringLiteral("System"), QStringLiteral("Silence PC alarm beeper"))) return;
        m_scan.silence();
    } catch (const KestovaError& e) {
        svc().error->writeErrorLog(QStringLiteral("AlarmLog - Toolbar1_ButtonClick"), e.failure());
    }
}

void AlarmLog::openAlarmViewer() {
    // The QPointer becomes null when the viewer is destroyed, so the next call builds a new one.
    // An existing viewer is only restored and activated, and place is not called for it again.
    if (!m_viewer) {
        m_viewer = new AlmLogViewer;
        if (QMdiArea* area = mdiArea()) area->addSubWindow(m_viewer);
        m_viewer->place(8790, 3165);
    }
    m_viewer->showNormal();
    m_viewer->setFocus();
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(m_viewer);
}

// The file is chosen before the user check because the text of that check names it. A cancelled
// dialog or a refused check ends the export without a message from here.
void AlarmLog::exportAlarmLog() {
    if (Grid1->rowCount() == 0) {
        msgBoxPos(QStringLiteral("There are no alarms to export!"), msg::Information | msg::OKOnly, QStringLiteral("Print Alarms"), this);
        return;
    }
    Services& s = svc();
    CommonDialog& d = s.sharedFileDialog;
    if (!d.askSaveAs(this, QStringLiteral("Export alarm file as?"), QStringLiteral("Exported Alarm Files (*.csv)|*.csv"), QStringLiteral("csv"),
                     s.fileIo->projectPath(QStringLiteral("\\Export Data")), QStringLiteral("AlarmLog.csv")))
        return;
    // The dialog is shared through Services, so the name is copied out before anything else can
    // use the dialog again.
    const QString target = d.fileName;
    if (!s.security->validateUser(6, QStringLiteral("System"), QStringLiteral("Export system alarm log -") + s.fileIo->GetFileName(target)))
        return;
    // The grid is read only now, so alarms that arrived while the dialogs were open are exported
    // as well.
    if (!textfile::writeAll(target, gridCsv(visibleHeaders(*Grid1), visibleRows(*Grid1))))
        s.error->errorToUser(QStringLiteral("ExportAlarmLogFile"), Failure{failure::PathNotFound, QStringLiteral("Path not found")});
}

void AlarmLog::printAlarms() {
    if (Grid1->rowCount() == 0) {
        msgBoxPos(QStringLiteral("There are no alarms to print!"), msg::Information | msg::OKOnly, QStringLiteral("Print Alarms"), this);
        return;
    }
    // A null printer means that none was chosen, and the command ends before the user check. The
    // printer has to come first because the table takes its orientation from it.
    std::unique_ptr<QPrinter> printer = choosePrinter(this, QStringLiteral("Print Alarms"));
    if (!printer) return;
    Services& s = svc();
    if (!s.security->validateUser(7, QStringLiteral("System"), QStringLiteral("Print runtime system alarms."))) return;
    printing::Table t;
    t.jobName = QStringLiteral("System Alarm Log Printout");
    t.headers = visibleHeaders(*Grid1);
    t.rows = visibleRows(*Grid1);
    t.widthsInChars = visibleWidthsInChars(*Grid1);
    t.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    // The heading is passed as a function, so its time is read when the printing code calls it and
    // not while the table is being prepared.
    if (!printing::printTableCopies(*printer, t, [] { return QStringLiteral("Current System Alarm Log on ") + clockx::nowAtText(); }))
        s.error->writeErrorLog(QStringLiteral("AlarmLog - printAlarms"), failure::DeviceIO, QStringLiteral("Device I/O error"));
}

// The event is refused in every case, which keeps the window and its rows alive. The place is
// saved before minimising, since afterwards geometry() would describe the minimised window; for
// the same reason an already minimised window saves nothing.
void AlarmLog::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (isMinimized()) return;
    settings::writePlace(QStringLiteral("AlarmLog"), geometry());
    showMinimized();
}
