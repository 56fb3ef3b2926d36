// The device notes window: opening, the notebook file, the commands, their rights and audit lines.
#include "support/TestSupport.h"

#include "comms/ctrlDataCls.h"
#include "core/Clock.h"
#include "core/fileIoCls.h"
#include "platform/widgets/CommonDialog.h"
#include "platform/peripherals/Printing.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"
#include "thumbnails/frmNotes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using notesfile::Note;

// Drives the device notes window through its widgets and commands, then checks the grid, the
// notebook file, the message boxes and the audit trail. Tests that call window() fill its fields
// by hand, load the file and show it without a modal loop; the two opening tests go through
// openFor, which holds the caller until the window closes. The member now feeds the program's
// clock, so moving it changes note stamps, audit times and print headers. allow() switches
// security on and has to run before the command whose right is tested. Edits stay in the grid
// until saveNoteFile writes them.
class NotesTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // The lambda reads the member at each call, so a test that moves now moves the program's
        // clock too, and stamp() and auditLine() keep matching what the window writes.
        clockx::setSource([this] { return now; });
        // The window does not make this folder: without it, loading and saving both end in error
        // 76.
        QDir().mkpath(projectPath(QStringLiteral("User Notes")));
        QDir().mkpath(projectPath(QStringLiteral("Audit")));
        // These names end up in captions and audit lines: device 5 with general notes gives
        // "General Notes For Device Oven 5".
        services->ctrlData->deviceNames[5] = QStringLiteral("Oven 5");
        services->ctrlData->deviceNames[12] = QStringLiteral("Bath 12");
    }
    // Security and the audit trail on; the operator holds only the rights given.
    void allow(std::initializer_list<int> rights) {
        securityCls& s = *services->security;
        s.Enable21Cfr = true;
        s.AuditOn = true;
        s.CurUserLevel = 1;
        s.CurUserFullName = QStringLiteral("Ann Operator");
        // Rights count from 1 up to and including RightCount. Clearing them first makes a later
        // call replace the earlier rights, so allow({}) leaves the operator with none.
        for (int r = 1; r <= securityCls::RightCount; ++r) s.setOperArray(r, false);
        for (int r : rights) s.setOperArray(r, true);
    }
    // An audit file that cannot be read gives an empty list, so isEmpty() on the result holds both
    // for a missing file and for one without lines.
    QStringList audit() const { return textfile::readLines(services->security->auditPath()).value_or(QStringList()); }
    // The date and time come from now at the moment of the call, so compare before moving the
    // clock on. The five fields are joined with plain commas and no quoting.
    QString auditLine(const QString& device, const QString& action) const {
        return QStringList{clockx::dateText(now.date()), clockx::timeText(now.time()), QStringLiteral("Ann Operator"), device, action}.join(
            QLatin1Char(','));
    }
    // A window as the opening contract sets it up, shown but not modal so the test can drive it.
    std::unique_ptr<frmNotes> window(int device, frmNotes::Kind kind) {
        // This path goes round openFor and its test of the opening right, so a test can grant just
        // the rights of the commands it runs.
        auto w = std::make_unique<frmNotes>();
        // loadNoteFile takes no arguments and works from what the window already holds, so the
        // fields are filled first.
        w->noteFileName = frmNotes::fileNameFor(device, kind);
        w->setWindowTitle(frmNotes::captionFor(device, kind));
        w->noteType = kind == frmNotes::Kind::Service ? QStringLiteral("Service") : QStringLiteral("General");
        w->devNumber = int16_t(device);
        w->loadNoteFile();
        w->show();
        QApplication::setActiveWindow(w.get());
        // Typed keys go to an editor inside this window, so it has to be active first. EXPECT is
        // used because a gtest ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    QByteArray fileBytes(const QString& name) const {
        QFile f(projectPath(QStringLiteral("User Notes/") + name));
        // A file that cannot be opened gives empty bytes, the same as an empty file.
        // notesfile::read refuses both, so comparing its result with a notebook still fails when
        // the file is missing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Goes through the real writer, so heights and texts outside the file's limits would be
    // changed on the way to disk.
    void writeNotes(const QString& name, const notesfile::Notebook& b) {
        writeProjectFile(QStringLiteral("User Notes/") + name, notesfile::write(b));
    }
    // Double-clicks a cell and types into the editor that opens (if one does).
    static bool typeInto(frmNotes& w, int row, int column, const QString& text) {
        // Works with real mouse and key events, so the grid's edit triggers and the editor's own
        // length limit take part. The editor is left open: its text reaches the cell when another
        // cell is clicked or notebook() is called.
        QTableWidget* g = w.Grid1;
        const QRect cell = g->visualRect(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        // With no editor open on this cell there is no such widget, and the false result is how
        // tests show that a cell refuses editing.
        auto* e = qobject_cast<QPlainTextEdit*>(g->indexWidget(g->model()->index(row, column)));
        if (!e) return false;
        // Selecting the old text makes the first key typed replace it.
        e->selectAll();
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Return goes between lines, not after the last one: "a\nb" is typed as a, Return, b.
            if (i > 0) QTest::keyClick(e, Qt::Key_Return);
            QTest::keyClicks(e, lines[i]);
        }
        return true;
    }
    static QStringList column(const frmNotes& w, int c) {
        QStringList out;
        // A cell without an item counts as empty text, so the list has one entry for each row and
        // row numbers stay aligned.
        for (int r = 0; r < w.Grid1->rowCount(); ++r) out << (w.Grid1->item(r, c) ? w.Grid1->item(r, c)->text() : QString());
        return out;
    }
    // The text a new note carries in its first column: date, " - ", time.
    QString stamp() const { return clockx::dateText(now.date()) + QStringLiteral(" - ") + clockx::timeText(now.time()); }
    QStringList boxTexts() const {
        QStringList t;
        for (const auto& b : boxes) t << b.text;
        return t;
    }

    // Tests change this to let time pass; the fixture is built anew for each test, so the next one
    // starts from this moment again.
    QDateTime now{QDate(2026, 12, 9), QTime(10, 15, 30)};
};

TEST_F(NotesTest, FirstOpeningCreatesTheFileAndTheStatusNamesIt) {
    QString title, status;
    // Stays -1 if the modal window was never found, which the check for 0 rows below then reports.
    int rows = -1;
    // openFor does not return while its window is open, so this is queued beforehand and runs
    // inside the modal event loop. The values are copied out there, and the click on the close
    // button lets openFor return.
    QTimer::singleShot(0, [&] {
        if (auto* w = qobject_cast<frmNotes*>(QApplication::activeModalWidget())) {
            title = w->windowTitle();
            status = w->NoteStatBar->text();
            rows = w->Grid1->rowCount();
            w->closeBtn->click();
        }
    });
    frmNotes::openFor(5, frmNotes::Kind::General, nullptr);
    EXPECT_EQ(title, QStringLiteral("General Notes For Device Oven 5"));
    EXPECT_EQ(status, QStringLiteral("Current note file is General Notes_5.nts"));
    EXPECT_EQ(rows, 0);
    // The first opening leaves a readable notebook with default headings and no notes on disk,
    // before anything is saved.
    EXPECT_EQ(notesfile::read(fileBytes(QStringLiteral("General Notes_5.nts"))), notesfile::Notebook{});
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(NotesTest, WithoutTheOpenRightNothingOpensAndNothingIsCreated) {
    allow({32});  // general only
    bool opened = false;
    // A safety net: if the window opened despite the missing right, the test would hang in its
    // modal loop. The repeating timer notes that and closes the window, so the test fails instead.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    guard.start(10);
    frmNotes::openFor(12, frmNotes::Kind::Service, nullptr);
    EXPECT_FALSE(opened);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Access denied to operator level security!")});
    // The right is tested before the file is touched, so a refused opening leaves no empty
    // notebook behind.
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("User Notes/Service Notes_12.nts"))));
    EXPECT_TRUE(audit().isEmpty());
}

TEST_F(NotesTest, CreatedNotesComeBackNewestFirstWithHeadersAndHeights) {
    allow({33, 35});
    // Kept because now moves on by an hour below, and the older note has to keep its own stamp.
    const QDateTime first = now;
    {
        auto w = window(5, frmNotes::Kind::General);
        w->createNote();
        ASSERT_TRUE(typeInto(*w, 0, 1, QStringLiteral("Heater 2 replaced")));
        // 10:15:30 becomes 11:15:30, so the two notes have different stamps and their order can be
        // checked.
        now = now.addSecs(3600);
        w->createNote();  // the newest goes on top; the text typed so far moves down with its note
        ASSERT_TRUE(typeInto(*w, 0, 1, QStringLiteral("Calibrated,\nall zones OK")));
        w->notebook();  // hands over the text of the editor still open
        EXPECT_EQ(column(*w, 1), (QStringList{"Calibrated,\nall zones OK", "Heater 2 replaced"}));
        nextAnswer = msg::Yes;
        w->saveNoteFile();
        EXPECT_EQ(boxes.last().text, QStringLiteral("Save current notes?"));
        EXPECT_EQ(boxes.last().title, QStringLiteral("Save Notes"));
        // Creating two notes adds no audit lines; the save adds one, with the time of the save.
        EXPECT_EQ(audit(), QStringList{auditLine("Oven 5", "General Notes For Device Oven 5 saved.")});
    }
    // The first window is gone with its block, so what this one shows has come from the file.
    auto w = window(5, frmNotes::Kind::General);
    EXPECT_EQ(column(*w, 0), (QStringList{stamp(), clockx::dateText(first.date()) + " - " + clockx::timeText(first.time())}));
    EXPECT_EQ(column(*w, 1), (QStringList{"Calibrated,\nall zones OK", "Heater 2 replaced"}));
    EXPECT_EQ(w->Grid1->horizontalHeaderItem(0)->text(), QStringLiteral("Date/Time"));
    EXPECT_EQ(w->Grid1->horizontalHeaderItem(1)->text(), QStringLiteral("User Notes"));
    const auto book = w->notebook();
    ASSERT_EQ(book.notes.size(), 2);
    // A new note is stored with height 65, and that value survives the save and the load.
    EXPECT_EQ(book.notes[0].height, 65);
    EXPECT_EQ(book.notes[1].height, 65);
    EXPECT_EQ(w->Grid1->rowHeight(0), w->Grid1->rowHeight(1));
    // The height on screen is tested loosely, while the stored height above is tested exactly.
    EXPECT_GT(w->Grid1->rowHeight(0), 60);
}

TEST_F(NotesTest, CreateInsertsAboveAndKeepsTheStoredHeights) {
    notesfile::Notebook b;
    // Notes are held newest first, and three different heights make it visible if a height stays
    // with the row instead of moving with its note.
    b.notes << Note{"c", "three", 30} << Note{"b", "two", 40} << Note{"a", "one", 50};
    writeNotes(QStringLiteral("Service Notes_12.nts"), b);
    auto w = window(12, frmNotes::Kind::Service);
    w->createNote();
    EXPECT_EQ(column(*w, 1), (QStringList{"", "three", "two", "one"}));
    EXPECT_EQ(column(*w, 0).first(), stamp());
    QList<int> heights;
    for (const Note& n : w->notebook().notes) heights << n.height;
    // The new note takes 65 at the front; 30, 40 and 50 move down one place together with their
    // notes.
    EXPECT_EQ(heights, (QList<int>{65, 30, 40, 50}));

    allow({});
    w->createNote();  // right 39 refused
    EXPECT_EQ(w->Grid1->rowCount(), 4);
    // The single box is the refusal, so the creation that went through above showed none.
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Access denied to operator level security!")});
}

TEST_F(NotesTest, AnsweringNoOrClosingWithoutSaveLeavesTheFile) {
    // Right 33 lets general notes be created and right 35 lets them be saved.
    allow({33, 35});
    auto w = window(5, frmNotes::Kind::General);
    // Taken after loading, since opening a notebook for the first time writes the file.
    const QByteArray before = fileBytes(QStringLiteral("General Notes_5.nts"));
    w->createNote();
    nextAnswer = msg::No;
    w->saveNoteFile();
    EXPECT_EQ(fileBytes(QStringLiteral("General Notes_5.nts")), before);
    w->closeBtn->click();
    // Closing hides the window but must not delete it: the unique_ptr still owns it, and it is
    // used again below.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fileBytes(QStringLiteral("General Notes_5.nts")), before);
    EXPECT_TRUE(audit().isEmpty());

    allow({33});  // save right refused after the question: nothing written
    nextAnswer = msg::Yes;
    w->saveNoteFile();
    EXPECT_EQ(fileBytes(QStringLiteral("General Notes_5.nts")), before);
}

TEST_F(NotesTest, ADamagedFileGivesTheMessageAnEmptyGridAndStaysUntilSaved) {
    QByteArray damaged = notesfile::write([] {
        notesfile::Notebook b;
        b.notes << Note{"a", "kept in the file", 30};
        return b;
    }());
    // QByteArray::replace changes every match. The count goes from 1 to 2 while the file holds one
    // note, which is the damage; the heading height on the line before goes from 15 to 25 as well.
    damaged.replace("Notes\t1", "Notes\t2");
    writeProjectFile(QStringLiteral("User Notes/General Notes_5.nts"), damaged);
    auto w = window(5, frmNotes::Kind::General);
    ASSERT_EQ(boxes.size(), 1);
    // Number 0 stands here because no system error occurred: the file was read, but its contents
    // were refused.
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error Number 0. - Note file is damaged and will not load.\r\nPlease contact factory with this error."));
    EXPECT_EQ(boxes[0].style, msg::Critical);
    EXPECT_EQ(boxes[0].title, msg::appTitle());
    EXPECT_EQ(w->Grid1->rowCount(), 0);
    // The status keeps its starting text and does not name a file that was not loaded.
    EXPECT_EQ(w->NoteStatBar->text(), QStringLiteral("Status"));
    w->closeBtn->click();
    EXPECT_EQ(fileBytes(QStringLiteral("General Notes_5.nts")), damaged);

    // Saving replaces it with the grid's own contents.
    auto again = window(5, frmNotes::Kind::General);
    nextAnswer = msg::Yes;
    again->saveNoteFile();
    // The grid was empty after the failed load, so saving writes an empty notebook and the note in
    // the damaged file is gone for good.
    EXPECT_EQ(notesfile::read(fileBytes(QStringLiteral("General Notes_5.nts"))), notesfile::Notebook{});
}

TEST_F(NotesTest, WithoutTheNotesFolderTheOpeningReportsItAndCreatesNothing) {
    // Undoes what SetUp made, so both the load and the save meet a missing path.
    QDir(projectPath(QStringLiteral("User Notes"))).removeRecursively();
    auto w = window(5, frmNotes::Kind::General);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error Number 76. - Note file is damaged and will not load.\r\nPlease contact factory with this error."));
    // Neither the folder nor the file is made on the way to the error, which would hide a
    // misplaced project folder.
    EXPECT_FALSE(QDir(projectPath(QStringLiteral("User Notes"))).exists());
    nextAnswer = msg::Yes;
    w->saveNoteFile();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Error 76 = Path not found in function saveNoteFile occurred.\r\nPlease contact factory with this error."));
}

TEST_F(NotesTest, ExportProposesTheNotebookNameAuditsAndWritesRowsNewestFirst) {
    allow({36, 42});
    notesfile::Notebook b;
    // The comma, the quotes and the line break each need quoting in a CSV file; the second note is
    // the plain case beside it.
    b.notes << Note{"12/9/26 - 10:15:30 AM", "Pump, seal \"A\"\nreplaced", 65} << Note{"12/1/26 - 8:00:00 AM", "plain", 30};
    writeNotes(QStringLiteral("Service Notes_12.nts"), b);
    auto w = window(12, frmNotes::Kind::Service);
    QString proposed, initDir, title;
    const QString target = projectPath(QStringLiteral("Export Data/Service Notes_12.txt"));
    // Stands in for the file dialog: it records what the window proposed and returns the path the
    // user would have picked.
    CommonDialog::setHandler([&](const CommonDialog& d, bool save) -> std::optional<QString> {
        EXPECT_TRUE(save);
        proposed = d.fileName;
        initDir = d.initDir;
        title = d.dialogTitle;
        return target;
    });
    w->ExportNoteFile();
    EXPECT_EQ(proposed, QStringLiteral("Service Notes_12.txt"));
    // Both sides are cleaned so that a trailing or doubled slash makes no difference.
    EXPECT_EQ(QDir::cleanPath(initDir), QDir::cleanPath(projectPath(QStringLiteral("Export Data"))));
    EXPECT_EQ(title, QStringLiteral("Export note file as?"));
    EXPECT_EQ(audit(), QStringList{auditLine("Bath 12", "Note file Service Notes_12 exported.")});

    // An independent reader sees two rows of two cells, newest first.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))))"),
              target});
    // A missing or hanging interpreter fails the test here, after at most 20 seconds.
    ASSERT_TRUE(py.waitForFinished(20000));
    // Output that is not valid JSON gives an empty array, which the size check below catches.
    const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), 2);
    // The quoted line break stays inside one cell, and the row has two cells because the note's
    // height is not exported.
    EXPECT_EQ(rows[0].toArray().toVariantList(), (QVariantList{"12/9/26 - 10:15:30 AM", "Pump, seal \"A\"\nreplaced"}));
    EXPECT_EQ(rows[1].toArray().toVariantList(), (QVariantList{"12/1/26 - 8:00:00 AM", "plain"}));
}

TEST_F(NotesTest, ExportCancelledOrRefusedWritesNothing) {
    notesfile::Notebook b;
    b.notes << Note{"a", "b", 30};
    writeNotes(QStringLiteral("General Notes_5.nts"), b);
    auto w = window(5, frmNotes::Kind::General);
    const QString target = projectPath(QStringLiteral("Export Data/x.txt"));
    // An empty optional means the user cancelled the dialog. That is a normal end, so no box may
    // follow.
    CommonDialog::setHandler([](const CommonDialog&, bool) -> std::optional<QString> { return std::nullopt; });
    w->ExportNoteFile();
    EXPECT_TRUE(boxes.isEmpty());
    allow({});
    // The dialog would now return a usable path, so the missing right is what stops the file from
    // being written.
    CommonDialog::setHandler([&](const CommonDialog&, bool) -> std::optional<QString> { return target; });
    w->ExportNoteFile();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Access denied to operator level security!")});
}

TEST_F(NotesTest, EmptyNotebookCommandsSayThereIsNothing) {
    auto w = window(5, frmNotes::Kind::General);
    bool dialog = false;
    CommonDialog::setHandler([&](const CommonDialog&, bool) -> std::optional<QString> {
        // Records whether the export got as far as asking for a file name; with no notes it has to
        // stop before that.
        dialog = true;
        return std::nullopt;
    });
    w->deleteNote();
    w->ExportNoteFile();
    w->printNotes();
    EXPECT_FALSE(dialog);
    // Stops the test here if a box is missing, as the indexes below would run past the list.
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].text, QStringLiteral("There are no notes to delete!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Delete Notes"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Ther are no notes to export!"));
    EXPECT_EQ(boxes[1].title, QStringLiteral("Export Notes"));
    EXPECT_EQ(boxes[2].text, QStringLiteral("There are no notes to print!"));
    EXPECT_EQ(boxes[2].title, QStringLiteral("Print Notes"));
    for (const auto& b : boxes) EXPECT_EQ(b.style, msg::Information);

    nextAnswer = msg::Yes;  // an empty notebook is saved after the question
    // Loading already made this file, so it is removed first; what is read back can then have come
    // from the save alone.
    QFile::remove(projectPath(QStringLiteral("User Notes/General Notes_5.nts")));
    w->saveNoteFile();
    EXPECT_EQ(notesfile::read(fileBytes(QStringLiteral("General Notes_5.nts"))), notesfile::Notebook{});
}

TEST_F(NotesTest, DeleteAsksThenChecksTheRightAndRemovesTheSelectedNote) {
    notesfile::Notebook b;
    b.notes << Note{"c", "three", 30} << Note{"b", "two", 30} << Note{"a", "one", 30};
    writeNotes(QStringLiteral("General Notes_5.nts"), b);
    auto w = window(5, frmNotes::Kind::General);
    // Row 1 holds "two". The selection stands through the two tries that change nothing, so the
    // third removes this note.
    w->Grid1->selectRow(1);
    nextAnswer = msg::No;
    w->deleteNote();
    EXPECT_EQ(w->Grid1->rowCount(), 3);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Delete selected note?"));
    EXPECT_EQ(boxes.last().style, msg::Question | msg::YesNo);

    allow({});
    nextAnswer = msg::Yes;
    w->deleteNote();
    EXPECT_EQ(w->Grid1->rowCount(), 3);
    // The answer was Yes and the last box is the refusal, so the right is tested after the
    // question.
    EXPECT_EQ(boxes.last().text, QStringLiteral("Access denied to operator level security!"));

    allow({34});
    w->deleteNote();
    EXPECT_EQ(column(*w, 1), (QStringList{"three", "one"}));
    // Only the grid changed.
    EXPECT_EQ(notesfile::read(fileBytes(QStringLiteral("General Notes_5.nts"))), b);
}

TEST_F(NotesTest, OnlyTextCellsOpenAndTheFirstOneOpensThemAll) {
    notesfile::Notebook b;
    b.notes << Note{"when 1", "one", 30} << Note{"when 2", "two", 30};
    writeNotes(QStringLiteral("General Notes_5.nts"), b);
    auto w = window(5, frmNotes::Kind::General);
    // The time column refuses the editor, and this failed try leaves the grid's edit triggers off.
    EXPECT_FALSE(typeInto(*w, 0, 0, QStringLiteral("x")));
    EXPECT_EQ(w->Grid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    // 310 characters are typed and the editor takes 300, the longest text the notebook file can
    // hold.
    ASSERT_TRUE(typeInto(*w, 1, 1, QString(310, QLatin1Char('y'))));
    EXPECT_NE(w->Grid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    ASSERT_TRUE(typeInto(*w, 0, 1, QStringLiteral("first")));
    // The triggers are on by now, yet the time cell still refuses. The click also takes the focus
    // from the open editor, which hands "first" to its cell.
    EXPECT_FALSE(typeInto(*w, 1, 0, QStringLiteral("x")));
    EXPECT_EQ(column(*w, 0), (QStringList{"when 1", "when 2"}));
    EXPECT_EQ(column(*w, 1), (QStringList{"first", QString(300, QLatin1Char('y'))}));
}

TEST_F(NotesTest, PrintChecksTheRightAfterTheDialogAndPrintsOneJobPerCopy) {
    notesfile::Notebook b;
    // The texts run from 200 to 239 characters, below the limit of 300, so the writer cuts none of
    // them.
    for (int i = 0; i < 40; ++i) b.notes << Note{QStringLiteral("when %1").arg(i), QString(200 + i, QLatin1Char('w')), 65};
    writeNotes(QStringLiteral("Service Notes_12.nts"), b);
    auto w = window(12, frmNotes::Kind::Service);
    const QString pdf = projectPath(QStringLiteral("notes.pdf"));
    // Sends the output to a file, so the test needs no printer.
    printing::setPdfTarget(pdf);
    printing::setPdfCopies(3);
    QStringList jobs, headers;
    printing::setJobObserver([&](const QString& job, const QString& header) {
        jobs << job;
        headers << header;
        // The header has been made by the time the observer runs, so the first copy carries the
        // starting time and the next ones are 1 and 2 seconds later.
        now = now.addSecs(1);  // each copy takes its own time
    });
    QStringList order;  // the dialog comes before the refusal
    // Notes how many boxes had been shown when the dialog came up; 0 proves that the refusal
    // followed it.
    printing::setDialogObserver([&] { order << QStringLiteral("dialog, boxes so far: %1").arg(boxes.size()); });
    allow({});
    w->printNotes();
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_EQ(order, QStringList{QStringLiteral("dialog, boxes so far: 0")});
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Access denied to operator level security!")});

    allow({43});
    const QDateTime start = now;
    w->printNotes();
    const QString caption = QStringLiteral("Service Notes For Device Bath 12");
    // The job name is the same for each copy and ends in a blank; the date and time appear in the
    // header alone.
    EXPECT_EQ(jobs, QStringList(3, caption + QStringLiteral(" PrintOut ")));
    QStringList expected;
    for (int i = 0; i < 3; ++i) {
        const QDateTime t = start.addSecs(i);
        expected << caption + " PrintOut on " + clockx::dateText(t.date()) + " at " + clockx::timeText(t.time());
    }
    EXPECT_EQ(headers, expected);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF file starts with these five bytes, so this shows that real output was written, not how
    // it looks.
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

TEST_F(NotesTest, WithNoPrinterPrintSaysSo) {
    notesfile::Notebook b;
    b.notes << Note{"a", "b", 30};
    writeNotes(QStringLiteral("General Notes_5.nts"), b);
    auto w = window(5, frmNotes::Kind::General);
    // The result depends on the machine: where a default printer exists the message cannot appear,
    // so the test is skipped.
    if (printing::defaultPrinter()) GTEST_SKIP() << "a printer is installed here";
    w->printNotes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("There is no default printer! Please install or select a default printer."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Print Notes"));
    EXPECT_EQ(boxes[0].style, msg::Critical);
}
