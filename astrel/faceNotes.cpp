// Schedule notes of the Astrel Detail View: time-stamped notes kept with each schedule file.
#include "astrel/AstrelScheduleFile.h"
#include "astrel/frm_MainFacePlate.h"
#include "core/Clock.h"
#include "core/PrintChoice.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/GridCorner.h"
#include "platform/widgets/MsgBox.h"
#include "platform/peripherals/Printing.h"
#include "security/securityCls.h"
#include "thumbnails/NoteTextDelegate.h"
#include "thumbnails/NotesFile.h"
#include "platform/files/RegularFile.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using astrel::scheduleBaseName;
using astrel::scheduleNotesPath;

namespace {
// Calls back on every double click over the object it watches.
class DoubleClickWatch : public QObject {
public:
    // The watched object's side passes itself as parent, so Qt deletes the filter together with
    // that parent and nobody has to free it.
    DoubleClickWatch(QObject* parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // The filter runs before the watched widget sees the event, and returning false lets the
        // event travel on. So the callback has already done its work when the grid handles the
        // same double click, and one double click can both unlock and start editing.
        if (e->type() == QEvent::MouseButtonDblClick) m_f();
        return false;
    }

private:
    std::function<void()> m_f;
};
}  // namespace

// Builds the panel hidden and wires its buttons. The box is returned without a parent, so the
// caller has to place it in a layout or give it an owner.
QWidget* frm_MainFacePlate::buildSchedNotesPanel() {
    schedNotesPan = new QGroupBox(QStringLiteral("Schedule Notes:"));
    auto* v = new QVBoxLayout(schedNotesPan);
    auto* bar = new QHBoxLayout;
    const char* texts[] = {"New", "Delete", "Print"};
    const char* tips[] = {"Create New Note", "Delete Selected Note", "Print Sched Notes"};
    // The index fixes the meaning of a button: 0 is New, 1 is Delete and 2 is Print, and the
    // connects below rely on it. The size of schedNoteBar drives the loop, so a longer bar needs
    // more texts and tips as well.
    for (int i = 0; i < static_cast<int>(schedNoteBar.size()); ++i) {
        schedNoteBar[i] = new QPushButton(QString::fromLatin1(texts[i]));
        schedNoteBar[i]->setToolTip(QString::fromLatin1(tips[i]));
        bar->addWidget(schedNoteBar[i]);
    }
    auto* close = new QPushButton(QStringLiteral("Close"));
    bar->addStretch();
    bar->addWidget(close);
    v->addLayout(bar);
    // The single column holds the note text. The time stamp of a note is the vertical header item
    // of its row, which keeps it out of reach of the cell editor.
    ProfNotesGrid = new QTableWidget(0, 1);
    ProfNotesGrid->setObjectName(QStringLiteral("ProfNotesGrid"));
    ProfNotesGrid->setHorizontalHeaderLabels({QStringLiteral("Schedule Notes")});
    gridcorner::setText(ProfNotesGrid, QStringLiteral("Date/Time"));
    ProfNotesGrid->horizontalHeader()->setStretchLastSection(true);
    ProfNotesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProfNotesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ProfNotesGrid->setWordWrap(true);
    // Kept as a member because gridNotes needs it to commit an open editor before it reads the
    // grid.
    m_noteDelegate = new NoteTextDelegate(ProfNotesGrid);
    ProfNotesGrid->setItemDelegateForColumn(0, m_noteDelegate);
    // Locked until a double click anywhere in the grid makes the note texts editable.
    ProfNotesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto unlock = [this] {
        ProfNotesGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    };
    // Mouse events arrive at the viewports and not at the table itself, and each header has a
    // viewport of its own, so three filters are needed to cover the whole grid.
    for (QWidget* w : {ProfNotesGrid->viewport(), ProfNotesGrid->verticalHeader()->viewport(), ProfNotesGrid->horizontalHeader()->viewport()})
        w->installEventFilter(new DoubleClickWatch(ProfNotesGrid, unlock));
    v->addWidget(ProfNotesGrid);
    schedNotesPan->setVisible(false);
    connect(ProfNotesGrid, &QTableWidget::itemChanged, this, [](QTableWidgetItem* item) {
        // Setting the cut text raises itemChanged once more; that second pass finds the length
        // equal to the limit and ends the recursion.
        if (item->text().size() > notesfile::kMaxText) item->setText(item->text().left(notesfile::kMaxText));
    });
    // A button emits released before clicked, so the focus has moved to the tab before the
    // handlers connected next run.
    for (QPushButton* b : schedNoteBar) connect(b, &QPushButton::released, this, [this] { mainViewTab->setFocus(); });
    connect(schedNoteBar[0], &QPushButton::clicked, this, &frm_MainFacePlate::createSchedNote);
    connect(schedNoteBar[1], &QPushButton::clicked, this, &frm_MainFacePlate::deleteSchedNote);
    connect(schedNoteBar[2], &QPushButton::clicked, this, &frm_MainFacePlate::printSchedNotes);
    // While the notes are open the device cannot change under them.
    connect(notesBtn, &QPushButton::clicked, this, [this] {
        DeviceSelect->setEnabled(false);
        schedNotesPan->setVisible(true);
    });
    // Close only hides the panel. The notes stay in the grid, where saveSchedNoteFile still finds
    // them.
    connect(close, &QPushButton::clicked, this, [this] {
        DeviceSelect->setEnabled(true);
        schedNotesPan->setVisible(false);
    });
    // Notes belong to one schedule: a new device or an uploaded schedule starts without any.
    connect(this, &frm_MainFacePlate::deviceChanged, this, &frm_MainFacePlate::clearSchedNotes);
    connect(this, &frm_MainFacePlate::scheduleReplaced, this, &frm_MainFacePlate::clearSchedNotes);
    return schedNotesPan;
}

namespace {
// Copies the grid row by row, top to bottom, into a notebook. Saving and printing both go through
// here, so they see the same notes. The open editor has to be committed before the loop, or the
// text being typed would be missing.
notesfile::Notebook gridNotes(QTableWidget* g, NoteTextDelegate* editing) {
    editing->commitOpenEditor();  // what is being typed belongs to the notes too
    notesfile::Notebook book;
    book.textHeading = QStringLiteral("Schedule Notes");
    for (int r = 0; r < g->rowCount(); ++r) {
        notesfile::Note n;
        // A row without a header item or cell has a null pointer here and yields an empty string
        // instead.
        n.when = g->verticalHeaderItem(r) ? g->verticalHeaderItem(r)->text() : QString();
        n.text = g->item(r, 0) ? g->item(r, 0)->text().left(notesfile::kMaxText) : QString();
        // Keeps the height inside what the notes file accepts: a row of height 0, for example, is
        // stored as 1.
        n.height = std::clamp(g->rowHeight(r), 1, notesfile::kMaxHeight);
        book.notes << n;
    }
    return book;
}
}  // namespace

// Dropping the rows also deletes their stamps and cells, which the table owns; the column and its
// heading stay.
void frm_MainFacePlate::clearSchedNotes() { ProfNotesGrid->setRowCount(0); }

// Fills the grid from the notes file that belongs to f_curProfileName. A missing file is normal
// and passes silently; a file that exists but can't be read leaves the grid empty and shows a
// message.
void frm_MainFacePlate::loadSchedNoteFile() {
    // A schedule without notes starts with none, never the previous schedule's.
    clearSchedNotes();
    const QString path = svc().fileIo->matchCase(scheduleNotesPath(svc().fileIo->defaultFilePath, f_curProfileName));
    QFile f(path);
    if (path.isEmpty() || !f.exists()) return;
    // A failed open and failed parsing both end as an empty optional, so the user gets the same
    // message for either.
    const auto book = regularfile::open(f, path) ? notesfile::read(f.readAll()) : std::nullopt;
    if (!book) {
        msg::box(QStringLiteral("Error Number 0. - Schedule note file is damaged and will not load.\r\nPlease contact factory with this error."),
                 msg::Critical | msg::OKOnly, QString(), this);
        return;
    }
    // The rows have to exist before stamps, cells and heights can be set on them.
    ProfNotesGrid->setRowCount(static_cast<int>(book->notes.size()));
    for (int r = 0; r < book->notes.size(); ++r) {
        const notesfile::Note& n = book->notes[r];
        ProfNotesGrid->setVerticalHeaderItem(r, new QTableWidgetItem(n.when));
        ProfNotesGrid->setItem(r, 0, new QTableWidgetItem(n.text));
        ProfNotesGrid->setRowHeight(r, n.height);
    }
}

// Takes the schedule name as an argument, so the notes can be stored under a name other than
// f_curProfileName. An empty grid is written too, as a notebook without notes. On false the user
// has already been told.
bool frm_MainFacePlate::saveSchedNoteFile(const QString& scheduleFile) {
    const QString path = svc().fileIo->matchCase(scheduleNotesPath(svc().fileIo->defaultFilePath, scheduleFile));
    if (!path.isEmpty() && notesfile::save(path, gridNotes(ProfNotesGrid, m_noteDelegate))) return true;
    msg::box(QStringLiteral("Error Number 0. The notes file could not be written.\r\nSchedule note file can not be saved. Check filename or disk space"),
             msg::Critical | msg::OKOnly, QString(), this);
    return false;
}

// New notes go in at row 0, so the latest stands on top, and the row order is also the order in
// which notes are saved and printed. The new cell becomes the current one, so a Delete right after
// it means this note.
void frm_MainFacePlate::createSchedNote() {
    if (!svc().security->CheckUserLevel(19)) return;
    ProfNotesGrid->insertRow(0);
    ProfNotesGrid->setVerticalHeaderItem(0, new QTableWidgetItem(clockx::nowStampText()));
    ProfNotesGrid->setItem(0, 0, new QTableWidgetItem);
    // The height is part of the note: gridNotes stores it and loadSchedNoteFile restores it.
    ProfNotesGrid->setRowHeight(0, 65);
    ProfNotesGrid->setCurrentCell(0, 0);
}

void frm_MainFacePlate::deleteSchedNote() {
    if (!svc().security->CheckUserLevel(19)) return;
    if (ProfNotesGrid->rowCount() == 0) {
        msg(QStringLiteral("There are no notes to delete!"), msg::Information | msg::OKOnly, QStringLiteral("Delete Sched Note"));
        return;
    }
    // Without a current cell currentRow() is -1 and the top note is taken; row 0 exists because an
    // empty grid has returned above.
    const int row = ProfNotesGrid->currentRow() >= 0 ? ProfNotesGrid->currentRow() : 0;
    if (msg(QStringLiteral("Delete selected note?"), msg::Question | msg::YesNo) == msg::Yes) ProfNotesGrid->removeRow(row);
}

void frm_MainFacePlate::printSchedNotes() {
    if (ProfNotesGrid->rowCount() == 0) {
        msg(QStringLiteral("There are no notes to print!"), msg::Information | msg::OKOnly, QStringLiteral("Print Notes"));
        return;
    }
    // The printer is chosen before gridNotes runs, so leaving without one doesn't commit an open
    // editor.
    std::unique_ptr<QPrinter> printer = choosePrinter(this, QStringLiteral("Print Notes"));
    if (!printer) return;
    const notesfile::Notebook book = gridNotes(ProfNotesGrid, m_noteDelegate);
    const QString base = scheduleBaseName(f_curProfileName);
    // A schedule with the base name Oven1 gives the title "Schedule Notes Oven1" and the job name
    // "Schedule Notes Oven1 PrintOut".
    const QString title = base.isEmpty() ? QStringLiteral("Schedule Notes") : QStringLiteral("Schedule Notes ") + base;
    printing::Table t;
    t.headers = {QStringLiteral("Date/Time"), QStringLiteral("Schedule Notes")};
    t.widthsInChars = {22, 73};
    t.wrap = true;
    t.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    t.jobName = title + QStringLiteral(" PrintOut");
    for (const notesfile::Note& n : book.notes) t.rows << QStringList{n.when, n.text};
    // The heading is passed as a callback, so its time is taken when the printing code asks for
    // it. It holds title by reference and must not be kept beyond this call.
    printing::printTableCopies(*printer, t, [&title] { return title + QStringLiteral(" PrintOut on ") + clockx::nowAtText(); });
}
