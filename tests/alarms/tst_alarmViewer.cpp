/*
 * Tests reading old alarm logs: the functions that split and search lines, then the viewer window
 * that shows one file or a report over all days. A report asks for its search text, returns at
 * once and reads the files from the event loop, so a test must wait for reportFinished before it
 * looks at the result. The answers to the text prompt and the file dialog come from handlers that
 * each test sets beforehand. Rows have five columns, whatever the number of fields in the line.
 */
#include "alarms/AlarmFixture.h"
#include "alarms/AlarmReport.h"
#include "alarms/AlmLogViewer.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

using namespace alarmfix;

// Three of the four lines contain "hot" in some case. The one with three fields is filled up with
// empty ones, and the one with six is cut to five.
TEST(AlarmReport, SearchIsLiteralAndCaseBlindAndShortLinesFillWhatTheyHave) {
    const QStringList lines{QStringLiteral("Oven,HOT zone,1 - 2,Device Alarm,New Alarm"), QStringLiteral("Oven,cold,t,Device Alarm,New Alarm"),
                            QStringLiteral("x,Hot*(1),t"), QStringLiteral("Oven,hot,t,Device Alarm,Out Of Alarm,extra")};
    const auto hot = alfMatches(lines, QStringLiteral("hot"));
    ASSERT_EQ(hot.size(), 3);
    EXPECT_EQ(hot[1], (QStringList{QStringLiteral("x"), QStringLiteral("Hot*(1)"), QStringLiteral("t"), QString(), QString()}));
    EXPECT_EQ(hot[2].size(), 5);
    // The text is no pattern: "*(" finds the line that holds those two characters, and "h.t" finds
    // nothing, where a regular expression would match "hot".
    EXPECT_EQ(alfMatches(lines, QStringLiteral("*(")).size(), 1);
    EXPECT_EQ(alfMatches(lines, QStringLiteral("h.t")).size(), 0);
    // Reading stops at the first empty line, so "a,b" and "c" become rows and "d" is not reached.
    EXPECT_EQ(alfRows({QStringLiteral("a,b"), QStringLiteral("c"), QString(), QStringLiteral("d")}).size(), 2);
}

// Adds a visible viewer to the alarm fixture, with helpers to write a day's log and to fix the
// answer to the text prompt.
class ViewerTest : public AlarmTest {
protected:
    void SetUp() override {
        AlarmTest::SetUp();
        viewer = std::make_unique<AlmLogViewer>();
        viewer->show();
    }
    void TearDown() override {
        // The viewer goes first, while everything the base fixture set up still exists.
        viewer.reset();
        // The handler is global, so it is removed here or the next test would get this one's
        // answer.
        msg::setInputHandler({});
        AlarmTest::TearDown();
    }
    void day(const QString& name, const QByteArray& content) { writeProjectFile(QStringLiteral("Alarm Logs/") + name, content); }
    void answer(const QString& text) {
        msg::setInputHandler([text](const QString&, const QString&) { return text; });
    }
    std::unique_ptr<AlmLogViewer> viewer;
};

TEST_F(ViewerTest, AReportFindsTheTextAcrossDaysInAnyCase) {
    day(QStringLiteral("3-1-2026 AlmLog.alf"), "Oven,HOT zone,t1,Device Alarm,New Alarm\r\nOven,cold,t2,Device Alarm,New Alarm\r\n");
    day(QStringLiteral("3-2-2026 AlmLog.alf"), "System,Hot water- Soft Alarm,t3,System Alarm,New Alarm\r\n");
    day(QStringLiteral("notes.txt"), "hot hot hot\r\n");
    answer(QStringLiteral("hot"));
    // The spy is connected before the report starts, so the signal can't be missed.
    QSignalSpy done(viewer.get(), &AlmLogViewer::reportFinished);
    viewer->customAlmReport();
    ASSERT_TRUE(done.wait(10000));
    // One hit from each day. The text file also contains "hot", but it is no .alf file and is
    // passed over.
    ASSERT_EQ(viewer->Grid1->rowCount(), 2);
    QStringList texts{viewer->Grid1->item(0, 1)->text(), viewer->Grid1->item(1, 1)->text()};
    // Sorted because the test does not depend on the order in which the files are read.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("HOT zone"), QStringLiteral("Hot water- Soft Alarm")}));
    EXPECT_EQ(viewer->statusText(), QStringLiteral("Custom alarm report based on search string - hot. 2 occurrences."));
    // A report belongs to no single file, so no log name is left set.
    EXPECT_TRUE(viewer->alarmLogName.isEmpty());
    EXPECT_FALSE(viewer->customReportActive);
}

// The comma is refused before the folder is looked at: it is empty here too, yet the first box is
// about the search text.
TEST_F(ViewerTest, ACommaOrNoFilesEndTheReportWithTheirMessages) {
    answer(QStringLiteral("a,b"));
    viewer->customAlmReport();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("You can not use a comma in the\r\nsearch string. Please enter a new string."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Invalid String"));
    answer(QStringLiteral("x"));
    viewer->customAlmReport();
    EXPECT_EQ(boxes.last().text, QStringLiteral("There are no files in the alarm files directory!"));
    answer(QString());
    viewer->customAlmReport();
    // Without a search text the call ends silently; the count stays at the two boxes from before.
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_FALSE(viewer->customReportActive);
}

// Five files with two hits each would give ten rows. Cancelling during the first file must leave
// exactly two: that file is completed, and the next is not begun.
TEST_F(ViewerTest, CancelFinishesTheCurrentFile) {
    for (int d = 1; d <= 5; ++d) day(QStringLiteral("3-%1-2026 AlmLog.alf").arg(d), "Oven,hot,t,Device Alarm,New Alarm\r\nOven,hot,t,Device Alarm,Out Of Alarm\r\n");
    answer(QStringLiteral("HOT"));
    QSignalSpy done(viewer.get(), &AlmLogViewer::reportFinished);
    viewer->customAlmReport();
    EXPECT_TRUE(viewer->customReportActive);
    EXPECT_EQ(viewer->Grid1->rowCount(), 0);  // files are read from the event loop
    // Cancel as soon as the first file has been read.
    QObject::connect(viewer->Grid1->model(), &QAbstractItemModel::rowsInserted, viewer.get(), [this] { viewer->buttons[4]->trigger(); });
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(viewer->Grid1->rowCount(), 2);  // the whole of the file it was in
    EXPECT_EQ(viewer->statusText(), QStringLiteral("Custom alarm report based on search string - HOT. 2 occurrences."));
}

TEST_F(ViewerTest, OpeningAFileShowsItsLinesUpToTheFirstEmptyOne) {
    day(QStringLiteral("3-1-2026 AlmLog.alf"), "A,one,t,Device Alarm,New Alarm\r\nB,two,t,System Alarm,New Alarm\r\n\r\nC,three,t,x,y\r\n");
    const QString path = projectPath(QStringLiteral("Alarm Logs/3-1-2026 AlmLog.alf"));
    CommonDialog::setHandler([&](const CommonDialog&, bool) { return std::optional<QString>(path); });
    viewer->loadAlarmGrid();
    // The handler refers to the local path, so it must not outlive this test.
    CommonDialog::setHandler({});
    EXPECT_EQ(viewer->Grid1->rowCount(), 2);
    EXPECT_EQ(viewer->Grid1->item(1, 4)->text(), QStringLiteral("New Alarm"));
    EXPECT_EQ(viewer->statusText(), QStringLiteral("Alarm File: ") + path);
    viewer->showFile(projectPath(QStringLiteral("Alarm Logs/gone.alf")));
    // A file that can't be opened also empties the grid, so the rows of the last file are not
    // taken for its content.
    EXPECT_EQ(viewer->Grid1->rowCount(), 0);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Error Number 53. - Error loading alarm log file!")));
}

TEST_F(ViewerTest, PleaseWaitShowsOnlyWhileAReportReads) {
    // The label and the bar are the toolbar's last two items; they show through their actions.
    const auto waitShown = [this] {
        const QList<QAction*> acts = viewer->Toolbar1->actions();
        EXPECT_EQ(viewer->Toolbar1->widgetForAction(acts[acts.size() - 2]), viewer->DcryLabel);
        EXPECT_EQ(viewer->Toolbar1->widgetForAction(acts[acts.size() - 1]), viewer->ProgBar);
        // Adds up two yes-or-no values: 0 is both hidden, 2 both shown, and 1 would mean that
        // label and bar had come apart.
        return acts[acts.size() - 2]->isVisible() + acts[acts.size() - 1]->isVisible();
    };
    // Lets the event loop run so that the window is really laid out before its parts are asked
    // whether they are visible.
    QTest::qWait(50);
    EXPECT_EQ(waitShown(), 0);
    EXPECT_FALSE(viewer->DcryLabel->isVisible());
    EXPECT_FALSE(viewer->AlmStatBar->isSizeGripEnabled());  // the window's own frame sizes it
    for (int d = 1; d <= 3; ++d) day(QStringLiteral("3-%1-2026 AlmLog.alf").arg(d), "Oven,hot,t,Device Alarm,New Alarm\r\n");
    answer(QStringLiteral("hot"));
    QSignalSpy done(viewer.get(), &AlmLogViewer::reportFinished);
    viewer->customAlmReport();
    // Reliable without waiting: no file has been read yet when customAlmReport returns, so the
    // report is still open.
    EXPECT_EQ(waitShown(), 2);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(waitShown(), 0);
}
