/*
 * Shows alarm log lines in a grid, filled from one chosen file or from a text search through the
 * log files, and exports or prints what the grid holds. showFile() loads a file in one go, while
 * customAlmReport() only prepares a search; reportStep() then reads one file per event-loop turn
 * until endReport() closes the report. customReportActive is true while a report runs, keeps the
 * window from being closed, and stops the report when cleared. alarmLogName holds the path of the
 * shown file and is empty for a report, which the print heading relies on.
 */
#include "alarms/AlmLogViewer.h"

#include "alarms/AlarmReport.h"
#include "alarms/GridExport.h"
#include "core/Clock.h"
#include "core/MMsgBoxPos.h"
#include "core/NameLimits.h"
#include "core/PrintChoice.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileApiCls.h"
#include "core/fileIoCls.h"
#include "platform/files/TextFile.h"
#include "platform/peripherals/Printing.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/NameWidth.h"
#include "platform/widgets/SnapBackSize.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/ViewerFrame.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

namespace {
// resetGrid() gives this many headings and widths, so all three change together.
constexpr int kColumns = 5;
}

AlmLogViewer::AlmLogViewer()
    : MdiChild(QStringLiteral("Alarm Log Viewer"), QStringLiteral("AlarmLog/Alarm Viewer"), QString(),
               QStringLiteral("AlarmLogViewer - Form_QueryUnload")) {
    setObjectName(QStringLiteral("AlmLogViewer"));
    frame::set(*this, frame::Close | frame::Minimise);
    auto* body = new QWidget;
    Toolbar1 = viewerframe::toolbar(*this, body,
                                    {{QStyle::SP_DialogOpenButton, QStringLiteral("Open Alarm Log")},
                                     {QStyle::SP_DialogSaveButton, QStringLiteral("Export Alarm Log")},
                                     {QStyle::SP_FileDialogDetailedView, QStringLiteral("Print Alarm Log")},
                                     {QStyle::SP_FileDialogContentsView, QStringLiteral("Custom Alarm Report")},
                                     {QStyle::SP_BrowserStop, QStringLiteral("Cancel Custom Report")}},
                                    buttons);
    // A widget placed in a tool bar is shown and hidden through its action, so both actions are
    // kept for showBusy().
    const viewerframe::Busy busy = viewerframe::busy(Toolbar1, false);
    DcryLabel = busy.label;
    ProgBar = busy.bar;
    m_busyActs[0] = busy.labelAction;
    m_busyActs[1] = busy.barAction;
    Grid1 = new QTableWidget(0, kColumns, body);
    Grid1->verticalHeader()->hide();
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    AlmStatBar = viewerframe::statusBar(body, QString(), &statusPanel);
    viewerframe::assemble(*this, body, Toolbar1, Grid1, AlmStatBar);
    new SnapBackSize(this, QSize(twips::toPx(8790), twips::toPx(3165)));
    resetGrid();

    // The indexes follow the order of the button list above; a button inserted there shifts these
    // connections.
    connect(buttons[0], &QAction::triggered, this, &AlmLogViewer::loadAlarmGrid);
    connect(buttons[1], &QAction::triggered, this, &AlmLogViewer::exportAlarmLog);
    connect(buttons[2], &QAction::triggered, this, &AlmLogViewer::printAlarms);
    connect(buttons[3], &QAction::triggered, this, &AlmLogViewer::customAlmReport);
    connect(buttons[4], &QAction::triggered, this, &AlmLogViewer::cancelReport);
}

void AlmLogViewer::setStatus(const QString& text) { statusPanel->setText(text); }
QString AlmLogViewer::statusText() const { return statusPanel->text(); }

void AlmLogViewer::showBusy(bool on) {
    m_busyActs[0]->setVisible(on);
    m_busyActs[1]->setVisible(on);
}

// Besides emptying the grid, this takes back any extra columns that appendRow() added for a long
// line of the previous content.
void AlmLogViewer::resetGrid() {
    Grid1->setRowCount(0);
    Grid1->setColumnCount(kColumns);
    Grid1->setHorizontalHeaderLabels({QStringLiteral("Device"), QStringLiteral("Alarm Description"), QStringLiteral("Date/Time"),
                                      QStringLiteral("Alarm Type"), QStringLiteral("Action")});
    // Widths are in characters; columnPx() turns them into pixels.
    const int widths[kColumns] = {25, 25, 20, 12, 20};
    for (int c = 0; c < kColumns; ++c) Grid1->setColumnWidth(c, columnPx(*Grid1, widths[c]));
    // The device column grows if a name at its length limit needs more than the 25 characters,
    // with 10 pixels to spare, and never gets narrower here.
    Grid1->setColumnWidth(0, std::max(Grid1->columnWidth(0), namewidth::px(Grid1->fontMetrics(), namelimits::kDevice) + 10));
    // The window never hides the last column (Action) off to the right.
    gridfit::showAllColumns(*Grid1, columnPx(*Grid1, 12));
    // A point is 20 twips, so the row height is 13 points.
    Grid1->verticalHeader()->setDefaultSectionSize(twips::toPx(13 * 20));
}

// A line with fewer fields than columns leaves its last cells without an item, which visibleRows()
// reads as empty text. The table takes ownership of the items.
void AlmLogViewer::appendRow(const QStringList& fields) {
    const int row = Grid1->rowCount();
    // A line of more than five fields (an old text holding a comma) keeps every field.
    if (fields.size() > Grid1->columnCount()) Grid1->setColumnCount(static_cast<int>(fields.size()));
    Grid1->setRowCount(row + 1);
    for (int c = 0; c < fields.size(); ++c) Grid1->setItem(row, c, new QTableWidgetItem(fields[c]));
}

void AlmLogViewer::loadAlarmGrid() {
    Services& s = svc();
    // The dialog object is shared with other windows, so the options are set afresh here instead
    // of trusting what its last user left.
    CommonDialog& d = s.sharedFileDialog;
    d.cancelError = true;
    d.fileMustExist = true;
    d.overwritePrompt = false;
    d.hideReadOnly = true;
    d.dialogTitle = QStringLiteral("Open alarm log file (.alf)");
    d.filter = QStringLiteral("Alarm Log Files(*.alf)|*.alf");
    d.defaultExt = QString();
    d.fileName = s.fileIo->projectPath(QStringLiteral("\\Alarm Logs\\Default.alf"));
    d.initDir = s.fileIo->projectPath(QStringLiteral("\\Alarm Logs"));
    if (!d.showOpen(this)) return;
    // The name is set before the rights check because the check's text is built from it. A refusal
    // clears it and leaves the grid and status text as they were, so a printout is then headed by
    // the status text.
    alarmLogName = d.fileName;
    if (!s.security->CheckUserLevel(1, QStringLiteral("System"), QStringLiteral("Open Alarm Log ") + s.fileIo->GetTheBase(alarmLogName))) {
        alarmLogName.clear();
        return;
    }
    showFile(alarmLogName);
}

// The grid is emptied even when the file cannot be read, so rows of an earlier file never stand
// under the new name.
void AlmLogViewer::showFile(const QString& path) {
    alarmLogName = path;
    setStatus(QStringLiteral("Loading alarm log file, please wait..."));
    const auto lines = textfile::readLines(path);
    // Painting is off while the rows go in. Both ways out must switch it on again, and the failing
    // one does so before its message box opens.
    Grid1->setUpdatesEnabled(false);
    resetGrid();
    if (!lines) {
        Grid1->setUpdatesEnabled(true);
        setStatus(QString());
        msg::box(QStringLiteral("Error Number %1. - Error loading alarm log file!\r\nFile is either damaged, altered or does not exist.\r\n\r\nPlease contact factory with this error.")
                     .arg(failure::FileNotFound),
                 msg::Critical | msg::OKOnly);
        return;
    }
    for (const QStringList& r : alfRows(*lines)) appendRow(r);
    Grid1->setUpdatesEnabled(true);
    setStatus(QStringLiteral("Alarm File: ") + alarmLogName);
}

void AlmLogViewer::exportAlarmLog() {
    if (Grid1->rowCount() == 0) {
        msgBoxPos(QStringLiteral("There are no alarms to export!"), msg::Information | msg::OKOnly, QStringLiteral("Print Alarms"), this);
        return;
    }
    Services& s = svc();
    CommonDialog& d = s.sharedFileDialog;
    if (!d.askSaveAs(this, QStringLiteral("Export alarm file as?"), QStringLiteral("Exported Alarm Files (*.csv)|*.csv"), QStringLiteral("csv"),
                     s.fileIo->projectPath(QStringLiteral("\\Export Data")), QStringLiteral("AlarmLog.csv")))
        return;
    const QString target = d.fileName;
    // The check comes after the dialog because the chosen file name is part of its text. Nothing
    // has been written yet, so a refusal leaves no file behind.
    if (!s.security->validateUser(6, QStringLiteral("System"), QStringLiteral("Export Alarm File ") + s.fileIo->GetTheBase(target))) return;
    // The export takes what the grid holds, visible columns only, so it works for a custom report
    // as well as for a file. A failed write is both logged and shown to the user.
    if (!textfile::writeAll(target, gridCsv(visibleHeaders(*Grid1), visibleRows(*Grid1)))) {
        const Failure f{failure::PathNotFound, QStringLiteral("Path not found")};
        s.error->writeErrorLog(QStringLiteral("AlarmLogViewer - exportAlarmLog"), f);
        s.error->errorToUser(QStringLiteral("ExportAlarmLogFile"), f);
    }
}

void AlmLogViewer::printAlarms() {
    if (Grid1->rowCount() == 0) {
        msgBoxPos(QStringLiteral("There are no alarms to print!"), msg::Information | msg::OKOnly, QStringLiteral("Print Alarms"), this);
        return;
    }
    std::unique_ptr<QPrinter> printer = choosePrinter(this, QStringLiteral("Print Alarms"));
    // No printer means the user backed out or none could be had; either way the rights check is
    // not reached.
    if (!printer) return;
    Services& s = svc();
    if (!s.security->validateUser(7, QStringLiteral("System"), QStringLiteral("Print alarm log file: ") + s.fileIo->GetFileName(alarmLogName)))
        return;
    printing::Table t;
    t.jobName = QStringLiteral("Alarm Log Printout");
    t.headers = visibleHeaders(*Grid1);
    t.rows = visibleRows(*Grid1);
    t.widthsInChars = visibleWidthsInChars(*Grid1);
    t.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    // The heading is built when the print code calls this, so its time is that of the call. A
    // custom report has no file name and uses the status text, which names the search string,
    // instead.
    const auto header = [this] {
        const QString when = clockx::nowAtText();
        return alarmLogName.isEmpty() ? statusText() + QStringLiteral(". Printed on ") + when
                                      : QStringLiteral("Alarm log ") + alarmLogName + QStringLiteral(". Printed at ") + when;
    };
    if (!printing::printTableCopies(*printer, t, header))
        s.error->writeErrorLog(QStringLiteral("AlarmLogViewer - printAlarms"), failure::DeviceIO, QStringLiteral("Device I/O error"));
}

// The questions and checks come first, and the grid is cleared only once they have passed, so a
// refused or abandoned search leaves the shown log in place.
void AlmLogViewer::customAlmReport() {
    if (customReportActive) return;  // one report at a time
    Services& s = svc();
    // The file list is taken before the search box opens; a log created while the user is typing
    // is not searched.
    const QStringList files = s.fileApi->findfilesapi(s.fileIo->projectPath(QStringLiteral("\\Alarm Logs\\")), QStringLiteral("*.alf"));
    const QString find = msg::inputBox(QStringLiteral("Enter string for custom alarm report?\r\nDo not use comma's in search string"),
                                       QStringLiteral("Search in alarm files..."), QString(), this);
    // Commas separate the fields of a log line, so a search text holding one is turned away.
    if (find.contains(QLatin1Char(','))) {
        msgBoxPos(QStringLiteral("You can not use a comma in the\r\nsearch string. Please enter a new string."), msg::Information | msg::OKOnly,
                  QStringLiteral("Invalid String"), this);
        return;
    }
    if (find.isEmpty()) return;
    // A list whose first entry is "Directory" is treated like an empty one.
    if (files.isEmpty() || files.first() == QLatin1String("Directory")) {
        msgBoxPos(QStringLiteral("There are no files in the alarm files directory!"), msg::Information | msg::OKOnly,
                  QStringLiteral("Custom Report"), this);
        return;
    }
    if (!s.security->CheckUserLevel(78)) return;
    // From here on the report must end in endReport(), which takes back the flag, the wait cursor
    // and the busy display. Override cursors are stacked, so this one needs exactly one restore.
    customReportActive = true;
    alarmLogName.clear();
    resetGrid();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showBusy(true);
    ProgBar->setMaximum(static_cast<int>(files.size()));
    m_reportFiles = files;
    m_reportNext = 0;
    m_find = find;
    // One file per turn of the event loop: the station stays responsive and Cancel is seen
    // after the file being read.
    QTimer::singleShot(0, this, &AlmLogViewer::reportStep);
}

void AlmLogViewer::reportStep() {
    // The end is found on a step of its own: with three files the fourth call sees m_reportNext at
    // 3 and closes the report.
    if (m_reportNext >= m_reportFiles.size()) return endReport();
    // The index moves on before the file is read, so an unreadable file is not tried again. The
    // bar shows the files already done: 0, 1, 2 for three files.
    const int i = m_reportNext++;
    ProgBar->setValue(i);
    const QString& file = m_reportFiles[i];
    // A file that cannot be read is passed over.
    if (const auto lines = textfile::readLines(file))
        for (const QStringList& r : alfMatches(*lines, m_find)) appendRow(r);
    setStatus(QStringLiteral("Creating alarm report based on search string - ") + m_find + QStringLiteral(". Current File ") +
              svc().fileIo->GetTheBase(file));
    // cancelReport() only clears the flag. A cancel between two steps therefore still lets the
    // next file be read, and its matches stay in the grid.
    if (!customReportActive) return endReport();
    QTimer::singleShot(0, this, &AlmLogViewer::reportStep);
}

// Serves both the finished and the cancelled report, so the count covers the rows found so far.
void AlmLogViewer::endReport() {
    customReportActive = false;
    QApplication::restoreOverrideCursor();
    showBusy(false);
    setStatus(QStringLiteral("Custom alarm report based on search string - ") + m_find + QStringLiteral(". ") +
              QString::number(Grid1->rowCount()) + QStringLiteral(" occurrences."));
    // Sent last, so a receiver finds the flag, cursor and status text already settled.
    emit reportFinished();
}
