/*
 * Shows audit trail files in a five-column grid, and exports, prints or searches them. The grid is
 * the single source for export and print, so both give what is on show. It is filled either from
 * one file, named by currentAuditFile, or by the custom report, which empties that name and
 * collects matching lines from the whole audit folder. Both fills process events while they run,
 * so other handlers of the window can run in between.
 */
#include "security/frmAuditView.h"

#include "core/Clock.h"
#include "core/MMsgBoxPos.h"
#include "core/NameLimits.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileApiCls.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"
#include "platform/files/TextFile.h"
#include "platform/peripherals/Printing.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/NameWidth.h"
#include "platform/widgets/SnapBackSize.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/ViewerFrame.h"
#include "platform/widgets/WindowFrame.h"
#include "platform/widgets/WrapAnywhere.h"
#include "security/securityCls.h"
#include "platform/files/RegularFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {
// Also the least number of fields a matching line needs in the custom report. The headings and
// width lists here and in the printout have to agree with it.
constexpr int kColumns = 5;
constexpr int kCellLength = 256;

// Shows the hourglass and suspends the grid's drawing for as long as it lives.
struct BusyGrid {
    // Qt stacks override cursors, so the one set here must be paired with exactly one restore; the
    // destructor sees to it on each way out of the scope.
    explicit BusyGrid(QTableWidget* g) : grid(g) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        grid->setUpdatesEnabled(false);
    }
    ~BusyGrid() {
        grid->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    QTableWidget* grid;
};
}  // namespace

frmAuditView::frmAuditView()
    : MdiChild(QStringLiteral("Audit Trail Viewer"), QStringLiteral("Audit"), QStringLiteral("mnuAudit"),
               QStringLiteral("frmAuditView - Form_QueryUnload")) {
    setObjectName(QStringLiteral("frmAuditView"));
    frame::set(*this, frame::Close | frame::Minimise);
    auto* body = new QWidget;
    Toolbar1 = viewerframe::toolbar(*this, body,
                                    {{QStyle::SP_DialogOpenButton, QStringLiteral("Open Audit Trail")},
                                     {QStyle::SP_DialogSaveButton, QStringLiteral("Export Audit Trail")},
                                     {QStyle::SP_FileDialogDetailedView, QStringLiteral("Print Audit Trail")},
                                     {QStyle::SP_FileDialogContentsView, QStringLiteral("Custom Audit Report")},
                                     {QStyle::SP_BrowserStop, QStringLiteral("Cancel Custom Report")}},
                                    buttons);
    const viewerframe::Busy busy = viewerframe::busy(Toolbar1, true);
    DcryLabel = busy.label;
    ProgBar = busy.bar;
    vaGrid = new QTableWidget(0, kColumns, body);
    vaGrid->setObjectName(QStringLiteral("vaGrid"));
    vaGrid->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Full Name"),
                                       QStringLiteral("Device"), QStringLiteral("Action")});
    vaGrid->verticalHeader()->hide();
    vaGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long action goes on over more lines of a higher row, and no text is cut at the Action
    // column's edge. Rows are never lower than two lines.
    vaGrid->setWordWrap(true);
    // Starts at 1: the Date column keeps the ordinary delegate, as resetGrid() makes it wide
    // enough for a whole date.
    for (int c = 1; c < kColumns; ++c) vaGrid->setItemDelegateForColumn(c, new WrapAnywhereDelegate(vaGrid));
    // Two lines and 6 pixels: a line spacing of 16 gives 38. The minimum is set first because the
    // default height is read back from it.
    vaGrid->verticalHeader()->setMinimumSectionSize(2 * vaGrid->fontMetrics().lineSpacing() + 6);
    vaGrid->verticalHeader()->setDefaultSectionSize(vaGrid->verticalHeader()->minimumSectionSize());
    connect(vaGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // One layout change can resize several columns and send a signal for each. The flag folds
        // them into a single fitRows() once control is back in the event loop, as measuring all
        // rows for each signal would be slow on a long file.
        if (m_fitPending) return;
        m_fitPending = true;
        QTimer::singleShot(0, this, [this] {
            m_fitPending = false;
            fitRows();
        });
    });
    StatusBar1 = viewerframe::statusBar(body, QStringLiteral("Status"), &statusPanel);
    viewerframe::assemble(*this, body, Toolbar1, vaGrid, StatusBar1);
    new SnapBackSize(this, QSize(twips::toPx(6765), twips::toPx(4050)));

    // The indexes follow the order of the toolbar list above; a button inserted there shifts those
    // after it.
    connect(buttons[0], &QAction::triggered, this, &frmAuditView::OpenAuditTrailFileName);
    connect(buttons[1], &QAction::triggered, this, &frmAuditView::exportAuditFile);
    connect(buttons[2], &QAction::triggered, this, &frmAuditView::printAuditGrid);
    connect(buttons[3], &QAction::triggered, this, &frmAuditView::customAuditReport);
    connect(buttons[4], &QAction::triggered, this, &frmAuditView::cancelCustomReport);

    // Comes last because loading writes to the grid and the status panel, which must exist by
    // then.
    currentAuditFile = svc().security->auditPath();
    loadAuditFile(currentAuditFile);
}

// The custom report goes on using the grid and the status panel after each round of events, so the
// window must not close under it.
bool frmAuditView::closeRefused() const { return svc().gui->updateInProgress || customSearchActive; }

void frmAuditView::setStatus(const QString& text) { statusPanel->setText(text); }

void frmAuditView::resetGrid() {
    vaGrid->setRowCount(0);
    const QFontMetrics fm = vaGrid->fontMetrics();
    const int charPx = fm.averageCharWidth();
    const int widths[kColumns] = {10, 10, 25, 25, 100};
    // Starting widths in characters; the steps below only widen the first, second and fourth
    // columns.
    for (int c = 0; c < kColumns; ++c) vaGrid->setColumnWidth(c, gridfit::chars(widths[c]));
    // The date and time as this system writes them must show whole, whatever its formats.
    const int pad = 3 * charPx;
    // A sample with two digits in both day and month, so that longer dates are measured; the time
    // sample likewise has two digits in each part.
    vaGrid->setColumnWidth(0, std::max(vaGrid->columnWidth(0), fm.horizontalAdvance(clockx::dateText(QDate(2026, 12, 28))) + pad));
    vaGrid->setColumnWidth(1, std::max(vaGrid->columnWidth(1), fm.horizontalAdvance(clockx::timeText(QTime(23, 58, 58))) + pad));
    // Any device name shows whole, whatever its letters.
    vaGrid->setColumnWidth(3, std::max(vaGrid->columnWidth(3), namewidth::px(fm, namelimits::kDevice) + pad));
    // The window never hides the Action column off to the right: it takes the room the other
    // columns leave, and a long action goes on over more lines of a higher row.
    gridfit::showAllColumns(*vaGrid, gridfit::chars(25));
}

void frmAuditView::appendRow(const QStringList& parts) {
    const int row = vaGrid->rowCount();
    vaGrid->setRowCount(row + 1);
    // Fields past the fifth are left out, missing ones leave their cells without an item, and text
    // is cut at 256 characters.
    for (int c = 0; c < kColumns && c < parts.size(); ++c) vaGrid->setItem(row, c, new QTableWidgetItem(parts[c].left(kCellLength)));
    // Has to follow the filling, since the height is worked out from the cells' text.
    vaGrid->resizeRowToContents(row);
}

void frmAuditView::fitRows() {
    // Drawing is held back so that the rows do not visibly jump one by one.
    vaGrid->setUpdatesEnabled(false);
    for (int r = 0; r < vaGrid->rowCount(); ++r) vaGrid->resizeRowToContents(r);
    vaGrid->setUpdatesEnabled(true);
}

// Replaces the grid's content with the entries of one file. The closing status names
// currentAuditFile and not the path passed in, so a caller sets that member first, as both callers
// do.
void frmAuditView::loadAuditFile(const QString& path) {
    resetGrid();
    setStatus(QStringLiteral("Loading audit trail file, please wait..."));
    QFile f(path);
    if (!f.exists()) {
        // Viewing a day before anything was written creates its empty file; never its folder,
        // whose absence the audit trail's writer must report.
        QFile create(path);
        // Append creates the file without emptying it, should another writer have made it since
        // the test above.
        if (create.open(QIODevice::Append)) create.close();
        setStatus(QString());
        return;
    }
    BusyGrid busy(vaGrid);
    // Lets the loading message be painted before the reading starts.
    QApplication::processEvents();
    if (!regularfile::open(f, path)) {
        setStatus(QString());
        msg::box(QStringLiteral("Error Number %1. - Error loading audit trail file!\r\nFile is either damaged, altered or does not exist.\r\n\r\nPlease contact factory with this error.")
                     .arg(failure::PathNotFound),
                 msg::Critical | msg::OKOnly);
        return;
    }
    while (!f.atEnd()) {
        QApplication::processEvents();
        QByteArray line = f.readLine();
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;  // a blank line hides no later entry
        // Latin-1 maps each byte to one character, so no byte is lost in reading and exportText()
        // can write the same bytes back.
        appendRow(QString::fromLatin1(line).split(QLatin1Char(',')));
    }
    vaGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    setStatus(QStringLiteral("Current File is ") + currentAuditFile);
}

void frmAuditView::OpenAuditTrailFileName() {
    Services& s = svc();
    // The dialog object is shared across the station, so the options this use depends on are set
    // afresh and not taken as left by the last one.
    CommonDialog& d = s.sharedFileDialog;
    d.cancelError = true;
    d.fileMustExist = true;
    d.overwritePrompt = false;
    d.hideReadOnly = true;
    d.dialogTitle = QStringLiteral("Open Audit Trail file (.atr)");
    d.filter = QStringLiteral("Audit Log Files(*.atr)|*.atr");
    d.fileName = s.fileIo->projectPath(QStringLiteral("\\Audit\\Default.atr"));
    d.initDir = s.fileIo->projectPath(QStringLiteral("\\Audit"));
    if (d.showOpen(this)) {
        const QString chosen = d.fileName;
        // The file changes only when the check on 63 is passed; the text passed with it names the
        // chosen file.
        if (s.security->validateUser(63, QStringLiteral("System"), QStringLiteral("Opened audit trail file ") + s.fileIo->GetTheBase(chosen)))
            currentAuditFile = chosen;
    }
    // Also reached after a cancel or a refusal, when the current file is simply read again. After
    // a custom report the name is empty and, unless a file was chosen, the report stays in the
    // grid.
    if (!currentAuditFile.isEmpty()) loadAuditFile(currentAuditFile);
}

// Writes the grid's rows and not the file's bytes, so the limits of appendRow() on fields and
// length apply to the export too.
QByteArray frmAuditView::exportText() const {
    QByteArray out;
    for (int r = 0; r < vaGrid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < kColumns; ++c) {
            const QTableWidgetItem* it = vaGrid->item(r, c);
            // A cell without an item gives an empty field, which keeps each row at four
            // separators.
            cells << (it ? it->text() : QString());
        }
        out += cells.join(QLatin1Char(',')).toLatin1() + "\r\n";
    }
    return out;
}

void frmAuditView::exportAuditFile() {
    Services& s = svc();
    // The name is also empty after a custom report, so a report is refused here as well; it can
    // still be printed.
    if (currentAuditFile.isEmpty()) {
        msg::box(QStringLiteral("No audit trail file to export!\r\nUse the open file icon to load a audit trail file."), msg::Question | msg::OKOnly);
        return;
    }
    CommonDialog& d = s.sharedFileDialog;
    // Created beforehand so that the dialog can start in it.
    QDir().mkpath(s.fileIo->projectPath(QStringLiteral("\\Export Data")));
    if (!d.askSaveAs(this, QStringLiteral("Export audit file as?"), QStringLiteral("Exported Audit Files (*.csv)|*.csv"), QStringLiteral("csv"),
                     s.fileIo->projectPath(QStringLiteral("\\Export Data")), s.fileIo->GetTheBase(currentAuditFile) + QStringLiteral(".csv")))
        return;
    const QString target = d.fileName;
    // Asked only once the target is known, as the text names both files, and before the write, so
    // that a refusal leaves the target untouched.
    if (!s.security->validateUser(64, QStringLiteral("System"),
                                  QStringLiteral("Exported audit trail ") + s.fileIo->GetTheBase(currentAuditFile) +
                                      QStringLiteral(" as ") + s.fileIo->GetTheBase(target)))
        return;
    if (!textfile::writeAll(target, exportText()))
        s.error->errorToUser(QStringLiteral("ExportHistoryFile"), Failure{failure::PathNotFound, QStringLiteral("Path not found")});
}

void frmAuditView::printAuditGrid() {
    Services& s = svc();
    if (!s.security->CheckUserLevel(65)) return;
    if (vaGrid->rowCount() == 0) return;
    std::unique_ptr<QPrinter> printer = printing::defaultPrinter();
    if (!printer) {
        msg::box(QStringLiteral("There is no default printer!Please install or select a default printer."), msg::Critical | msg::OKOnly);
        return;
    }
    if (!printing::askPrintDialog(*printer, this)) return;
    const QString when = QStringLiteral(". Printed on ") + clockx::nowAtText();
    printing::Table t;
    t.jobName = QStringLiteral("Audit Trail Printout");
    // A custom report has no file name; the status text, which holds its search string and count,
    // heads the printout instead.
    t.header = currentAuditFile.isEmpty() ? statusPanel->text() + when
                                          : QStringLiteral("Audit trail printout for fileName ") + currentAuditFile + when;
    t.headers = {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Full Name"), QStringLiteral("Device"), QStringLiteral("Action")};
    t.widthsInChars = {10, 10, 25, 25, 100};
    for (int r = 0; r < vaGrid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < kColumns; ++c) cells << (vaGrid->item(r, c) ? vaGrid->item(r, c)->text() : QString());
        t.rows << cells;
    }
    // Copies are printed one after the other, as separate passes over the grid.
    printing::printTableCopies(*printer, t);
}

void frmAuditView::customAuditReport() {
    Services& s = svc();
    const QStringList files = s.fileApi->findfilesapi(s.fileIo->projectPath(QStringLiteral("\\Audit\\")), QStringLiteral("*.atr"));
    const QString find = msg::inputBox(QStringLiteral("Enter string for custom audit report?\r\nDo not use comma's in search string"),
                                       QStringLiteral("Search in audit files..."), QString(), this);
    // Commas separate the fields of an entry, so a string holding one could match only across two
    // fields.
    if (find.contains(QLatin1Char(','))) {
        msgBoxPos(QStringLiteral("You can not use a comma in the\r\nsearch string. Please enter a new string."), msg::Information | msg::OKOnly,
                  QStringLiteral("Invalid String"), this);
        return;
    }
    // Covers a cancelled question too. An empty string is contained in every line, so going on
    // would list the whole folder.
    if (find.isEmpty()) return;
    // A list holding just this word is how the file search is taken to report that nothing was
    // found.
    if (files == QStringList{QStringLiteral("Directory")}) {
        msgBoxPos(QStringLiteral("There are no files in the audit files directory!"), msg::Information | msg::OKOnly,
                  QStringLiteral("Custom Report"), this);
        return;
    }
    // Asked before the grid is emptied, so a refusal leaves the loaded file on show.
    if (!s.security->CheckUserLevel(78)) return;

    // From here to the clearing of this flag there must be no return: the flag, the cursor, the
    // toolbar entries and the grid's drawing are all put back together after the loop.
    customSearchActive = true;
    currentAuditFile.clear();
    resetGrid();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<QAction*> acts = Toolbar1->actions();
    // The last two toolbar entries are shown for the run only. They are counted from the end, so
    // an entry appended after them would be shown and hidden in their place.
    acts[acts.size() - 2]->setVisible(true);
    acts[acts.size() - 1]->setVisible(true);
    ProgBar->setMaximum(static_cast<int>(files.size()));
    vaGrid->setUpdatesEnabled(false);
    bool failed = false;
    for (int i = 0; i < files.size() && !failed; ++i) {
        QApplication::processEvents();
        ProgBar->setValue(i);
        QFile f(files[i]);
        if (regularfile::open(f, files[i])) {
            while (!f.atEnd()) {
                // Keeps the toolbar answering during a long file, so that the report can be
                // cancelled.
                QApplication::processEvents();
                QByteArray raw = f.readLine();
                while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
                const QString line = QString::fromLatin1(raw);
                // A literal search, ignoring case: no wildcards.
                if (!line.contains(find, Qt::CaseInsensitive)) continue;
                const QStringList parts = line.split(QLatin1Char(','));
                // Tested on matching lines only. One with four fields ends the whole report,
                // whereas loadAuditFile() would show it with an empty last cell.
                if (parts.size() < kColumns) {
                    failed = true;
                    break;
                }
                appendRow(parts.mid(0, kColumns));
            }
        } else if (f.exists()) {
            failed = true;  // access denied ends the report; a vanished file is skipped
        }
        setStatus(QStringLiteral("Creating audit report based on search string - ") + find + QStringLiteral(". Current File ") +
                  s.fileIo->GetTheBase(files[i]));
        // Looked at between files only: after a cancel the current file is still searched to its
        // end, and the rows found so far are kept and counted.
        if (!customSearchActive) break;
    }
    // Cleared on a normal end as well, or closeRefused() would go on holding the window open.
    customSearchActive = false;
    QApplication::restoreOverrideCursor();
    acts[acts.size() - 2]->setVisible(false);
    acts[acts.size() - 1]->setVisible(false);
    vaGrid->setUpdatesEnabled(true);
    // Rows collected before the failure stay in the grid; only the status and the message tell
    // that the report is incomplete.
    if (failed) {
        setStatus(QStringLiteral("Error during custom report."));
        msg::box(QStringLiteral("Error Number %1. - Error during audit file search.\r\nPlease contact factory with this error.")
                     .arg(failure::InputPastEnd),
                 msg::Critical | msg::OKOnly);
        return;
    }
    setStatus(QStringLiteral("Custom audit report based on search string - ") + find + QStringLiteral(". ") +
              QString::number(vaGrid->rowCount()) + QStringLiteral(" occurrences."));
}
