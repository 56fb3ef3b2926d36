// Schedule notes of the Astrel Detail View: time-stamped notes kept with each schedule file.
#include "astrel/AstrelScheduleFile.h"
#include "astrel/frm_MainFacePlate.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/MsgBox.h"
#include "security/securityCls.h"
#include "thumbnails/NotesFile.h"

#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using astrel::scheduleNotesPath;

QWidget* frm_MainFacePlate::buildSchedNotesPanel() {
    schedNotesPan = new QGroupBox(QStringLiteral("Schedule Notes:"));
    auto* v = new QVBoxLayout(schedNotesPan);
    auto* bar = new QHBoxLayout;
    auto* createBtn = new QPushButton(QStringLiteral("New"));
    createBtn->setToolTip(QStringLiteral("Create New Note"));
    auto* deleteBtn = new QPushButton(QStringLiteral("Delete"));
    deleteBtn->setToolTip(QStringLiteral("Delete Selected Note"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    bar->addWidget(createBtn);
    bar->addWidget(deleteBtn);
    bar->addStretch();
    bar->addWidget(close);
    v->addLayout(bar);
    ProfNotesGrid = new QTableWidget(0, 1);
    ProfNotesGrid->setHorizontalHeaderLabels({QStringLiteral("Schedule Notes")});
    ProfNotesGrid->horizontalHeader()->setStretchLastSection(true);
    ProfNotesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProfNotesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(ProfNotesGrid);
    schedNotesPan->setVisible(false);
    connect(createBtn, &QPushButton::clicked, this, &frm_MainFacePlate::createSchedNote);
    connect(deleteBtn, &QPushButton::clicked, this, &frm_MainFacePlate::deleteSchedNote);
    connect(close, &QPushButton::clicked, schedNotesPan, &QWidget::hide);
    // Notes belong to one schedule: a new device or an uploaded schedule starts without any.
    connect(this, &frm_MainFacePlate::deviceChanged, this, &frm_MainFacePlate::clearSchedNotes);
    connect(this, &frm_MainFacePlate::scheduleReplaced, this, &frm_MainFacePlate::clearSchedNotes);
    return schedNotesPan;
}

namespace {
notesfile::Notebook gridNotes(QTableWidget* g) {
    notesfile::Notebook book;
    book.textHeading = QStringLiteral("Schedule Notes");
    for (int r = 0; r < g->rowCount(); ++r) {
        notesfile::Note n;
        n.when = g->verticalHeaderItem(r) ? g->verticalHeaderItem(r)->text() : QString();
        n.text = g->item(r, 0) ? g->item(r, 0)->text().left(notesfile::kMaxText) : QString();
        n.height = std::clamp(g->rowHeight(r), 1, notesfile::kMaxHeight);
        book.notes << n;
    }
    return book;
}
}  // namespace

void frm_MainFacePlate::clearSchedNotes() { ProfNotesGrid->setRowCount(0); }

void frm_MainFacePlate::loadSchedNoteFile() {
    // A schedule without notes starts with none, never the previous schedule's.
    clearSchedNotes();
    const QString path = scheduleNotesPath(svc().fileIo->defaultFilePath, f_curProfileName);
    QFile f(path);
    if (path.isEmpty() || !f.exists()) return;
    const auto book = f.open(QIODevice::ReadOnly) ? notesfile::read(f.readAll()) : std::nullopt;
    if (!book) {
        msg::box(QStringLiteral("Error Number 0. - Schedule note file is damaged and will not load.\r\nPlease contact factory with this error."),
                 msg::Critical | msg::OKOnly, QString(), this);
        return;
    }
    ProfNotesGrid->setRowCount(static_cast<int>(book->notes.size()));
    for (int r = 0; r < book->notes.size(); ++r) {
        const notesfile::Note& n = book->notes[r];
        ProfNotesGrid->setVerticalHeaderItem(r, new QTableWidgetItem(n.when));
        ProfNotesGrid->setItem(r, 0, new QTableWidgetItem(n.text));
        ProfNotesGrid->setRowHeight(r, n.height);
    }
}

bool frm_MainFacePlate::saveSchedNoteFile(const QString& scheduleFile) {
    const QString path = scheduleNotesPath(svc().fileIo->defaultFilePath, scheduleFile);
    if (!path.isEmpty() && notesfile::save(path, gridNotes(ProfNotesGrid))) return true;
    msg::box(QStringLiteral("Error Number 0. The notes file could not be written.\r\nSchedule note file can not be saved. Check filename or disk space"),
             msg::Critical | msg::OKOnly, QString(), this);
    return false;
}

void frm_MainFacePlate::createSchedNote() {
    if (!svc().security->CheckUserLevel(19)) return;
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale loc;
    ProfNotesGrid->insertRow(0);
    ProfNotesGrid->setVerticalHeaderItem(
        0, new QTableWidgetItem(loc.toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" - ") + loc.toString(now.time(), QLocale::LongFormat)));
    ProfNotesGrid->setItem(0, 0, new QTableWidgetItem);
    ProfNotesGrid->setRowHeight(0, 65);
    ProfNotesGrid->setCurrentCell(0, 0);
}

void frm_MainFacePlate::deleteSchedNote() {
    if (!svc().security->CheckUserLevel(19)) return;
    if (ProfNotesGrid->rowCount() == 0) {
        msg(QStringLiteral("There are no notes to delete!"), msg::Information | msg::OKOnly, QStringLiteral("Delete Sched Note"));
        return;
    }
    const int row = ProfNotesGrid->currentRow() >= 0 ? ProfNotesGrid->currentRow() : 0;
    if (msg(QStringLiteral("Delete selected note?"), msg::Question | msg::YesNo) == msg::Yes) ProfNotesGrid->removeRow(row);
}
