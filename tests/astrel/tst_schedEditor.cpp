// The Schedules tab as a view of the schedule model: grid, Total Stages, event lists, toolbar,
// files through the toolbar, and a schedule going file -> controller -> file.
#include "AstrelFixture.h"
#include "support/CornerHeading.h"

#include "astrel/AstrelScheduleFile.h"
#include "astrel/ScheduleTransfer.h"
#include "astrel/profileCls.h"
#include "thumbnails/NotesFile.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>

using namespace astrel;

// Exercises the schedule tab from both sides: cells, check boxes and toolbar buttons are worked
// much as a user would, and the result is read from the model, the grid or the saved file.
// `typeCell` and `cellText` count rows from 0, while the model counts stages from 1 and keeps the
// header in row 0. The path dialog is replaced by `nextPath`, which a test sets before pressing a
// file button. `throughTheController` sends the open schedule to the simulator, fetches it back
// and saves it, and `renamed` makes the file to compare it with.
class ScheduleEditorTest : public AstrelViewTest {
protected:
    void SetUp() override {
        AstrelViewTest::SetUp();
        astrelDevice(1, 0, QStringLiteral("Oven"));
        startBus(QStringLiteral("2:0"));
        ASSERT_TRUE(open());
        ASSERT_TRUE(polled(1, 1, 1));
        view->mainViewTab->setCurrentIndex(1);
        // The hook reads `nextPath` at the moment a button is pressed, so setting it before the
        // press is enough; an empty path counts as a cancelled dialog. Yes is the standing answer
        // to questions, and a test that needs No has to set it.
        view->askSchedulePath = [this](bool) { return nextPath; };
        nextAnswer = msg::Yes;
    }
    profileCls& model() { return *svc().profile; }
    void typeCell(int row, int column, const QString& text) {
        // Setting item data makes the table report a changed item, which gives the view its chance
        // to take the value into the model or put the old one back. The cell must already have an
        // item.
        view->profGrid->item(row, column)->setData(Qt::DisplayRole, text);
    }
    QString cellText(int row, int column) { return view->profGrid->item(row, column)->data(Qt::DisplayRole).toString(); }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Downloads the schedule open in the tab, uploads it again (its ten name characters shown)
    // and saves the upload under `saveAs`; the saved bytes.
    QByteArray throughTheController(const QString& name10, const QString& saveAs) {
        // Earlier block requests are counted first, so the check below sees just this download:
        // one block per stage and one more, which is 4 for three stages.
        const qsizetype blocks0 = requestsOf(2, 16).size();
        view->schedButton(frm_MainFacePlate::DownloadSched);
        // Waits until the transfer has ended and the write path is free. On a timeout the empty
        // result makes the caller's comparison fail; ASSERT macros cannot be used here because the
        // function returns a value.
        if (!waitFor([&] { return !view->scheduleTransfer().active() && !svc().comms->profWriteActive; })) return {};
        EXPECT_EQ(requestsOf(2, 16).size() - blocks0, model().stageCount() + 1);
        view->schedButton(frm_MainFacePlate::UploadSched);
        if (!waitFor([&] { return !view->scheduleTransfer().active() && !svc().comms->profWriteActive; })) return {};
        EXPECT_EQ(view->profGrid->rowCount(), model().stageCount());
        EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("Uploaded Schedule is: ") + name10);
        nextPath = saveAs;
        view->schedButton(frm_MainFacePlate::SaveSched);  // no file after an upload: asks where
        EXPECT_EQ(view->f_curProfileName, saveAs);
        return bytesOf(saveAs);
    }
    // The file as it reads after a save under another name: only the name words differ.
    static QByteArray renamed(const QByteArray& file, const QString& name) {
        profileCls m;
        // `file` has to be a valid schedule, since the parse result is used without a test.
        // Parsing and formatting also bring the expected bytes into the writer's own form.
        m.setTable(*parseSchedule(file));
        m.convertProfName(name);
        return formatSchedule(m.table());
    }
    QString nextPath;
};

TEST_F(ScheduleEditorTest, GridShowsTheModelAndEditsGoIntoIt) {
    QStringList headers;
    for (int c = 0; c < view->profGrid->columnCount(); ++c) headers << view->profGrid->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Hours", "Mins", "Secs", "Rec Cnt", "Rec Step", "Chamber PV", "Humidity PV"}));
    EXPECT_EQ(view->profGrid->rowCount(), 1);
    EXPECT_EQ(cellText(0, 4), QStringLiteral("1"));

    typeCell(0, 1, QStringLiteral("30"));
    typeCell(0, 2, QStringLiteral("15"));
    // Minutes and seconds share one word with the minutes in the high byte: 30 * 256 + 15 = 7695.
    // Editing one cell must leave the other half alone.
    EXPECT_EQ(model().profileDataArray(stp::MinSec, 1), 30 * 256 + 15);
    typeCell(0, 1, QStringLiteral("60"));  // minutes run to 59
    // An entry out of range is not clamped to 59: the cell goes back to the 30 it held.
    EXPECT_EQ(cellText(0, 1), QStringLiteral("30"));
    typeCell(0, 6, QStringLiteral("55.5"));  // loop 2: 0.1 resolution, 0..100
    EXPECT_EQ(model().profileDataArray(stp::FirstLoopSp + 1, 1), 55.5);
    // 55.55 is finer than the 0.1 resolution, so it is refused rather than rounded, and 55.5
    // stays.
    typeCell(0, 6, QStringLiteral("55.55"));
    EXPECT_EQ(model().profileDataArray(stp::FirstLoopSp + 1, 1), 55.5);
    typeCell(0, 4, QStringLiteral("0"));  // no stage 0 to recycle to
    EXPECT_EQ(cellText(0, 4), QStringLiteral("1"));

    // Event 16 is bit 15: the model holds it negative.
    clickCheckBox(view->pEventView, view->pEventView->model()->index(15, 0));
    // Row 15 sets 2 to the power 15 = 32768, which a signed 16-bit word holds as -32768.
    EXPECT_EQ(model().profileDataArray(stp::EventsLow, 1), -32768);
    // Guaranteed soak of the second loop is bit 1, by loop number.
    clickCheckBox(view->gsEventView, view->gsEventView->model()->index(1, 0));
    EXPECT_EQ(model().profileDataArray(stp::GuarSoak, 1), 2);

    // Total Stages lowered keeps the stages above; raised again shows them.
    view->totalSegs->setValue(10);
    // `setValue` does not emit `editingFinished`, so the test emits it to stand for the user
    // leaving the field.
    emit view->totalSegs->editingFinished();
    EXPECT_EQ(view->profGrid->rowCount(), 10);
    model().setProfileDataArray(stp::Hours, 8, 7);
    // Stage 8 is made current and then cut off by the count of 5, so the editor has to move to a
    // stage that still exists. It goes to stage 1, not to the new last one.
    view->f_curRow = 8;
    view->setCurrentCell();
    view->totalSegs->setValue(5);
    emit view->totalSegs->editingFinished();
    EXPECT_EQ(model().stageCount(), 5);
    EXPECT_EQ(view->curStageLab->text(), QStringLiteral("1"));
    view->totalSegs->setValue(10);
    emit view->totalSegs->editingFinished();
    // The 7 hours written to stage 8 are back in grid row 7, so lowering the count hides stages
    // without clearing them.
    EXPECT_EQ(cellText(7, 0), QStringLiteral("7"));
}

TEST_F(ScheduleEditorTest, ToolbarStageOperationsAndNew) {
    view->totalSegs->setValue(3);
    emit view->totalSegs->editingFinished();
    model().setProfileDataArray(stp::Hours, 3, 33);
    // The value was written straight to the model, so the grid is redrawn before its cells are
    // compared.
    view->redrawScheduleGrid();
    view->f_curRow = 3;
    view->setCurrentCell();
    view->schedButton(frm_MainFacePlate::CopyStage);
    // Insert puts an empty stage at the current position 3 and pushes the old one with its 33
    // hours to stage 4. The copied stage is not used until Paste, which fills stage 3 with the
    // same 33.
    view->schedButton(frm_MainFacePlate::InsertStage);
    EXPECT_EQ(view->profGrid->rowCount(), 4);
    EXPECT_EQ(cellText(2, 0), QStringLiteral("0"));
    EXPECT_EQ(cellText(3, 0), QStringLiteral("33"));
    view->schedButton(frm_MainFacePlate::PasteStage);
    EXPECT_EQ(cellText(2, 0), QStringLiteral("33"));
    view->f_curRow = 4;
    view->setCurrentCell();
    // Deleting stage 4 of 4 leaves nothing at the current position, so the current stage drops to
    // 3.
    view->schedButton(frm_MainFacePlate::DeleteStage);
    EXPECT_EQ(view->profGrid->rowCount(), 3);
    EXPECT_EQ(view->curStageLab->text(), QStringLiteral("3"));

    view->f_curProfileName = QStringLiteral("/p/Keep.txt");
    // After No, the stages and the path must both survive. After Yes, the count falls to 1 and the
    // path is emptied, so the new schedule is no longer tied to Keep.txt.
    nextAnswer = msg::No;
    view->schedButton(frm_MainFacePlate::NewSched);
    EXPECT_EQ(view->profGrid->rowCount(), 3);
    EXPECT_EQ(view->f_curProfileName, QStringLiteral("/p/Keep.txt"));
    nextAnswer = msg::Yes;
    view->schedButton(frm_MainFacePlate::NewSched);
    EXPECT_EQ(view->profGrid->rowCount(), 1);
    EXPECT_TRUE(view->f_curProfileName.isEmpty());
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("No schedule loaded."));
}

TEST_F(ScheduleEditorTest, OpenAndSaveThroughTheToolbar) {
    QDir().mkpath(dir->filePath(QStringLiteral("Schedules")));
    nextPath = QStringLiteral(KESTOVA_SOURCE_DIR "/tests/astrel/data/golden99.txt");
    view->schedButton(frm_MainFacePlate::OpenSched);
    EXPECT_EQ(view->profGrid->rowCount(), 99);
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("Current Schedule is: golden99"));
    // Copied by value, so that the refused open below can be checked against the whole table and
    // not just the stage count.
    const ScheduleTable golden = model().table();

    // A damaged file leaves editor and path as they were.
    const QString damaged = dir->filePath(QStringLiteral("Schedules/Bad.txt"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One line of three fields is refused before anything reaches the editor; a valid file has 100
    // lines with at least 28 fields each.
    f.write("0,1,2\r\n");
    f.close();
    nextPath = damaged;
    boxes.clear();
    view->schedButton(frm_MainFacePlate::OpenSched);
    EXPECT_EQ(boxTexts(), QStringList{notCompatibleText()});
    EXPECT_EQ(model().table(), golden);
    EXPECT_EQ(view->f_curProfileName, QStringLiteral(KESTOVA_SOURCE_DIR "/tests/astrel/data/golden99.txt"));
    EXPECT_EQ(view->profGrid->rowCount(), 99);

    // Save As refuses a name of eleven characters and keeps the path; cancelling keeps it too.
    nextPath = dir->filePath(QStringLiteral("Schedules/Eleven_Char.txt"));
    boxes.clear();
    view->schedButton(frm_MainFacePlate::SaveSchedAs);
    EXPECT_EQ(boxes.value(0).title, QStringLiteral("Save Schedule As"));
    EXPECT_FALSE(QFile::exists(nextPath));
    nextPath.clear();
    view->schedButton(frm_MainFacePlate::SaveSchedAs);
    EXPECT_EQ(view->f_curProfileName, QStringLiteral(KESTOVA_SOURCE_DIR "/tests/astrel/data/golden99.txt"));
    // The capital G matters: saving takes the name in the header from the file name, and the
    // reference file holds Golden99 there although it is itself called golden99.txt. Under another
    // spelling the bytes would differ.
    nextPath = dir->filePath(QStringLiteral("Schedules/Golden99.txt"));
    view->schedButton(frm_MainFacePlate::SaveSchedAs);
    EXPECT_EQ(view->f_curProfileName, nextPath);
    QFile a(nextPath), b(QStringLiteral(KESTOVA_SOURCE_DIR "/tests/astrel/data/golden99.txt"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST_F(ScheduleEditorTest, AScheduleGoesFileToControllerToFile) {
    // Loops 1 (0.01 x 100) and 2 (0.1 x 10): values on their resolution come back unchanged.
    QDir().mkpath(dir->filePath(QStringLiteral("Schedules")));
    profileCls& m = model();
    m.setStageCount(3);
    for (int s = 1; s <= 3; ++s) {
        m.setProfileDataArray(stp::Hours, s, s);
        // Times 100, the first loop's values are 2025, 4050 and 6075; times 10, the second loop's
        // are 105, 210 and 315. They are whole numbers, so scaling to controller words and back
        // loses nothing.
        m.setProfileDataArray(stp::FirstLoopSp, s, 20.25 * s);
        m.setProfileDataArray(stp::FirstLoopSp + 1, s, 10.5 * s);
        m.setProfileDataArray(stp::WaitSp, s, 1.5);
    }
    view->redrawScheduleGrid();
    nextPath = dir->filePath(QStringLiteral("Schedules/Ramp.txt"));
    view->schedButton(frm_MainFacePlate::SaveSched);
    ASSERT_EQ(view->f_curProfileName, nextPath);
    const QByteArray before = bytesOf(nextPath);
    ASSERT_FALSE(before.isEmpty());

    // The name in the controller has ten characters, so Ramp is expected back with six trailing
    // spaces.
    const QByteArray after = throughTheController(QStringLiteral("Ramp      "), dir->filePath(QStringLiteral("Schedules/Ramp2.txt")));
    // Saving the upload as Ramp2 changes the name in the header, so the first file is given the
    // same name before the bytes are compared.
    EXPECT_EQ(after, renamed(before, QStringLiteral("Ramp2")));
}

TEST_F(ScheduleEditorTest, TheDemoScheduleGoesToTheControllerAndBack) {
    QDir().mkpath(dir->filePath(QStringLiteral("Schedules")));
    const QString demo = QStringLiteral(KESTOVA_SOURCE_DIR "/demo/Schedules/Demo.txt");
    nextPath = demo;
    view->schedButton(frm_MainFacePlate::OpenSched);
    // The open has to succeed before anything is sent. If it does not, the box texts are printed
    // with the failure, as they hold the reason.
    ASSERT_EQ(view->f_curProfileName, demo) << boxTexts().join('|').toStdString();
    EXPECT_EQ(view->profGrid->rowCount(), 4);
    const QByteArray after = throughTheController(QStringLiteral("Demo      "), dir->filePath(QStringLiteral("Schedules/Demo2.txt")));
    EXPECT_EQ(after, renamed(bytesOf(demo), QStringLiteral("Demo2")));
}

TEST_F(ScheduleEditorTest, NotesTravelWithTheirScheduleAndNeverToAnother) {
    QDir().mkpath(dir->filePath(QStringLiteral("Schedules")));
    view->createSchedNote();
    // The comma and the line break show that the notes file keeps characters that could be taken
    // for separators.
    view->ProfNotesGrid->item(0, 0)->setText(QStringLiteral("Door seal replaced,\r\nsoak again"));
    nextPath = dir->filePath(QStringLiteral("Schedules/Ramp.txt"));
    view->schedButton(frm_MainFacePlate::SaveSched);
    // The notes are written by the same save as the schedule: Ramp.txt is accompanied by
    // Ramp_N.nts.
    QFile notes(dir->filePath(QStringLiteral("Schedules/Ramp_N.nts")));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    const auto book = notesfile::read(notes.readAll());
    ASSERT_TRUE(book);
    ASSERT_EQ(book->notes.size(), 1);
    EXPECT_EQ(book->notes[0].text, QStringLiteral("Door seal replaced,\r\nsoak again"));

    // A schedule without a notes file starts with none.
    nextPath = QStringLiteral(KESTOVA_SOURCE_DIR "/tests/astrel/data/golden99.txt");
    view->schedButton(frm_MainFacePlate::OpenSched);
    // Opening has to empty the notes grid even when the new schedule brings no notes; otherwise
    // the notes of Ramp would appear to belong to golden99.
    EXPECT_EQ(view->ProfNotesGrid->rowCount(), 0);
    nextPath = dir->filePath(QStringLiteral("Schedules/Ramp.txt"));
    view->schedButton(frm_MainFacePlate::OpenSched);
    ASSERT_EQ(view->ProfNotesGrid->rowCount(), 1);
    EXPECT_EQ(view->ProfNotesGrid->item(0, 0)->text(), QStringLiteral("Door seal replaced,\r\nsoak again"));

    // Notes stay in the project's Schedules folder.
    EXPECT_EQ(scheduleNotesPath(QStringLiteral("/p"), QStringLiteral("/elsewhere/Soak.A.txt")), QStringLiteral("/p/Schedules/Soak_N.nts"));
    // A name that starts with dots and holds backslashes gives an empty path, so no notes file is
    // named for it.
    EXPECT_TRUE(scheduleNotesPath(QStringLiteral("/p"), QStringLiteral("/x/..\\..\\evil.txt")).isEmpty());
    view->deleteSchedNote();
    EXPECT_EQ(view->ProfNotesGrid->rowCount(), 0);
}

// The row-head columns carry their headings in the grids' corner cells, whole.
TEST_F(ScheduleEditorTest, TheGridsHeadTheirRowHeadColumns) {
    // The window has to be on screen before the headings are read, and each grid is looked at with
    // its own tab in front.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    view->mainViewTab->setCurrentIndex(0);
    EXPECT_EQ(cornerHeading(view->pointsGrid), QStringLiteral("Tagname"));
    view->mainViewTab->setCurrentIndex(1);
    EXPECT_EQ(cornerHeading(view->profGrid), QStringLiteral("ST#"));
    view->notesBtn->click();
    view->createSchedNote();
    EXPECT_EQ(cornerHeading(view->ProfNotesGrid), QStringLiteral("Date/Time"));
}
