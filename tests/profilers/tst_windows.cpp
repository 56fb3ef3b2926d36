// The profiler windows against the controller simulator: opening, editing, files, download,
// run commands and the live views.
#include "platform/widgets/Twips.h"
#include "ProfilerFixture.h"
#include "support/CornerHeading.h"

#include "astrel/frmExportSched.h"

#include "platform/peripherals/Printing.h"
#include "platform/files/Settings.h"
#include "platform/files/TextFile.h"
#include "profilers/ProfileGridView.h"
#include "support/TypeText.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/SetpointEntry.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <qcustomplot.h>
#include <QJsonArray>
#include <QComboBox>
#include <QTreeWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {
// Takes the register values out of a recorded block write, so that it can be compared with a plain
// list of numbers.
QVector<int> words(const QJsonObject& r) {
    QVector<int> out;
    for (const QJsonValue& v : r[QStringLiteral("values")].toArray()) out << v.toInt();
    return out;
}
}  // namespace

TEST_F(ProfilerWindowTest, OpeningIsRefusedWithThePartsTexts) {
    rights(8, false);
    EXPECT_EQ(openTseriesProfiler(link), nullptr);
    // An ASSERT and not an EXPECT, as boxes[0] is read next and must exist.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Access denied to operator level security!"));
    rights(8, true);
    // The boxes add up over the test, so they are cleared before each attempt. The comparison with
    // a list of one text then also shows that nothing else was asked.
    boxes.clear();
    services->ctrlData->controllerOn[1] = false;
    EXPECT_EQ(openSvProfiler(link), nullptr);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("There are no Quillon SV controllers enabled\r\nin system. Please check configuration.")});
    boxes.clear();
    services->comms->activeDeviceList = {0};
    EXPECT_EQ(openTseriesProfiler(link), nullptr);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("There are no devices enabled in system!\r\nEnable devices from the Setup menu.")});
}

TEST_F(ProfilerWindowTest, TheTSeriesWindowOpensOnItsDeviceAndChecksTheTab) {
    tWin = openTseriesProfiler(link);
    ASSERT_TRUE(tWin);
    EXPECT_EQ(QString::fromLatin1(tWin->metaObject()->className()), QStringLiteral("frmTseries"));
    EXPECT_EQ(tWin->windowTitle(), QStringLiteral("T Series Profiler"));
    EXPECT_EQ(tWin->deviceList->count(), 1);
    EXPECT_EQ(tWin->deviceList->currentText(), QStringLiteral("Kiln"));
    EXPECT_EQ(tWin->statusTxt->text(), QStringLiteral("No schedule loaded."));
    EXPECT_EQ(tWin->pGrid->item(0, 1)->text(), QStringLiteral("-50.0"));
    EXPECT_EQ(tWin->pGrid->horizontalHeaderItem(1)->text(), QStringLiteral("Temp SP"));
    // The smallest size is given in twips and converted to pixels at run time, so the check does
    // not depend on the screen's resolution.
    EXPECT_GE(tWin->width(), twips::toPx(9750));
    EXPECT_GE(tWin->height(), twips::toPx(5880));
    // Index 2 is the Run tab. Download works on the schedule under "Profile Entry", at index 0,
    // and is refused from elsewhere.
    tWin->profTab->setCurrentIndex(2);
    tWin->toolbarClicked(frmProfiler::Download);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Please select \"Profile Entry\" tab\r\nbefore using profile functions.")});
}

TEST_F(ProfilerWindowTest, ATSeriesProfileIsSavedAndDownloadedToTheController) {
    tWin = openTseriesProfiler(link);
    ASSERT_TRUE(tWin);
    ProfileEditor& e = tWin->editor;
    e.setTotalStagesByUser(2);
    e.cellEdited(2, 1, QStringLiteral("100.0"));
    e.cellEdited(3, 1, QStringLiteral("1.30"));
    e.listClosed(1, 2, stagecode::End);
    tWin->profile.header[1] = 25;
    // The folder has to exist before the save writes into it.
    QDir().mkpath(projectPath(QStringLiteral("tSchedules")));
    // Stands in for the file the user would choose in the file dialog. Later Save As and Open
    // commands take the same answer until it is changed.
    dialogAnswer = projectPath(QStringLiteral("tSchedules/Bake.txt"));
    tWin->toolbarClicked(frmProfiler::SaveProfileAs);
    EXPECT_EQ(tWin->f_curProfileName, dialogAnswer);
    EXPECT_EQ(tWin->statusTxt->text(), QStringLiteral("Current Schedule is: Bake"));
    // Saving also writes a notes file next to the schedule, named after it with _N.nts at the end.
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("tSchedules/Bake_N.nts"))));

    // The answer for the "Download schedule ..." question. Without a Yes the transfer would not
    // start.
    nextAnswer = msg::Yes;
    tWin->toolbarClicked(frmProfiler::Download);
    // The window is disabled for as long as the transfer runs, so being enabled again is the sign
    // that it has ended, used in the wait below.
    EXPECT_FALSE(tWin->isEnabled());
    EXPECT_EQ(tWin->statusTxt->text(), QStringLiteral("Downloading. Please Wait.."));
    ASSERT_TRUE(waitFor([&] { return tWin->isEnabled(); }));
    EXPECT_FALSE(services->comms->profWriteActive);
    const QList<QJsonObject> w = blockWrites(1);
    // One block for the header and one for each stage in use. The other 62 stages are not sent.
    ASSERT_EQ(w.size(), 3);
    // The start setpoint of 25 goes out in tenths, as 250.
    EXPECT_EQ(words(w[0]), (QVector<int>{9, 1, 250, 0, 0}));
    // Setpoints are sent in tenths and ramps in hundredths: 100.0 becomes 1000 and 1.30 becomes
    // 130.
    EXPECT_EQ(words(w[1]), (QVector<int>{0, 0, 1000, 130, 0, 0, 0, 0, 1, 0}));
    // 0xFE0C is -500 as a 16-bit two's complement word, 65536 - 500 = 65036, so the setpoint of
    // -50.0 in tenths.
    EXPECT_EQ(words(w[2]), (QVector<int>{1, 3, 0xFE0C, 0, 0, 0, 0, 0, 1, 0xFE0C}));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Download schedule Bake to device Kiln?"));
    EXPECT_EQ(tWin->statusTxt->text(), QStringLiteral("Current Schedule is: Bake"));
}

TEST_F(ProfilerWindowTest, DownloadRefusalsSendNothing) {
    svWin = openSvProfiler(link);
    ASSERT_TRUE(svWin);
    svWin->profTab->setCurrentIndex(0);
    // With Yes as the answer, a download that does not happen was refused by the window and not by
    // the user.
    nextAnswer = msg::Yes;
    // Sets up one obstacle, presses Download and compares the first message. value(0) gives an
    // empty string when there was no message, so an expected QString() stands for a refusal
    // without a word.
    auto tryDownload = [&](const std::function<void()>& arrange, const QString& expected) {
        boxes.clear();
        arrange();
        svWin->toolbarClicked(frmProfiler::Download);
        EXPECT_EQ(boxTexts().value(0), expected);
    };
    // A schedule name is needed from the start, or the check for a loaded schedule could refuse in
    // place of the obstacle under study.
    svWin->f_curProfileName = projectPath(QStringLiteral("svSchedules/A.txt"));
    tryDownload([&] { services->comms->simActive = true; }, QString());
    // Each obstacle is taken away before the next is set up, so that a message can be put down to
    // one cause.
    services->comms->simActive = false;
    tryDownload([&] { services->comms->rawRegisterImage[1][0] = 1; },
                QStringLiteral("Device is in offline mode or downloading profile locally."));
    services->comms->rawRegisterImage[1][0] = 0;
    tryDownload([&] { services->comms->profWriteActive = true; }, QString());
    services->comms->profWriteActive = false;
    tryDownload([&] { services->comms->rawRegisterImage[1][38] = 2; },
                QStringLiteral("You can not download a schedule from the PC\r\nwhile the controller is running a schedule!"));
    services->comms->rawRegisterImage[1][38] = 0;
    // Comes last because it clears the name the earlier attempts rely on.
    tryDownload([&] { svWin->f_curProfileName.clear(); },
                QStringLiteral("You must load or save a schedule\r\nbefore download to controller!"));
    // Blocks go out while the event loop runs. This gives one queued by mistake the time to appear
    // before the count is checked.
    QTest::qWait(300);
    EXPECT_TRUE(blockWrites(2).isEmpty());
    EXPECT_TRUE(svWin->isEnabled());
}

TEST_F(ProfilerWindowTest, ClosingDuringATransferClearsTheTransferFlag) {
    svWin = openSvProfiler(link);
    ASSERT_TRUE(svWin);
    svWin->profTab->setCurrentIndex(0);
    // The full 64 stages make the transfer long enough to be still running when the window is
    // closed.
    svWin->editor.setTotalStagesByUser(64);
    svWin->f_curProfileName = projectPath(QStringLiteral("svSchedules/A.txt"));
    nextAnswer = msg::Yes;
    svWin->toolbarClicked(frmProfiler::Download);
    // The flag goes up at once on Download, before the first block has been seen.
    ASSERT_TRUE(services->comms->profWriteActive);
    // Waits for two blocks, so that the close falls in the middle of the transfer and not before
    // it has begun.
    ASSERT_TRUE(waitFor([&] { return blockWrites(2).size() >= 2; }));
    svWin->close();  // what the main window can still do to a disabled child
    // The flag belongs to the shared comms object and outlives the window. Left set, it would make
    // later downloads refuse, as the test above shows.
    EXPECT_FALSE(services->comms->profWriteActive);
    const qsizetype sent = blockWrites(2).size();
    QTest::qWait(400);
    // One more block is allowed, since one may already be on its way when the window closes.
    EXPECT_LE(blockWrites(2).size(), sent + 1) << "no further blocks after the close";
}

TEST_F(ProfilerWindowTest, TheRunTabShowsTheControllersProfileAndStartsIt) {
    // The values the Run tab is to show: 905 is profile 9 and stage 5, 130 reads as 1.30, 255 as
    // 25.5 and 5 as 0.05. The 4 at the front is the stopped state.
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r133 4 0 905 12 130 255 5 3")), QStringLiteral("ok"));
    tWin = openTseriesProfiler(link);
    ASSERT_TRUE(tWin);
    tWin->profTab->setCurrentIndex(2);
    QStringList shown;
    // The texts are collected anew at each try, because the grid fills in as polls come back.
    // After a timeout the last texts collected are printed.
    ASSERT_TRUE(waitFor([&] {
        shown.clear();
        for (int r = 0; r < 7; ++r) shown << tWin->pRunGrid->item(r, 0)->text();
        return shown == QStringList{"9", "5", "12", "1.30", "25.5", "0.05", "3"};
    }, 2500)) << shown.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(tWin->stopBtn->property("lit").toBool());
    tWin->startStage->setValue(63);
    nextAnswer = msg::Yes;
    tWin->RunBtn->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Start Schedule?"));
    ASSERT_TRUE(waitFor([&] { return requestsOf(1, 6).size() == 2; }));
    // Number and stage share one word: 9 * 100 + 63 = 963.
    EXPECT_EQ(requestsOf(1, 6)[0][QStringLiteral("value")].toInt(), 963);
    // Starting takes two writes in this order, first which profile and stage, then the command at
    // address 11.
    EXPECT_EQ(requestsOf(1, 6)[1][QStringLiteral("addr")].toInt(), 11);
    // The buttons light from what the controller reports, so the change shows after a later poll
    // and not at the click.
    EXPECT_TRUE(waitFor([&] { return tWin->RunBtn->property("lit").toBool() && !tWin->stopBtn->property("lit").toBool(); }, 3000));
}

TEST_F(ProfilerWindowTest, TheQuillonDetailTabShowsBothLoopsAndWritesSetpointsAndEvents) {
    // Two characters to a register, the first in the low byte: 66 * 256 + 65 = 16961 is "AB", and
    // 67 is "C" with nothing after it.
    ASSERT_EQ(sim->command(QStringLiteral("set 2 r17 16961 67")), QStringLiteral("ok"));  // "ABC"
    // The time remaining is in hundredths, so 250 shows as 2.50. The 7 is the cycles remaining.
    ASSERT_EQ(sim->command(QStringLiteral("set 2 r24 4 63 0 250 7")), QStringLiteral("ok"));
    // Tenths again: 250 is the 25.0 of the first loop's reading and 200 the 20.0 of the second
    // loop's setpoint. The 200 is the seventh value from r36, so r42, and the setpoint written
    // below goes to address 41, one lower.
    ASSERT_EQ(sim->command(QStringLiteral("set 2 r36 250 300 4550 0 0 180 200 1200")), QStringLiteral("ok"));
    svWin = openSvProfiler(link);
    ASSERT_TRUE(svWin);
    EXPECT_EQ(svWin->profTab->tabText(svWin->profTab->currentIndex()), QStringLiteral("Detail"));
    EXPECT_TRUE(waitFor([&] {
        return svWin->nameDataLab->text() == QLatin1String("ABC") &&
               svWin->stageDataLab->text() == QLatin1String("Stage: 4 - Time Remaining = 2.50") &&
               svWin->cycleDataLab->text() == QLatin1String("Cycles Remaining = 7") && svWin->pvLed[0]->text() == QLatin1String("25.0") &&
               svWin->spLed[1]->text() == QLatin1String("20.0");
    }, 2500));
    EXPECT_EQ(svWin->statusTxt->text(), QStringLiteral("Device Overview."));
    EXPECT_EQ(svWin->eventView->topLevelItemCount(), 3);
    EXPECT_EQ(svWin->eventView->headerItem()->text(0), QStringLiteral("SYSTEM EVENTS"));
    EXPECT_FALSE(svWin->ev1Chk[1]->isVisibleTo(svWin)) << "event 2 is not enabled";

    // Calls the label's signal directly, since the window is not shown yet and can't take a mouse
    // click.
    svWin->spLed[1]->clicked();
    ASSERT_TRUE(svWin->SPwrite->isVisibleTo(svWin));
    // The value before the change is kept when the entry opens, in the unit shown and not in
    // tenths.
    EXPECT_EQ(services->comms->previousSP, 20.0);
    svWin->SPwrite->setValue(55.3);
    // Setting a value does not write anything yet; the commit signal does. 55.3 goes out in tenths
    // as 553.
    emit svWin->SPwrite->commit(55.3);
    ASSERT_TRUE(waitFor([&] { return requestsOf(2, 6).size() == 1; }));
    EXPECT_EQ(requestsOf(2, 6)[0][QStringLiteral("addr")].toInt(), 41);
    EXPECT_EQ(requestsOf(2, 6)[0][QStringLiteral("value")].toInt(), 553);
    // The next write needs a free line, so the test waits until the first one is done.
    ASSERT_TRUE(waitFor([&] { return services->comms->canWriteNow(); }));

    // The clicks on the check boxes below are real mouse events and need a window that is on the
    // screen.
    svWin->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(svWin));
    QTreeWidget* events = svWin->eventView;
    clickCheckBox(events, events->model()->index(0, 0));
    clickCheckBox(events, events->model()->index(1, 0));  // not enabled: stays unticked
    EXPECT_EQ(events->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Event has not been enabled for\r\nsystem and can not be selected!"));
    clickCheckBox(events, events->model()->index(2, 0));
    EXPECT_EQ(events->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(events->topLevelItem(2)->checkState(0), Qt::Checked);
    svWin->evUpdateBtn->click();
    ASSERT_TRUE(waitFor([&] { return requestsOf(2, 6).size() == 2; }));
    EXPECT_EQ(requestsOf(2, 6)[1][QStringLiteral("addr")].toInt(), 12);
    // One bit for each event: events 1 and 3 give 1 + 4 = 5. Event 2 could not be ticked, so its
    // bit stays 0.
    EXPECT_EQ(requestsOf(2, 6)[1][QStringLiteral("value")].toInt(), 5);
}

TEST_F(ProfilerWindowTest, NotesKeepEveryCharacterTypedAndEarlierLatin1NotesStillOpen) {
    tWin = openTseriesProfiler(link);
    ASSERT_TRUE(tWin);
    tWin->createNote();
    tWin->ProfNotesGrid->show();
    emit tWin->ProfNotesGrid->cellDoubleClicked(0, 0);  // notes are typed once the schedule is edited
    tWin->ProfNotesGrid->editItem(tWin->ProfNotesGrid->item(0, 0));
    // The cell editor is made by the view when editing starts and is a child of its viewport, so
    // it is looked up there after editItem().
    auto* editor = tWin->ProfNotesGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    typeText(editor, QStringLiteral("temp 100°C Ω check"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Waits until the typed text has come from the cell into the window's own list of notes, which
    // is what gets saved.
    ASSERT_TRUE(waitFor([&] { return tWin->notes().value(0).text == QStringLiteral("temp 100°C Ω check"); }));
    tWin->editor.listClosed(1, 1, stagecode::End);
    QDir().mkpath(projectPath(QStringLiteral("tSchedules")));
    dialogAnswer = projectPath(QStringLiteral("tSchedules/Omega.txt"));
    tWin->toolbarClicked(frmProfiler::SaveProfileAs);
    QFile file(projectPath(QStringLiteral("tSchedules/Omega_N.nts")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The literal is broken after \xB0 because a C right behind it would be read as another hex
    // digit. Omega has no place in Latin-1, so its two bytes CE A9 show that the file is UTF-8.
    EXPECT_TRUE(file.readAll().contains("\ttemp 100\xC2\xB0" "C \xCE\xA9 check\r\n"));  // UTF-8
    // Starting a new profile first clears the notes, so those found after the open come from the
    // file and not from memory.
    tWin->toolbarClicked(frmProfiler::NewProfile);
    tWin->toolbarClicked(frmProfiler::OpenProfile);
    ASSERT_EQ(tWin->notes().size(), 1);
    EXPECT_EQ(tWin->notes()[0].text, QStringLiteral("temp 100°C Ω check"));

    // A notes file written before, in Latin-1, opens with its text whole.
    QFile old(projectPath(QStringLiteral("tSchedules/Omega_N.nts")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A header line, then stamp, a number and text parted by tabs. The single bytes B0 and E9 are
    // not valid UTF-8 here, which is how such a file can be told from a new one.
    old.write("KESTOVA PROFILE NOTES 1\r\n01/02/2024 - 10:00\t30\ttemp 100\xB0" "C \xE9t\xE9\r\n");
    old.close();
    tWin->toolbarClicked(frmProfiler::NewProfile);
    tWin->toolbarClicked(frmProfiler::OpenProfile);
    EXPECT_FALSE(boxTexts().join(QLatin1Char('|')).contains(QStringLiteral("damaged")));
    ASSERT_EQ(tWin->notes().size(), 1);
    EXPECT_EQ(tWin->notes()[0].text, QStringLiteral("temp 100°C été"));
    // The stamp is checked as well, since it must survive as text and not be set anew on opening.
    EXPECT_EQ(tWin->notes()[0].stamp, QStringLiteral("01/02/2024 - 10:00"));
}

TEST_F(ProfilerWindowTest, NotesTravelWithTheScheduleAndTheGridPrintsToPdf) {
    tWin = openTseriesProfiler(link);
    ASSERT_TRUE(tWin);
    for (int i = 0; i < 3; ++i) {
        tWin->createNote();
        // A new note goes in at row 0 and moves the others down, so writing to row 0 fills the one
        // just made.
        tWin->ProfNotesGrid->item(0, 0)->setText(QStringLiteral("note %1").arg(i));
    }
    EXPECT_EQ(tWin->notes()[0].text, QStringLiteral("note 2")) << "newest first";
    tWin->editor.listClosed(1, 1, stagecode::End);
    QDir().mkpath(projectPath(QStringLiteral("elsewhere")));
    // The folder is not the family's own, and the name has a second dot. The notes file must still
    // be tSchedules/A_N.nts, so its name is cut at the first dot.
    dialogAnswer = projectPath(QStringLiteral("elsewhere/A.old.txt"));
    tWin->toolbarClicked(frmProfiler::SaveProfileAs);
    ASSERT_EQ(tWin->f_curProfileName, dialogAnswer);
    ASSERT_TRUE(QFile::exists(projectPath(QStringLiteral("tSchedules/A_N.nts")))) << "notes always in the family folder";
    const QList<ProfileNote> saved = tWin->notes();
    tWin->toolbarClicked(frmProfiler::NewProfile);  // default answer: Yes
    EXPECT_EQ(tWin->ProfNotesGrid->rowCount(), 0);
    tWin->toolbarClicked(frmProfiler::OpenProfile);
    // Compares the whole list, so text, stamps and order must all come back.
    EXPECT_EQ(tWin->notes(), saved);

    const QString pdf = projectPath(QStringLiteral("grid.pdf"));
    // Sends the printout to a file, so no printer is needed. The target is global, so it is
    // cleared right after the print.
    printing::setPdfTarget(pdf);
    tWin->toolbarClicked(frmProfiler::PrintGrid);
    printing::setPdfTarget(QString());
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes, which shows that a document was really written.
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

// A file that fails after the editor was reset leaves a new profile under no file: the status
// line says so instead of naming the schedule open before.
TEST_F(ProfilerWindowTest, AFailedOpenLeavesNoFileToOverwrite) {
    tWin = openTseriesProfiler(link);
    ASSERT_TRUE(tWin);
    tWin->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tWin));
    // Finds the toolbar button by its tooltip and gives it a real mouse click. The return leaves
    // the loop at the first match; when no button has that text, the test fails with the text
    // looked for.
    auto tool = [&](const char* tip) {
        for (QToolButton* b : tWin->infoBtnBar)
            if (b->toolTip() == QLatin1String(tip)) return QTest::mouseClick(b, Qt::LeftButton);
        ADD_FAILURE() << tip;
    };
    tWin->editor.listClosed(1, 1, stagecode::End);
    QDir().mkpath(projectPath(QStringLiteral("tSchedules")));
    dialogAnswer = projectPath(QStringLiteral("tSchedules/Good.txt"));
    tool("Save Profile As");
    ASSERT_EQ(tWin->statusTxt->text(), QStringLiteral("Current Schedule is: Good"));
    // The total and the header line are good, and the first stage line holds an "x". The file is
    // therefore refused as a Reset, after the profile open before has been dropped, and not as
    // Unchanged.
    writeProjectFile(QStringLiteral("tSchedules/Bad.txt"), "3\r\n1,0,0,0\r\n0,0,x\r\n");
    dialogAnswer = projectPath(QStringLiteral("tSchedules/Bad.txt"));
    tool("Open Profile");
    EXPECT_EQ(boxes.last().text, QStringLiteral("Schedule file is not compatible, empty or damaged. Please select another file."));
    // With the old name kept, the next save would write the empty new profile over Good.txt.
    EXPECT_TRUE(tWin->f_curProfileName.isEmpty());
    EXPECT_EQ(tWin->statusTxt->text(), QStringLiteral("No schedule loaded."));
}

TEST_F(ProfilerWindowTest, TheGridAndEntriesWorkThroughTheirWidgets) {
    tWin = openTseriesProfiler(link);
    ASSERT_TRUE(tWin);
    tWin->show();
    QApplication::setActiveWindow(tWin.data());
    ASSERT_TRUE(QTest::qWaitForWindowActive(tWin.data()));  // a click gives the focus as it does on the screen
    ProfileGridView* g = tWin->pGrid;
    // Type a setpoint into row 1 with the keyboard, as a user does.
    g->QTableWidget::setCurrentCell(0, 1);
    g->editItem(g->item(0, 1));
    QWidget* editor = g->findChild<QDoubleSpinBox*>();
    ASSERT_TRUE(editor);
    // Selects the old text, so the typed digits replace it and are not added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("123.4"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return g->item(0, 1)->text() == QLatin1String("123.4"); }, 2000));
    EXPECT_EQ(tWin->profile.stages[0][2], 123.4);

    // Without right 19: no editor opens, a header entry shows the model's value again, an event
    // box goes back, and the units list returns silently.
    rights(19, false);
    tWin->editor.cellClicked(1, 1);
    g->editItem(g->item(0, 1));
    const QList<QDoubleSpinBox*> editors = g->findChildren<QDoubleSpinBox*>();
    // An editor from before may still exist as a hidden child, so the visible ones are counted and
    // not all that are found.
    EXPECT_EQ(std::count_if(editors.begin(), editors.end(), [](QWidget* e) { return e->isVisible(); }), 0);
    boxes.clear();
    QTest::mouseClick(tWin->pHoldBack, Qt::LeftButton);
    QTest::keyClick(tWin->pHoldBack, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(tWin->pHoldBack, QStringLiteral("7"));
    // Moving the focus away ends the entry. The model refuses the 7, and the box has to show the
    // model's 1 again.
    QTest::keyClick(tWin->pHoldBack, Qt::Key_Tab);
    EXPECT_EQ(tWin->pHoldBack->value(), 1);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Access denied to operator level security!")});
    tWin->ev1Chk[3]->click();
    EXPECT_FALSE(tWin->ev1Chk[3]->isChecked());
    boxes.clear();
    tWin->rUnitsCombo->setCurrentIndex(2);
    // setCurrentIndex() from code does not send activated(), which Qt keeps for a choice made by
    // the user, so it is sent by hand.
    emit tWin->rUnitsCombo->activated(2);
    EXPECT_EQ(tWin->rUnitsCombo->currentIndex(), 0);
    EXPECT_TRUE(boxes.isEmpty());
    tWin->createNote();
    EXPECT_EQ(tWin->ProfNotesGrid->rowCount(), 0);
    emit tWin->ProfNotesGrid->cellDoubleClicked(0, 0);  // typing notes is editing the schedule
    EXPECT_EQ(tWin->ProfNotesGrid->editTriggers(), QAbstractItemView::NoEditTriggers);

    // With the right: rate units refuse the plot in the toolbar's toggle.
    rights(19, true);
    tWin->rUnitsCombo->setCurrentIndex(2);
    emit tWin->rUnitsCombo->activated(2);
    // 2 is the first of the rate units. With a rate there is no duration to lay along the time
    // axis, which is why the plot is refused next.
    EXPECT_EQ(tWin->profile.header[2], 2);
    boxes.clear();
    tWin->toolbarClicked(frmProfiler::TogglePlot);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Profile plot not available when profile is\r\nset for ramp rate instead of time.")});
    EXPECT_FALSE(tWin->pGrid->isHidden());
    tWin->rUnitsCombo->setCurrentIndex(0);
    emit tWin->rUnitsCombo->activated(0);
    tWin->toolbarClicked(frmProfiler::TogglePlot);
    EXPECT_TRUE(tWin->pGrid->isHidden());
    EXPECT_EQ(tWin->ProfPlotx1->graphCount(), 1);
    // A one-stage profile gives two points, the start setpoint and the end of the Ramp.
    EXPECT_EQ(tWin->ProfPlotx1->graph(0)->dataCount(), 2);
    // A marker at every point, and the legend clear of the line.
    QCustomPlot& plot = *tWin->ProfPlotx1;
    EXPECT_NE(plot.graph(0)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    // The places of legend and axes are worked out during a replot, so they can't be compared
    // before one.
    plot.replot();
    ASSERT_TRUE(plot.legend->visible());
    EXPECT_FALSE(plot.legend->outerRect().intersects(plot.axisRect()->rect()));
}

TEST_F(ProfilerWindowTest, AnotherTSeriesDeviceIsSetUpOnlyOnceAnotherTabShows) {
    thumbfix::device(5, 9, QStringLiteral("Oven"));
    thumbfix::tag(5, 0, {"Oven Temp", 1, 1, 0, 900});
    tWin = openTseriesProfiler(link);
    ASSERT_TRUE(tWin);
    ASSERT_EQ(tWin->deviceList->count(), 2);
    // Marks the profile of the first device: three stages, where a newly set up one has a single
    // stage.
    tWin->editor.setTotalStagesByUser(3);
    tWin->deviceList->setCurrentIndex(1);
    // From here f_curAdd is the device chosen, while f_AddActive follows once the window has been
    // set up for it.
    emit tWin->deviceList->activated(1);
    EXPECT_EQ(tWin->f_curAdd, 5) << "commands already address the new device";
    // Called directly, so the result does not depend on when the timer next fires.
    tWin->refreshTick();
    EXPECT_EQ(tWin->profile.totalStages(), 3) << "the profile stays while \"Profile Entry\" shows";
    tWin->profTab->setCurrentIndex(1);
    tWin->refreshTick();
    // Leaving "Profile Entry" lets the tick set the window up for the new device, which starts a
    // new profile and so drops the three stages.
    EXPECT_EQ(tWin->profile.totalStages(), 1);
    EXPECT_EQ(tWin->f_AddActive, 5);
    EXPECT_EQ(tWin->pGrid->horizontalHeaderItem(1)->text(), QStringLiteral("Oven Temp SP"));
    EXPECT_EQ(tWin->statusTxt->text(), QStringLiteral("No schedule loaded."));
    EXPECT_EQ(tWin->profTab->currentIndex(), 1) << "the tab shown stays";
}

TEST_F(ProfilerWindowTest, ThePlaceIsKeptExceptWhenClosedMinimised) {
    svWin = openSvProfiler(link);
    ASSERT_TRUE(svWin);
    // Somewhat larger than it opened, which is at least its smallest size.
    const QRect place(30, 45, svWin->width() + 40, svWin->height() + 30);
    svWin->setGeometry(place);
    svWin->close();
    // The place is stored in whole twips, so rounding can take it up to half a twip from the exact
    // value.
    EXPECT_NEAR(settings::text(QStringLiteral("svSeries"), QStringLiteral("MainWidth")).toDouble(), twips::fromPx(place.width()), 0.5);  // stored in whole twips
    EXPECT_NEAR(settings::text(QStringLiteral("svSeries"), QStringLiteral("MainLeft")).toDouble(), twips::fromPx(30), 0.5);  // stored in whole twips
    svWin = openSvProfiler(link);
    ASSERT_TRUE(svWin);
    EXPECT_EQ(svWin->geometry(), place);
    // A different size is set before minimising, so a close that did store the place would change
    // the width read back below.
    svWin->setGeometry(10, 10, place.width() + 100, place.height() + 50);
    svWin->showMinimized();
    ASSERT_TRUE(svWin->isMinimized());
    svWin->close();
    EXPECT_NEAR(settings::text(QStringLiteral("svSeries"), QStringLiteral("MainWidth")).toDouble(), twips::fromPx(place.width()), 0.5);  // stored in whole twips
}

TEST_F(ProfilerWindowTest, TheSvExportIsTheSharedDialogOnTheSvSchedulesFolder) {
    svWin = openSvProfiler(link);
    ASSERT_TRUE(svWin);
    svWin->profTab->setCurrentIndex(0);
    svWin->f_curProfileName = projectPath(QStringLiteral("svSchedules/Bake.txt"));
    QString source, current, target;
    bool seen = false;
    // The export command shows a modal dialog and does not return until it is closed. The timer is
    // therefore set beforehand and fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<frmExportSched*>(QApplication::activeModalWidget());
        // With a message box up in place of the dialog, seen stays false and the test fails with
        // the box texts.
        if (!dlg) return;
        seen = true;
        source = dlg->f_profSourceDirName;
        current = dlg->f_curProfName;
        target = dlg->exportDirLab->text();
        // The dialog has to be closed from here, or toolbarClicked() below would not come back.
        dlg->reject();
    });
    svWin->toolbarClicked(frmProfiler::ExportProfiles);
    ASSERT_TRUE(seen) << boxTexts().join('|').toStdString();
    EXPECT_EQ(source, QStringLiteral("svSchedules"));
    EXPECT_EQ(current, svWin->f_curProfileName);
    EXPECT_TRUE(target.endsWith(QStringLiteral("Programs_m-d-y_h-m-s"))) << target.toStdString();
}

TEST_F(ProfilerWindowTest, ClosingWithTheFocusInAnEntryLeavesTheProfileAlone) {
    svWin = openSvProfiler(link);
    ASSERT_TRUE(svWin);
    svWin->show();
    QApplication::setActiveWindow(svWin.data());
    ASSERT_TRUE(QTest::qWaitForWindowActive(svWin.data()));
    svWin->profTab->setCurrentIndex(0);  // the total-stages entry takes the focus
    svWin->pTotalSegs->setValue(64);     // typed but not yet confirmed
    ASSERT_TRUE(waitFor([&] { return svWin->pTotalSegs->hasFocus(); }, 3000));
    // Deleting the window takes the focus from the entry, which can make it report the unconfirmed
    // 64 while the window is half gone. Reaching the next line without a crash is the main check.
    delete svWin.data();  // as the main window's area deletes its children when the station ends
    EXPECT_TRUE(svWin.isNull());
}

// The row-head columns carry their headings in the grids' corner cells, whole.
TEST_F(ProfilerWindowTest, TheGridsHeadTheirRowHeadColumns) {
    // The windows are assigned to the members while the list is built, so both are open before the
    // loop starts and the same checks run on either family.
    for (frmProfiler* w : {static_cast<frmProfiler*>(tWin = openTseriesProfiler(link)), static_cast<frmProfiler*>(svWin = openSvProfiler(link))}) {
        ASSERT_TRUE(w);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        w->profTab->setCurrentIndex(0);
        EXPECT_EQ(cornerHeading(w->pGrid), QStringLiteral("ST#")) << w->metaObject()->className();
        // Finds the notes tab through the grid's parent, so the order of the tabs does not matter.
        w->profTab->setCurrentWidget(w->ProfNotesGrid->parentWidget());
        w->createNote();
        EXPECT_EQ(cornerHeading(w->ProfNotesGrid), QStringLiteral("Date/Time")) << w->metaObject()->className();
    }
}

// The profilers' audited writes (a T-Series start and download, a Quillon SV setpoint and its events), none of
// which the controller ever gets: each keeps its audit line and gets one more saying so, with the
// node silent and with the line gone.
TEST_F(ProfilerWindowTest, WritesThatNeverReachTheControllerAreFollowedByAFailureLine) {
    // Both nodes get their values before the windows open, because the waits below need a stopped
    // controller and a known setpoint on the screen.
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r133 4 0 905 12 130 255 5 3")), QStringLiteral("ok"));  // stopped
    ASSERT_EQ(sim->command(QStringLiteral("set 2 r36 250 300 4550 0 0 180 200 1200")), QStringLiteral("ok"));
    tWin = openTseriesProfiler(link);
    svWin = openSvProfiler(link);
    ASSERT_TRUE(tWin && svWin);
    tWin->profTab->setCurrentIndex(2);
    ASSERT_TRUE(waitFor([&] { return tWin->stopBtn->property("lit").toBool() && svWin->spLed[1]->text() == QLatin1String("20.0"); }, 5000));
    // Polling stops once the screens are filled, so a failed poll can't mix with the failures of
    // the writes.
    timer.stop();  // what the windows need is polled; the writes alone meet the silent nodes
    svWin->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(svWin));
    securityCls& s = *services->security;
    // Audit lines need the audit switched on and a named user. The name is looked for in the first
    // line of each pair.
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    s.CurUserFullName = QStringLiteral("Ann Operator");
    for (int r : {9, 10, 11, 20}) s.setOperArray(r, true);
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    // Reads the file anew at each call. A file not there yet counts as no lines, so it can be used
    // while waiting.
    const auto audit = [&] { return textfile::readLines(s.auditPath()).value_or(QStringList()); };
    nextAnswer = msg::Yes;
    // Each entry has the action, the device named in the audit line and the start of its change
    // text. Only the start is given, as the rest may hold a schedule name or values.
    const struct {
        const char* what;
        std::function<void()> act;
        const char* device;
        const char* change;
    } writes[] = {
        {"a T-Series start",
         [&] {
             tWin->profTab->setCurrentIndex(2);
             tWin->RunBtn->click();
         },
         "Kiln", "Started schedule on T-Series profiler"},
        {"a T-Series download",
         [&] {
             tWin->profTab->setCurrentIndex(0);
             tWin->editor.setTotalStagesByUser(2);
             tWin->f_curProfileName = projectPath(QStringLiteral("tSchedules/Bake.txt"));
             tWin->toolbarClicked(frmProfiler::Download);
         },
         "Kiln", "Downloaded schedule "},
        {"a Quillon SV setpoint",
         [&] {
             QTest::mouseClick(svWin->spLed[1], Qt::LeftButton);
             ASSERT_TRUE(svWin->SPwrite->isVisible());
             // The text field inside the entry is selected first, so that 55 replaces the setpoint
             // shown.
             svWin->SPwrite->findChild<QLineEdit*>()->selectAll();
             QTest::keyClicks(svWin->SPwrite, QStringLiteral("55"));
             QTest::keyClick(svWin->SPwrite, Qt::Key_Return);
         },
         "Chamber", "SP change to Humidity SP from "},
        {"the Quillon SV events",
         [&] {
             clickCheckBox(svWin->eventView, svWin->eventView->model()->index(0, 0));
             svWin->evUpdateBtn->click();
         },
         "Chamber", "Updated system events"},
    };
    // The order matters: the silent nodes need a running simulator to take the command, and the
    // second way destroys it for good.
    const struct {
        const char* way;
        std::function<void()> cut;
    } ways[] = {
        {"the nodes silent",
         [&] {
             for (int n : {1, 2}) ASSERT_EQ(sim->command(QStringLiteral("silent %1 on").arg(n)), QStringLiteral("ok"));
         }},
        {"the line gone", [&] { sim.reset(); }},
    };
    for (const auto& way : ways) {
        way.cut();
        for (const auto& c : writes) {
            SCOPED_TRACE(std::string(way.way) + ", " + c.what);
            // Starts each write with an empty audit, so that exactly two lines are expected every
            // time.
            QFile::remove(s.auditPath());
            boxes.clear();
            c.act();
            // Waits for three things: the queue is empty, the window is enabled again after a
            // download, and the second line has been written.
            ASSERT_TRUE(waitFor([&] {
                return !services->comms->writeQueueActive() && tWin->isEnabled() && audit().size() >= 2;
            })) << audit().join('\n').toStdString();
            const QStringList lines = audit();
            ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
            // Fields count from 0: 2 and 3 are user and device, and from 4 to the end is the
            // change text, taken whole in case it holds commas itself.
            const QString change = lines[0].section(QLatin1Char(','), 4);
            EXPECT_EQ(lines[0].section(QLatin1Char(','), 2, 3), QStringLiteral("Ann Operator,") + QLatin1String(c.device));
            EXPECT_TRUE(change.startsWith(QLatin1String(c.change))) << change.toStdString();
            // The failure is noted under the system's name, not the user's, but for the same
            // device.
            EXPECT_EQ(lines[1].section(QLatin1Char(','), 2, 3), QStringLiteral("Kestova System,") + QLatin1String(c.device));
            // The second line repeats the whole change text before the reason, so the two lines
            // can be matched to each other.
            EXPECT_TRUE(lines[1].section(QLatin1Char(','), 4).startsWith(change + QStringLiteral(": the write to the controller failed. ")))
                << lines[1].toStdString();
        }
    }
}
