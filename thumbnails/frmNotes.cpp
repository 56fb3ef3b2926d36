/*
 * Shows the notes of one device in a modal dialog and lets the user add, delete, edit, save,
 * export and print them. openFor is the way in: it tests the right, sets the file name, caption,
 * type and device number, and then loads the file, since loading depends on those fields. While
 * the window is open the grid itself holds the notes. Saving, exporting and printing read them
 * back through notebook(), which first takes over the text of an open cell editor. Closing the
 * window does not save.
 */
#include "thumbnails/frmNotes.h"
#include "platform/widgets/WindowFrame.h"
#include "thumbnails/NoteTextDelegate.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Clock.h"
#include "core/Failure.h"
#include "core/MMsgBoxPos.h"
#include "core/PrintChoice.h"
#include "core/Services.h"
#include "core/StationShell.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "platform/widgets/CommonDialog.h"
#include "platform/widgets/MsgBox.h"
#include "platform/peripherals/Printing.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/Twips.h"
#include "security/securityCls.h"
#include "security/RightWindows.h"
#include "platform/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr int kWindowWidthTw = 8640, kWindowHeightTw = 5280;
// In points, as the note file stores them: unitsToPx makes 40 pixels of 30 and 87 of 65.
constexpr int kRowHeight = 30, kNewRowHeight = 65;
constexpr int kWhenWidth = 16, kTextWidth = 52;  // grid column units: characters
const QString kFolder = QStringLiteral("\\User Notes\\");

// Grid row-height units are points.
int unitsToPx(int units) { return qRound(units * 4.0 / 3.0); }

QString csvCell(const QString& s) {
    // Cells that hold a separator, a quote or a line break are quoted so the rows stay whole.
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    // Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled
    // too: say "ok" becomes "say ""ok""".
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
}  // namespace

frmNotes::frmNotes(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmNotes"));
    frame::set(*this, frame::Close, frame::Border::Fixed);
    setModal(true);

    Toolbar1 = new QToolBar(this);
    // Each entry ties an icon and a tip to the member function it runs; the order here is the
    // order on the toolbar.
    const struct {
        QStyle::StandardPixmap icon;
        const char* tip;
        void (frmNotes::*command)();
    } buttons[] = {
        {QStyle::SP_DialogSaveButton, "Save Notes", &frmNotes::saveNoteFile},
        {QStyle::SP_FileIcon, "Create New Note", &frmNotes::createNote},
        {QStyle::SP_TrashIcon, "Delete Selected Note", &frmNotes::deleteNote},
        {QStyle::SP_ArrowRight, "Export Notes", &frmNotes::ExportNoteFile},
        {QStyle::SP_FileDialogDetailedView, "Print Notes", &frmNotes::printNotes},
    };
    for (const auto& b : buttons) {
        QAction* a = Toolbar1->addAction(style()->standardIcon(b.icon), QString::fromLatin1(b.tip));
        a->setToolTip(QString::fromLatin1(b.tip));
        connect(a, &QAction::triggered, this, b.command);
    }
    closeBtn = new QPushButton(QStringLiteral("Close"), this);
    // Keeps Enter from pressing Close by way of the dialog's automatic default button.
    closeBtn->setAutoDefault(false);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);

    Grid1 = new QTableWidget(0, 2, this);
    Grid1->verticalHeader()->hide();
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts switched off; Grid1_DblClick turns it on for as long as the window is open.
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setWordWrap(true);
    Grid1->setTabKeyNavigation(true);
    Grid1->verticalHeader()->setDefaultSectionSize(unitsToPx(kRowHeight));
    m_delegate = new NoteTextDelegate(Grid1);
    Grid1->setItemDelegateForColumn(1, m_delegate);
    const int ch = Grid1->fontMetrics().averageCharWidth();
    // Wide enough for a whole date and time in this system's formats.
    const QDateTime sample(QDate(2026, 12, 28), QTime(23, 58, 58));
    // Month, day, hour, minute and second of the sample all have two digits, so formats without
    // leading zeros are measured at their longer form.
    const QString stamp = clockx::dateText(sample.date()) + QStringLiteral(" - ") + clockx::timeText(sample.time());
    Grid1->setColumnWidth(0, qMax(kWhenWidth * ch, Grid1->fontMetrics().horizontalAdvance(stamp)) + 12);
    Grid1->setColumnWidth(1, kTextWidth * ch + 8);
    Grid1->horizontalHeader()->setStretchLastSection(true);
    // Gives the grid its headings and no rows. For a device without a file, loadNoteFile saves
    // just this state as the new notebook.
    showNotebook({});
    connect(Grid1, &QTableWidget::cellDoubleClicked, this, &frmNotes::Grid1_DblClick);

    NoteStatBar = new QLabel(QStringLiteral("Status"));
    NoteStatBar->setTextFormat(Qt::PlainText);
    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    bar->addWidget(NoteStatBar, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(Toolbar1, 1);
    top->addWidget(closeBtn);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 0);
    v->addLayout(top);
    v->addWidget(Grid1, 1);
    v->addWidget(bar);
    setFixedSize(twips::toPx(kWindowWidthTw), twips::toPx(kWindowHeightTw));
}

// The device number is the index from 0: device 3 gives "General Notes_3.nts" or "Service
// Notes_3.nts".
QString frmNotes::fileNameFor(int device, Kind kind) {
    return (kind == Kind::Service ? QStringLiteral("Service") : QStringLiteral("General")) + QStringLiteral(" Notes_") +
           QString::number(device) + QStringLiteral(".nts");
}

QString frmNotes::captionFor(int device, Kind kind) {
    // at() raises on an index outside the table; openFor has tested the range before it calls
    // this.
    return (kind == Kind::Service ? QStringLiteral("Service") : QStringLiteral("General")) + QStringLiteral(" Notes For Device ") +
           svc().ctrlData->deviceNames.at(static_cast<size_t>(device));
}

// Runs the whole life of the dialog: it stands on the stack and is gone when exec() returns. A
// missing right or a device outside the range ends the call before anything is shown.
void frmNotes::openFor(int device, Kind kind, QWidget* owner) {
    Services& s = svc();
    if (!s.security->CheckUserLevel(kind == Kind::Service ? 38 : 32)) return;
    if (device < 0 || device >= kDevices) return;
    if (!owner && s.shell) owner = s.shell->window();
    frmNotes w(owner);
    rightwindows::opened(&w, kind == Kind::Service ? 38 : 32);
    w.noteFileName = fileNameFor(device, kind);
    w.setWindowTitle(captionFor(device, kind));
    w.noteType = kind == Kind::Service ? QStringLiteral("Service") : QStringLiteral("General");
    w.devNumber = static_cast<int16_t>(device);
    // A damaged file is reported during the load, and the dialog still opens afterwards without
    // rows.
    w.loadNoteFile();
    // move() places the top left corner, so half the window is taken off the centre of the
    // screen's free area.
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        w.move(screen->availableGeometry().center() - w.rect().center());
    w.exec();
}

QString frmNotes::notePath() const {
    return svc().fileIo->projectPath(kFolder + noteFileName);
}

QString frmNotes::deviceName() const {
    // A number outside the table gives an empty name instead of an access beyond it.
    return devNumber >= 0 && devNumber < kDevices ? svc().ctrlData->deviceNames[devNumber] : QString();
}

void frmNotes::addRow(int at, const notesfile::Note& n) {
    Grid1->insertRow(at);
    auto* when = new QTableWidgetItem(n.when);
    when->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    when->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height travels with the date cell in the file's own units. notebook() writes this number
    // back, so the rounding to pixels does not creep into the file.
    when->setData(Qt::UserRole, n.height);
    auto* text = new QTableWidgetItem(n.text);
    // The flag alone opens no editor; the grid's edit triggers must allow it too. The date cell
    // goes without the flag and stays read-only.
    text->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    text->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    Grid1->setItem(at, 0, when);
    Grid1->setItem(at, 1, text);
    Grid1->setRowHeight(at, unitsToPx(n.height));
}

void frmNotes::showNotebook(const notesfile::Notebook& book) {
    // Old rows go first, so a second call replaces the notes instead of adding to them.
    Grid1->setRowCount(0);
    Grid1->setHorizontalHeaderLabels({book.whenHeading, book.textHeading});
    // The stored heading height is raised where needed so that one line of text fits.
    Grid1->horizontalHeader()->setFixedHeight(qMax(unitsToPx(book.headingHeight), Grid1->fontMetrics().height() + 4));
    for (int i = 0; i < book.notes.size(); ++i) addRow(i, book.notes[i]);
    if (Grid1->rowCount() > 0) Grid1->selectRow(0);
}

void frmNotes::commitEdit() { m_delegate->commitOpenEditor(); }

notesfile::Notebook frmNotes::notebook() {
    // Text still in an open editor is not in its item yet and would be missing from the result.
    commitEdit();
    notesfile::Notebook book;
    book.whenHeading = Grid1->horizontalHeaderItem(0) ? Grid1->horizontalHeaderItem(0)->text() : QString();
    book.textHeading = Grid1->horizontalHeaderItem(1) ? Grid1->horizontalHeaderItem(1)->text() : QString();
    // Rows are read from top to bottom, so the order of the grid becomes the order of the file.
    for (int r = 0; r < Grid1->rowCount(); ++r) {
        const QTableWidgetItem* w = Grid1->item(r, 0);
        const QTableWidgetItem* t = Grid1->item(r, 1);
        // A missing item counts as empty text, and without a date item the normal row height is
        // used.
        book.notes << notesfile::Note{w ? w->text() : QString(), t ? t->text() : QString(),
                                      w ? w->data(Qt::UserRole).toInt() : kRowHeight};
    }
    return book;
}

// Loads the notebook or creates it. The result is gathered in ok and error, so that both ways
// share one success line and one failure message.
void frmNotes::loadNoteFile() {
    const QString path = notePath();
    qint32 error = 0;
    bool ok = false;
    // exists() follows links and calls a dangling one missing, so isSymLink() is asked as well.
    // Otherwise a broken link would be treated as a first look and a new notebook saved at its
    // name.
    const QFileInfo info(path);
    // Whatever stands at the name is read, and refused when it is no plain file: a FIFO or a
    // device there is damage, never replaced by a new notebook.
    if (info.exists() || info.isSymLink()) {
        QFile f(path);
        if (regularfile::open(f, path)) {
            // Content that can not be read as a notebook leaves error at 0, so the message shows
            // number 0; a file that can not be opened shows the device error.
            if (const auto book = notesfile::read(f.readAll())) {
                showNotebook(*book);
                ok = true;
            }
        } else {
            error = failure::DeviceIO;
        }
    } else {
        // The first look at a device's notes creates its empty notebook.
        ok = notesfile::save(path, notebook());
        // A failed save is told apart by its folder: with the folder there it is a device error,
        // without it the path was not found.
        if (!ok) error = QFileInfo(QFileInfo(path).path()).isDir() ? failure::DeviceIO : failure::PathNotFound;
    }
    if (ok) {
        NoteStatBar->setText(QStringLiteral("Current note file is ") + noteFileName);
        return;
    }
    msgBoxPos(QStringLiteral("Error Number %1. - Note file is damaged and will not load.\r\nPlease contact factory with this error.").arg(error),
              msg::Critical | msg::OKOnly, QString(), this);
    Grid1->setRowCount(0);
}

void frmNotes::Grid1_DblClick(int row, int column) {
    if (column == 0 || row < 0) return;
    // From the first double click on a text every note's text can be typed in.
    if (Grid1->editTriggers() != QAbstractItemView::NoEditTriggers) return;
    // The triggers were off when this double click arrived, so the grid did not open an editor and
    // editItem does it by hand. Later double clicks are handled by the grid itself, and the test
    // above ends this handler.
    Grid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    if (QTableWidgetItem* it = Grid1->item(row, column)) Grid1->editItem(it);
}

void frmNotes::createNote() {
    if (!svc().security->CheckUserLevel(right(33, 39))) return;
    // Text being typed in another note is taken over before the rows shift and the selection
    // moves.
    commitEdit();
    // New notes go to the top with the time stamp filled in, an empty text and the taller row.
    addRow(0, {clockx::nowStampText(), QString(), kNewRowHeight});
    Grid1->selectRow(0);
}

void frmNotes::deleteNote() {
    if (Grid1->rowCount() == 0) {
        msgBoxPos(QStringLiteral("There are no notes to delete!"), msg::Information | msg::OKOnly, QStringLiteral("Delete Notes"), this);
        return;
    }
    // The question comes before the rights test, so a user who answers no is not asked about
    // rights.
    if (msgBoxPos(QStringLiteral("Delete selected note?"), msg::Question | msg::YesNo, QStringLiteral("Delete Note"), this) != msg::Yes)
        return;
    if (!svc().security->CheckUserLevel(right(34, 40))) return;
    const QModelIndexList rows = Grid1->selectionModel()->selectedRows();
    // The current row stands in when nothing is selected; -1 means there is neither, and nothing
    // is removed.
    const int row = rows.isEmpty() ? Grid1->currentRow() : rows.first().row();
    if (row < 0) return;
    // Done while the row still exists, so that the editor's text has an item to go to.
    commitEdit();
    Grid1->removeRow(row);
    // Selects the note that moved up, or the new last one: after row 2 of three rows is removed,
    // qMin(2, 1) selects row 1.
    if (Grid1->rowCount() > 0) Grid1->selectRow(qMin(row, Grid1->rowCount() - 1));
}

void frmNotes::saveNoteFile() {
    Services& s = svc();
    if (msgBoxPos(QStringLiteral("Save current notes?"), msg::Question | msg::YesNo, QStringLiteral("Save Notes"), this) != msg::Yes) return;
    if (!s.security->validateUser(right(35, 41), deviceName(), windowTitle() + QStringLiteral(" saved."))) return;
    const QString path = notePath();
    // A successful save ends here without a message; the lines below only find out what to report.
    if (notesfile::save(path, notebook())) return;
    const bool folder = QFileInfo(QFileInfo(path).path()).isDir();
    s.error->errorToUser(QStringLiteral("saveNoteFile"), folder ? Failure{failure::DeviceIO, QStringLiteral("Device I/O error")}
                                                                : Failure{failure::PathNotFound, QStringLiteral("Path not found")});
}

void frmNotes::ExportNoteFile() {
    Services& s = svc();
    if (Grid1->rowCount() == 0) {
        msgBoxPos(QStringLiteral("Ther are no notes to export!"), msg::Information | msg::OKOnly, QStringLiteral("Export Notes"), this);
        return;
    }
    CommonDialog& d = s.sharedFileDialog;
    // Made before the dialog opens, because the dialog starts in this folder.
    QDir().mkpath(s.fileIo->projectPath(QStringLiteral("\\Export Data")));
    if (!d.askSaveAs(this, QStringLiteral("Export note file as?"), QStringLiteral("Exported Note Files (*.txt)|*.txt"), QStringLiteral("txt"),
                     s.fileIo->projectPath(QStringLiteral("\\Export Data")), s.fileIo->GetFileNameNoExt(noteFileName) + QStringLiteral(".txt")))
        return;
    // Copied at once, since the dialog object is shared and a later use of it may change its
    // fileName.
    const QString target = d.fileName;
    if (!s.security->validateUser(right(36, 42), deviceName(),
                                  QStringLiteral("Note file ") + s.fileIo->GetTheBase(target) + QStringLiteral(" exported.")))
        return;
    QByteArray out;
    // One line per note in UTF-8, ended by CR and LF, with no heading line. The loop runs over a
    // member of the temporary notebook, and binding to that member keeps the whole temporary
    // alive; a getter returning a reference would not.
    for (const notesfile::Note& n : notebook().notes) out += (csvCell(n.when) + QLatin1Char(',') + csvCell(n.text)).toUtf8() + "\r\n";
    if (!textfile::writeAll(target, out))
        s.error->errorToUser(QStringLiteral("ExportNoteFile"), Failure{failure::PathNotFound, QStringLiteral("Path not found")});
}

void frmNotes::printNotes() {
    Services& s = svc();
    if (Grid1->rowCount() == 0) {
        msgBoxPos(QStringLiteral("There are no notes to print!"), msg::Information | msg::OKOnly, QStringLiteral("Print Notes"), this);
        return;
    }
    std::unique_ptr<QPrinter> printer = choosePrinter(this, QStringLiteral("Print Notes"));
    // Without a printer the command ends quietly, before the right is tested.
    if (!printer) return;
    if (!s.security->CheckUserLevel(right(37, 43))) return;
    printing::Table t;
    t.headers = {Grid1->horizontalHeaderItem(0)->text(), Grid1->horizontalHeaderItem(1)->text()};
    // The date column gets 16 + 6 = 22 characters, more than its base width in the grid.
    t.widthsInChars = {kWhenWidth + 6, kTextWidth};
    t.wrap = true;
    // The table follows the orientation of the printer that was chosen.
    t.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    t.jobName = windowTitle() + QStringLiteral(" PrintOut ");
    for (const notesfile::Note& n : notebook().notes) t.rows << QStringList{n.when, n.text};
    // The heading is passed as a function, so its time is taken when the printing code asks for it
    // and not when the table is put together.
    printing::printTableCopies(*printer, t, [this] { return windowTitle() + QStringLiteral(" PrintOut on ") + clockx::nowAtText(); });
}
