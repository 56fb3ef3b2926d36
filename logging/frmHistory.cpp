/*
 * Shows a logged data file in one grid and its electronic signatures in another, and lets the user
 * sign, verify, export, search, print and plot it. The current file's path is kept in the shared
 * file service, where an empty path means that no file is open. Opening loads the data first and
 * then the signatures, and a failure in either load empties the whole viewer. A plot is computed
 * on a worker thread that reads the same model as the grid, so loading is refused while it runs.
 * The worker reaches the window through queued calls, which end in a signal carrying the finished
 * result.
 */
#include "logging/frmHistory.h"

#include "core/Clock.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"
#include "logging/frmSearch.h"
#include "logging/gridPrint.h"
#include "logging/loggingCls.h"
#include "platform/widgets/BlockHeader.h"
#include "platform/widgets/CommonDialog.h"
#include "platform/widgets/GridCorner.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/Settings.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"
#include "security/RightWindows.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
const QString kNotOpened = QStringLiteral("Data file has not been opened!\r\nUse the open file icon to load a data file.");

QString base(const QString& path) { return svc().fileIo->GetTheBase(path); }
// The pass phrase is read from the settings and set again on every call, so each signature load or
// signing works with the present one.
Cipher& cipher() {
    Cipher& c = svc().cipherObject;
    c.setPassPhrase(settings::passPhrase());
    return c;
}
}  // namespace

// Builds the window from top to bottom: toolbar, data grid, signature grid and status line. Only
// the data grid has a stretch factor, so it takes the height that the other parts leave free.
frmHistory::frmHistory()
    : MdiChild(QStringLiteral("Data File Viewer"), QStringLiteral("History\\digiView"), QStringLiteral("mnuHistory"),
               QStringLiteral("frmHistory - Form_QueryUnload")),
      m_model(new DataFileModel(this)) {
    frame::set(*this, frame::Close | frame::Minimise);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(4, 4, 4, 4);

    m_toolbar = new QToolBar(body);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The order of this table is the button numbering that action() uses, counted from 1.
    // Inserting a row in the middle would shift the number of every button after it.
    const struct {
        const char *text, *tip;
        void (frmHistory::*slot)();
    } buttons[] = {
        {"Open", "Open history file", &frmHistory::openFile},
        {"Plot", "Plot history data", &frmHistory::plotHistData},
        {"Sign", "Sign file", &frmHistory::signDataFile},
        {"Verify", "Verify signature", &frmHistory::verifySignature},
        {"Export", "Export data", &frmHistory::exportHistoryFile},
        {"Search", "Search in data files", &frmHistory::openSearchWindow},
        {"Print", "Print history grid", &frmHistory::printHistoryGrid},
        {"Cancel Plot", "Cancel history plot", &frmHistory::cancelPlot},
    };
    for (const auto& b : buttons) {
        QAction* a = m_toolbar->addAction(QString::fromLatin1(b.text));
        a->setToolTip(QString::fromLatin1(b.tip));
        if (b.slot) connect(a, &QAction::triggered, this, b.slot);
    }
    v->addWidget(m_toolbar);

    m_dataFrame = new QGroupBox(QStringLiteral("Data: "), body);
    auto* dv = new QVBoxLayout(m_dataFrame);
    dv->setContentsMargins(4, 4, 4, 4);
    m_dataGrid = new QTableView(m_dataFrame);
    // Whole columns of a large file selected for a plot: the heading marks them without asking row by row.
    m_dataGrid->setHorizontalHeader(new BlockHeader(m_dataGrid));
    // The heading is installed before this point because the resize mode and default width set
    // below belong to the header object. Replacing the header afterwards would lose them.
    m_dataGrid->setModel(m_model);
    m_dataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dataGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_dataGrid->setWordWrap(false);
    // Fixed sizes: the view never measures the cells of a large file.
    m_dataGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_dataGrid->verticalHeader()->setDefaultSectionSize(m_dataGrid->fontMetrics().height() + 4);
    m_dataGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_dataGrid->horizontalHeader()->setDefaultSectionSize(m_dataGrid->fontMetrics().averageCharWidth() * 14);
    // The row heads hold the date column of the file, so they get a fixed width in characters
    // instead of the narrow width of a row number.
    m_dataGrid->verticalHeader()->setFixedWidth(m_dataGrid->fontMetrics().averageCharWidth() * 14);
    dv->addWidget(m_dataGrid);
    v->addWidget(m_dataFrame, 1);

    m_sigFrame = new QGroupBox(QStringLiteral("Electronic Signatures:"), body);
    auto* sv = new QVBoxLayout(m_sigFrame);
    sv->setContentsMargins(4, 4, 4, 4);
    m_sigGrid = new QTableWidget(m_sigFrame);
    m_sigGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sigGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sigGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_sigGrid->horizontalHeader()->setDefaultSectionSize(m_sigGrid->fontMetrics().averageCharWidth() * 16);
    m_sigGrid->verticalHeader()->setDefaultSectionSize(m_sigGrid->fontMetrics().height() + 4);
    // The signatures keep room for a few lines; the data grid takes the rest.
    gridfit::keepRows(*m_sigGrid, 4);
    // With the maximum equal to the minimum the signature grid keeps one height, and a longer list
    // scrolls inside it.
    m_sigGrid->setMaximumHeight(m_sigGrid->minimumHeight());
    sv->addWidget(m_sigGrid);
    v->addWidget(m_sigFrame);

    m_status = new QStatusBar(body);
    m_statusText = new QLabel(m_status);
    m_statusText->setTextFormat(Qt::PlainText);
    // A long file path goes on over a second line rather than widening the window.
    m_statusText->setWordWrap(true);
    m_statusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_status->addWidget(m_statusText, 1);
    m_dcryLabel = new QLabel(m_status);
    m_progBar = new QProgressBar(m_status);
    m_status->addPermanentWidget(m_dcryLabel);
    m_status->addPermanentWidget(m_progBar);
    m_dcryLabel->hide();
    m_progBar->hide();
    v->addWidget(m_status);
    setWidget(body);
    // View rows count from 0, while plotdata counts data rows from 1 because row 0 is the heading
    // line, so a click on the top row asks for row 1. A row that yields no time sends no signal.
    connect(m_dataGrid, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (const auto t = plotdata::rowTime(*m_model, i.row() + 1)) emit rowTimeChosen(*t);
    });
}

// A search window outside a window area (tests) belongs to no one else.
frmHistory::~frmHistory() {
    // The worker uses the model and this object, so it must have ended before either is destroyed.
    // Destroying a std::thread that is still joinable would also terminate the program.
    stopPlotter();
    if (m_search && !m_search->mdiArea()) delete m_search.data();
}

// Button numbers start at 1: 1 gives Open and 8 gives Cancel Plot, while 0 or 9 gives null.
QAction* frmHistory::action(int button) const {
    const auto list = m_toolbar->actions();
    return button >= 1 && button <= list.size() ? list[button - 1] : nullptr;
}

QWidget* frmHistory::toolbarButton(int button) const { return m_toolbar->widgetForAction(action(button)); }

QString frmHistory::dataCaption() const { return m_dataFrame->title(); }
QString frmHistory::statusText() const { return m_statusText->text(); }
void frmHistory::setStatus(const QString& text) { m_statusText->setText(text); }
int frmHistory::box(const QString& text, int style, const QString& title) { return msgBoxPos(text, style, title, this); }

// Closing is refused while a search, a load, a plot or a display update is running, since each of
// them still works with this window or the shared file state.
bool frmHistory::closeRefused() const {
    return svc().fileIo->fileSearchActive || loadInProgress || plotInProgress || svc().gui->updateInProgress;
}

void frmHistory::closing() {
    svc().fileIo->currentHistFileName.clear();
    if (m_search) m_search->close();
}

// Keeps at most one search window: an existing one is restored and given the focus, and a new one
// is made only when there is none. The call does nothing while a search is running.
void frmHistory::openSearchWindow() {
    if (svc().fileIo->fileSearchActive) return;
    if (!svc().security->CheckUserLevel(57)) return;
    if (m_search) {
        if (m_search->isMinimized()) m_search->showNormal();
        m_search->setFocus();
        return;
    }
    m_search = new frmSearch(this);
    // The window is registered with the same level, 57, that was checked above, so the two numbers
    // must be changed together.
    rightwindows::opened(m_search, 57);
    // Joining the area comes before the move, because the position set below is relative to the
    // parent the window then has.
    if (QMdiArea* area = mdiArea()) area->addSubWindow(m_search);
    // The size is given in twips, 1440 to the inch, so at 96 dots per inch it comes to 697 by 333
    // pixels. It must be set before the move, which uses half the width and height to centre the
    // window over the viewer.
    m_search->resize(twips::toPx(10455), twips::toPx(4995));
    m_search->move(geometry().center() - QPoint(m_search->width() / 2, m_search->height() / 2));
    m_search->searchAll()->setChecked(true);
    m_search->show();
    m_search->setFocus();
}

// Asks the worker to stop and waits for it. The flag is seen at the worker's next progress report,
// so the wait lasts until then. The worker's own calls to this window are queued and never wait
// for it, so the join cannot deadlock on them. plotInProgress stays set here, and the queued
// plotFinished() clears it later.
void frmHistory::stopPlotter() {
    if (!m_plotter.joinable()) return;
    m_plotCancel = true;
    m_plotter.join();
}

void frmHistory::clearViewer() {
    stopPlotter();  // the worker reads the model (a failed signature load empties the viewer mid-plot)
    m_model->clear();
    gridcorner::setText(m_dataGrid, QString());
    gridcorner::setText(m_sigGrid, QString());
    m_sigGrid->clear();
    m_sigGrid->setRowCount(0);
    m_sigGrid->setColumnCount(0);
    m_sigs = {};
    // The empty path is what marks the viewer as empty for signing, verifying, exporting and
    // printing.
    svc().fileIo->currentHistFileName.clear();
    setStatus(QString());
    m_dcryLabel->hide();
    m_progBar->hide();
    // Lowered here too, so openFile() can return straight after clearing when its dialog is
    // cancelled.
    loadInProgress = false;
    m_dataFrame->setTitle(QStringLiteral("Data: "));
}

// Tells the user when no file is open and returns false, so a caller only has to return.
bool frmHistory::checkFileOpened(const QString& fileName) {
    if (!fileName.isEmpty()) return true;
    box(kNotOpened, msg::Information, msg::appTitle());
    return false;
}

void frmHistory::openFile() {
    Services& s = svc();
    if (plotInProgress) return;
    // Raised before the dialog opens, because the dialog runs its own event loop and the window
    // could otherwise be closed underneath it.
    loadInProgress = true;
    CommonDialog d;
    d.cancelError = true;
    d.fileMustExist = true;
    d.hideReadOnly = true;
    d.filter = QStringLiteral("Log Files(*.csv)|*.csv");
    d.dialogTitle = QStringLiteral("Open Log file (.csv)");
    // Where the station writes its data files, so a log just written is there to choose.
    d.initDir = QDir::cleanPath(s.logging->defaultLogFolder());
    d.fileName = d.initDir + QStringLiteral("/Default.csv");
    // Cancelling the dialog does not keep the former file: the viewer is emptied.
    if (!d.showOpen(this)) {
        clearViewer();
        return;
    }
    // The path becomes current only after the user has been validated, and the text passed along
    // names the chosen file.
    if (s.security->validateUser(53, QStringLiteral("System"), QStringLiteral("Opened data log file ") + base(d.fileName)))
        s.fileIo->currentHistFileName = d.fileName;
    else
        loadInProgress = false;
    // Signatures are loaded only when the data loaded, because a failed data load has already
    // cleared the path they would be looked up by.
    if (!s.fileIo->currentHistFileName.isEmpty() && loadHistGrid()) loadSigFile();
    loadInProgress = false;
}

// Fills the data grid from the current path and returns false when a plot is running or the file
// does not load. On a load error the viewer is emptied before the message appears, so no
// half-loaded data stands behind it.
bool frmHistory::loadHistGrid() {
    if (plotInProgress) return false;  // the plot's worker reads the model
    const QString path = svc().fileIo->currentHistFileName;
    // The signatures of the former file go first, so they are not shown beside the new data while
    // it loads.
    m_sigGrid->clear();
    m_sigGrid->setRowCount(0);
    setStatus(QStringLiteral("Loading data file, please wait. Large files could take some time to load."));
    if (const auto f = m_model->load(path)) {
        clearViewer();
        msg::box(QStringLiteral("Error Number %1. - Data file is damaged and will not load.\r\nPlease contact factory with this error.")
                     .arg(f->number),
                 msg::Critical);
        return false;
    }
    // Time, message, batch and lot come before the tags; a file cut shorter has no tag column.
    m_dataFrame->setTitle(QStringLiteral("Data: %1 Row(s) of data. %2 Col(s) of data.")
                              .arg(m_model->rowCount())
                              .arg(std::max(0, m_model->columnCount() - 4)));
    // The time, message, batch and lot columns as wide as their texts; every heading whole.
    for (int c = 0; c < std::min(4, m_model->columnCount()); ++c) {
        // The width fitted to the contents may only widen a column: one with short texts keeps the
        // default width.
        m_dataGrid->resizeColumnToContents(c);
        m_dataGrid->setColumnWidth(c, std::max(m_dataGrid->horizontalHeader()->defaultSectionSize(), m_dataGrid->columnWidth(c)));
    }
    gridfit::headingsWhole(*m_dataGrid->horizontalHeader());
    // The heading of the date column, the first field of the heading line, over the row heads.
    gridcorner::setText(m_dataGrid, m_model->cell(0, 0));
    setStatus(QStringLiteral("Current File is ") + path);
    return true;
}

// Reads the signatures of the current file into m_sigs and shows them. Row r of the grid is entry
// r of m_sigs.rows, and verifySignature() depends on this, so the grid must not be sorted on its
// own.
bool frmHistory::loadSigFile() {
    const QString path = svc().fileIo->currentHistFileName;
    setStatus(QStringLiteral("Decrypting signature file, please wait..."));
    m_sigGrid->clear();
    if (const auto f = sigfile::load(cipher(), path, m_sigs)) {
        // Data whose signatures cannot be read is not left on show: the data grid is emptied as
        // well.
        clearViewer();
        msg::box(QStringLiteral("Error Number %1. - Error loading signature file!\r\nFile is either damaged, altered or does not "
                                "exist.\r\n\r\nPlease contact factory with this error.")
                     .arg(f->number),
                 msg::Critical);
        return false;
    }
    // The column count comes before the labels, and the row count before the items, because the
    // table drops labels and items outside its present size.
    m_sigGrid->setColumnCount(5);
    QStringList headings;
    // value() gives an empty string for a missing field, so a short heading or signature line
    // leaves blank cells instead of reading past its end.
    for (int c = 1; c <= 5; ++c) headings.append(m_sigs.header.value(c));
    m_sigGrid->setHorizontalHeaderLabels(headings);
    m_sigGrid->setRowCount(int(m_sigs.rows.size()));
    for (int r = 0; r < m_sigs.rows.size(); ++r) {
        const QStringList& f = m_sigs.rows[r].fields;
        // Field 0 becomes the row head, so fields 1 to 5 land in columns 0 to 4.
        m_sigGrid->setVerticalHeaderItem(r, new QTableWidgetItem(f.value(0)));
        for (int c = 1; c <= 5; ++c) m_sigGrid->setItem(r, c - 1, new QTableWidgetItem(f.value(c)));
    }
    // Column 4 holds field 5, which is filled but kept out of sight.
    m_sigGrid->setColumnHidden(4, true);
    m_sigGrid->resizeColumnsToContents();
    gridfit::headingsWhole(*m_sigGrid->horizontalHeader());
    gridcorner::setText(m_sigGrid, m_sigs.header.value(0));
    setStatus(QStringLiteral("Current File is ") + path);
    loadInProgress = false;
    return true;
}

// Runs its checks from the general to the particular and signs only when all have passed. The user
// is validated last, so the text saying that a signature was assigned is not passed on for a
// comment that is then refused.
void frmHistory::signDataFile() {
    Services& s = svc();
    const QString path = s.fileIo->currentHistFileName;
    if (!s.security->Enable21Cfr) {
        box(QStringLiteral("System security not enabled!"), msg::Information, QStringLiteral("Sign File"));
        return;
    }
    if (!checkFileOpened(path)) return;
    // A signature covers the file as it stands, so lines logged after signing would make a later
    // verification report the file as altered.
    if (s.logging->isDataFileOpen(path)) {
        box(QStringLiteral("Files can only be signed when completed.\r\nThe data logger is still writing to the selected file."),
            msg::Critical, QStringLiteral("Digital Signature"));
        return;
    }
    const QString comment = msg::inputBox(QStringLiteral("Enter comment for digital signature."),
                                          QStringLiteral("Signature Comment"), QString(), this);
    // An empty comment ends the signing without a message.
    if (comment.isEmpty()) return;
    if (!sigfile::commentAcceptable(comment)) {
        box(QStringLiteral("A signature comment may not hold a comma or a line break."), msg::Exclamation,
            QStringLiteral("Signature Comment"));
        return;
    }
    // The size counts UTF-16 units, so a character outside the basic plane, such as an emoji,
    // counts as two.
    if (comment.size() > sigfile::kCommentChars) {
        box(QStringLiteral("A signature comment may hold at most %1 characters.").arg(sigfile::kCommentChars), msg::Exclamation,
            QStringLiteral("Signature Comment"));
        return;
    }
    if (!s.security->validateUser(55, QStringLiteral("System"), QStringLiteral("Digital signature assigned to file ") + base(path)))
        return;
    setStatus(QStringLiteral("Digitally signing file, please wait..."));
    if (const auto f = sigfile::sign(cipher(), path, s.security->CurUserFullName, comment, clockx::now())) {
        msg::box(QStringLiteral("Error Number %1. - Digital signature of file failed!\r\nPlease contact factory with this error.")
                     .arg(f->number),
                 msg::Critical);
        // After a failed signing the data and the earlier signatures stay on show, and only the
        // status line is put back.
        setStatus(path);
        return;
    }
    // Reading the signatures again brings the new one into both the grid and m_sigs, so it can be
    // verified at once.
    loadSigFile();
}

// Checks one selected signature against the file on disk, using the entries that loadSigFile()
// left in m_sigs.
void frmHistory::verifySignature() {
    Services& s = svc();
    const QString path = s.fileIo->currentHistFileName;
    const QString title = QStringLiteral("Verify Signature");
    if (!s.security->Enable21Cfr) {
        box(QStringLiteral("System security not enabled!"), msg::Information, title);
        return;
    }
    if (m_sigGrid->rowCount() < 1 || path.isEmpty()) {
        box(QStringLiteral("No signature to verify!\r\n\r\nUse the open file icon to load a data file or\r\nthe sign file icon to "
                           "sign an open data file."),
            msg::Information, QStringLiteral("Digital Signature"));
        return;
    }
    const QModelIndexList rows = m_sigGrid->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        box(QStringLiteral("Please select a signature to validate!"), msg::Information, title);
        return;
    }
    if (!s.security->CheckUserLevel(54)) return;
    setStatus(QStringLiteral("Verifying digital signature, please wait..."));
    int first = rows.first().row();
    // Selected rows come in no promised order, so the topmost is looked for: with grid rows 2 and
    // 0 selected, first becomes 0 and signature 1 is verified.
    for (const QModelIndex& i : rows) first = std::min(first, i.row());
    const sigfile::Verification v = sigfile::verify(m_sigs, first + 1, path);
    switch (v.verdict) {
    case sigfile::Verdict::Confirmed:
        box(QStringLiteral("Digital signature of file confirmed!"), msg::Information, title);
        break;
    case sigfile::Verdict::Altered:
        box(QStringLiteral("Digital signature of file failed!\r\nFile has been altered since signature was stamped."), msg::Critical,
            title);
        break;
    case sigfile::Verdict::NotAuthentic:
        box(QStringLiteral("Digital signature of file failed!\r\n") + v.reason, msg::Critical, title);
        break;
    }
    setStatus(path);
}

// Writes the contents of the loaded model to a file the user chooses. The name is chosen before
// validation because the text passed to validateUser() holds both file names.
void frmHistory::exportHistoryFile() {
    Services& s = svc();
    const QString path = s.fileIo->currentHistFileName;
    if (path.isEmpty()) {
        box(QStringLiteral("No data file to export!\r\nUse the open file icon to load a data file."), msg::Information,
            QStringLiteral("Export Data"));
        return;
    }
    CommonDialog d;
    d.cancelError = true;
    d.overwritePrompt = true;
    d.hideReadOnly = true;
    d.filter = QStringLiteral("Exported Data Files (*.csv)|*.csv");
    d.dialogTitle = QStringLiteral("Export data file as?");
    d.defaultExt = QStringLiteral("csv");
    d.initDir = s.fileIo->projectPath(QStringLiteral("/Export Data"));
    d.fileName = base(path) + QStringLiteral(".csv");
    if (!d.showSave(this)) return;
    if (!s.security->validateUser(56, QStringLiteral("System"),
                                  QStringLiteral("Exported data file ") + base(path) + QStringLiteral(" as ") + base(d.fileName)))
        return;
    if (const auto f = exportGrid(*m_model, d.fileName)) s.error->errorToUser(QStringLiteral("ExportHistoryFile"), *f);
}

// Gives the first selected range in 1-based sheet numbers: view rows 0 to 4 come out as 1 to 5.
// Further ranges are ignored, and without a selection the arguments are left untouched.
bool frmHistory::selectedBlock(int& firstRow, int& lastRow, int& firstCol, int& lastCol) const {
    const QItemSelection sel = m_dataGrid->selectionModel()->selection();
    if (sel.isEmpty()) return false;
    const QItemSelectionRange& r = sel.first();
    firstRow = r.top() + 1;
    lastRow = r.bottom() + 1;
    firstCol = r.left() + 1;
    lastCol = r.right() + 1;
    return true;
}

void frmHistory::printHistoryGrid() {
    Services& s = svc();
    if (!s.security->CheckUserLevel(58)) return;
    const QString path = s.fileIo->currentHistFileName;
    if (!checkFileOpened(path)) return;
    if (QPrinterInfo::defaultPrinter().isNull() && !gridprint::printerOverride()) {
        box(QStringLiteral("There is no default printer! Please install or select a default printer."), msg::Critical,
            QStringLiteral("Print History"));
        return;
    }
    gridprint::Job job;
    job.header = QStringLiteral("Grid printout for fileName ") + path;
    // The job starts out covering the sheet to its last row and column, and a selected block then
    // narrows it.
    job.lastRow = m_model->rowCount();
    job.lastCol = m_model->columnCount();
    int fr = 0, lr = 0, fc = 0, lc = 0;
    // A block of more than two rows prints alone; otherwise the whole sheet.
    if (selectedBlock(fr, lr, fc, lc) && lr - fr > 1) {
        // Rows 5 to 7 differ by 2 and print as a block, while rows 5 and 6 differ by 1 and print
        // the whole sheet. A cell that was merely clicked therefore does not limit the printout.
        job.firstRow = fr;
        job.lastRow = lr;
        job.firstCol = fc;
        job.lastCol = lc;
        job.block = true;
    }
    gridprint::print(*m_model, job, this);
}

// One button stops both kinds of work. For a plot it only raises the flag, and the plot counts as
// running until plotEnded() has been reached.
void frmHistory::cancelPlot() {
    if (plotInProgress) m_plotCancel = true;
    if (svc().fileIo->fileSearchActive) {
        svc().fileIo->fileSearchActive = false;
        if (m_search) m_search->cancelSearch();
    }
}

frmSearch* frmHistory::searchWindow() const { return m_search.data(); }

// Unlike selectedBlock(), this returns every selected range, so columns picked apart from each
// other can be plotted together. Row and column numbers are 1-based.
QList<plotdata::Block> frmHistory::selectedBlocks() const {
    QList<plotdata::Block> out;
    for (const QItemSelectionRange& r : m_dataGrid->selectionModel()->selection())
        out.append({r.top() + 1, r.bottom() + 1, r.left() + 1, r.right() + 1});
    return out;
}

// Checks the selection, puts the window into its plotting state and starts the worker. The method
// returns at once, and the result arrives later through plotFinished().
void frmHistory::plotHistData() {
    if (plotInProgress) return;
    const QList<plotdata::Block> blocks = selectedBlocks();
    if (const plotdata::Refusal r = plotdata::check(blocks); r != plotdata::Refusal::None) {
        box(plotdata::refusalText(r), msg::Information, QStringLiteral("History Plot"));
        return;
    }
    setStatus(QStringLiteral("Plotting data, please wait. Large files could take some time to plot data."));
    emit plotStarted();
    plotInProgress = true;
    // Cleared before the thread starts, since an earlier cancel leaves it set. Clearing it
    // afterwards could wipe out a cancel made in between.
    m_plotCancel = false;
    m_dcryLabel->setText(QStringLiteral(" Please Wait.."));
    m_dcryLabel->show();
    m_progBar->setRange(0, 100);
    m_progBar->setValue(0);
    m_progBar->show();
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // worker is joined first.
    if (m_plotter.joinable()) m_plotter.join();
    // The model stays unchanged while the worker reads it: opening is refused during a plot.
    m_plotter = std::thread([this, blocks] {
        // The progress function runs on the worker thread, where widgets must not be touched, so
        // it only stores the percentage and queues a call. Returning false tells build() to stop.
        auto result = std::make_shared<plotdata::Result>(plotdata::build(*m_model, blocks, [this](int percent) {
            m_plotPercent = std::min(percent, 100);
            QMetaObject::invokeMethod(this, "showPlotProgress", Qt::QueuedConnection);
            return !m_plotCancel;
        }));
        m_plotResult = std::move(result);  // read only after the thread is joined
        // Queued, so the end is handled on the window's own thread. The method is found by its
        // name as text, so renaming it without changing this string would fail only at run time.
        QMetaObject::invokeMethod(this, "plotFinished", Qt::QueuedConnection);
    });
}

// Shows the newest stored percentage, so several queued calls may show the same value.
void frmHistory::showPlotProgress() { m_progBar->setValue(m_plotPercent); }

void frmHistory::plotFinished() {
    // The join comes before the result is read: it guarantees that the worker's write is complete
    // and visible here.
    if (m_plotter.joinable()) m_plotter.join();
    // Taking the result out leaves the member empty, so a second call finds nothing and does not
    // end the plot twice.
    if (auto r = std::exchange(m_plotResult, {})) plotEnded(r);
}

void frmHistory::plotEnded(std::shared_ptr<const plotdata::Result> r) {
    if (m_plotter.joinable()) m_plotter.join();
    m_dcryLabel->hide();
    m_progBar->hide();
    // Cleared before the message boxes below, because they run their own event loop and the window
    // would otherwise still count as plotting.
    plotInProgress = false;
    setStatus(QStringLiteral("Current File is ") + svc().fileIo->currentHistFileName);
    if (r->failed) {
        msg::box(QStringLiteral("The application encountered errors while plotting the data file!\r\nPlease check to make sure the "
                                "file was created with The application software."),
                 msg::Question);
        return;
    }
    if (r->cancelled) {
        msg::box(QStringLiteral("Historical plot has been canceled by user."), msg::Information);
        return;
    }
    // Receivers share the read-only result instead of copying it, and get the file name without
    // its folder.
    emit plotReady(r, QFileInfo(svc().fileIo->currentHistFileName).fileName());
}
