/*
 * Drives the search window over two small log folders and checks its hits, messages and file
 * numbers. The fixture writes the files, a helper types the text and waits for the searchEnded
 * signal, and the result table is compared with what the system's grep finds in the same folders.
 * The search runs beside the event loop, so a test has to wait for that signal before it reads the
 * table. Cancelling, choosing a folder and starting with Enter are tested in the same way.
 */
#include "ViewerFixture.h"

#include "core/browseDir.h"
#include "logging/frmSearch.h"
#include "support/CornerHeading.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTableWidget>

#include <atomic>
#include <chrono>
#include <thread>

class SearchTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        other = dir->path() + QStringLiteral("/Other/");
        QDir().mkpath(other);
        QDir().mkpath(other + QStringLiteral("sub"));
        // Slot 3 logs into another folder, slot 4 into the same one spelt differently.
        log().deviceLogPath[3] = other;
        log().deviceLogPath[4] = dir->path() + QStringLiteral("/Other");
        // The files differ in one respect each: b.csv in letter case, c.txt in extension, e.csv in
        // having no match, and sub/f.csv in lying one folder deeper. A search of the known folders
        // must pass over the last two kinds of place and name.
        put(logFolder + QStringLiteral("a.csv"), "Date,Time\r\n1,2,Batch 7781,\r\n");
        put(logFolder + QStringLiteral("b.csv"), "Date,Time\r\n1,2,batch 7781,\r\n");
        put(logFolder + QStringLiteral("c.txt"), "Batch 7781");
        put(other + QStringLiteral("d.csv"), "x,Batch 7781");
        put(other + QStringLiteral("e.csv"), "nothing here");
        put(other + QStringLiteral("sub/f.csv"), "Batch 7781");
    }
    // Replaces any earlier content. The file closes as f goes out of scope, so the bytes are on
    // disk before a search starts.
    static void put(const QString& path, const QByteArray& text) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    frmSearch* search(const QString& text) {
        viewer->openSearchWindow();
        frmSearch* w = viewer->searchWindow();
        EXPECT_NE(w, nullptr);
        w->searchText()->setText(text);
        // The spy must exist before the start, or an early end signal would be missed and the wait
        // would run out.
        QSignalSpy ended(w, &frmSearch::searchEnded);
        w->startSearch();
        EXPECT_TRUE(svc().fileIo->fileSearchActive);
        EXPECT_TRUE(ended.wait(30000));
        return w;
    }
    // The independent answer to compare with. The text and folder reach sh as $0 and $1, so their
    // characters are not read as shell code, -F takes the text literally and -- lets it begin with
    // a dash. The unquoted *.csv matches the folder's own files only, not those in sub.
    QSet<QString> grep(const QString& text) const {
        QSet<QString> out;
        for (const QString& folder : {logFolder, other}) {
            const QString found = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("grep -lF -- \"$0\" \"$1\"*.csv"), text, folder});
            for (const QString& l : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out.insert(l);
        }
        return out;
    }
    static QSet<QString> hits(frmSearch* w) {
        QSet<QString> out;
        // Column 1 holds the folder and column 0 the name; joined they have the form of the paths
        // grep prints.
        for (int r = 0; r < w->results()->rowCount(); ++r) out.insert(w->results()->item(r, 1)->text() + w->results()->item(r, 0)->text());
        return out;
    }
    QString other;
};

TEST_F(SearchTest, HitsEqualGrepOverTheKnownFoldersWithLetterCase) {
    // The three strings give different sets: "Batch 7781" is in a.csv and d.csv, "batch 7781" in
    // b.csv alone, and "Time" in a.csv and b.csv.
    for (const QString& text : {QStringLiteral("Batch 7781"), QStringLiteral("batch 7781"), QStringLiteral("Time")}) {
        frmSearch* w = search(text);
        const QSet<QString> expected = grep(text);
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(hits(w), expected) << text.toStdString();
        // Sets would hide a file listed twice, so the count in the message is compared too.
        EXPECT_EQ(w->resultText(), QStringLiteral("%1 files found that match file search. Click on file name in list to open file in data viewer.")
                                       .arg(expected.size()));
        EXPECT_FALSE(svc().fileIo->fileSearchActive);
    }
    // File# counts every file searched, in folder then name order: a.csv 1, b.csv 2, d.csv 3.
    frmSearch* w = search(QStringLiteral("Batch 7781"));
    ASSERT_EQ(w->results()->rowCount(), 2);
    EXPECT_EQ(w->results()->verticalHeaderItem(0)->text(), QStringLiteral("1"));
    EXPECT_EQ(w->results()->verticalHeaderItem(1)->text(), QStringLiteral("3"));
    // The four are a, b, d and e. Slot 4's other spelling of the same folder must not add d and e
    // a second time.
    EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("4 files searched in "))) << w->statusText().toStdString();

    // A click opens the hit in the viewer.
    put(other + QStringLiteral("d.sif"), "");
    // The 2 is the second row counted from 1, which is d.csv; it is neither the zero-based index
    // nor File# 3.
    w->openResult(2);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Open Data File d.csv?"));
    EXPECT_EQ(services->fileIo->currentHistFileName, other + QStringLiteral("d.csv"));
}

TEST_F(SearchTest, NoHitGivesTheMessageAndAChosenFolderIsAskedEachTime) {
    frmSearch* w = search(QStringLiteral("Batch 9999"));
    EXPECT_EQ(w->resultText(), QStringLiteral("User String \"Batch 9999\" was not found in any data file. Please try another search string."));
    EXPECT_TRUE(grep(QStringLiteral("Batch 9999")).isEmpty());

    int asked = 0;
    setBrowseForFolderHandler([&](const QString& title, const QString&) {
        EXPECT_EQ(title, QStringLiteral("Select directory for data file search."));
        ++asked;
        // The known folders' search skips this subfolder, so a hit on f.csv can only come from the
        // choice made here.
        return other + QStringLiteral("sub");
    });
    w->selectDir()->setChecked(true);
    EXPECT_FALSE(w->searchAll()->isChecked());
    w->searchText()->setText(QStringLiteral("Batch 7781"));
    for (int k = 0; k < 2; ++k) {
        QSignalSpy ended(w, &frmSearch::searchEnded);
        w->startSearch();
        ASSERT_TRUE(ended.wait(30000));
    }
    // The handler holds references to locals of this test, so it is removed once the searches are
    // over.
    setBrowseForFolderHandler({});
    EXPECT_EQ(asked, 2);
    // One row after two runs shows that the second search replaced the first one's results instead
    // of adding to them.
    ASSERT_EQ(w->results()->rowCount(), 1);
    EXPECT_EQ(w->results()->item(0, 0)->text(), QStringLiteral("f.csv"));

    w->searchText()->setText(QString());
    w->startSearch();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Please enter a search string!"));
}

TEST_F(SearchTest, CancelKeepsTheHitsSoFar) {
    // Hundreds of matching files leave plenty to find after the first hit, so a cancel that did
    // nothing would show in the row count.
    for (int k = 0; k < 400; ++k)
        put(logFolder + QStringLiteral("m%1.csv").arg(k, 4, 10, QLatin1Char('0')), "Batch 7781");
    viewer->openSearchWindow();
    frmSearch* w = viewer->searchWindow();
    w->searchText()->setText(QStringLiteral("Batch 7781"));
    // Written in the window's thread and read in the worker's, hence atomic.
    std::atomic<bool> cancelled{false};
    // The worker waits at its first hit until the window has taken the cancel, through the
    // viewer's Cancel Plot, which stops a search too.
    QObject::connect(&w->searcher(), &FileSearcher::hit, viewer.get(), [&] {
        if (!svc().fileIo->fileSearchActive) return;
        viewer->cancelPlot();
        cancelled = true;
    });
    // The direct connection runs this in the worker's own thread and holds it there, while the
    // window's thread handles the cancel inside ended.wait. The loop gives up after 20000 sleeps
    // of at least 1 ms, so a lost cancel fails the test instead of hanging it.
    QObject::connect(
        &w->searcher(), &FileSearcher::hit, &w->searcher(),
        [&] {
            for (int i = 0; i < 20000 && !cancelled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        Qt::DirectConnection);
    QSignalSpy ended(w, &frmSearch::searchEnded);
    w->startSearch();
    ASSERT_TRUE(ended.wait(30000));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(w->results()->rowCount(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("File search canceled by user!"));
    EXPECT_EQ(w->resultText(), QStringLiteral("1 files found that match file search. Click on file name in list to open file in data viewer."));
    EXPECT_FALSE(svc().fileIo->fileSearchActive);
}

// In the station the viewer and the search are children of the main window's MDI area, where a
// button's default flag does nothing: Enter typed in the search box starts the search itself.
TEST_F(SearchTest, EnterInTheSearchBoxStartsTheSearchAndTheResultsHeadFileNumbers) {
    auto area = std::make_unique<QMdiArea>();
    area->resize(1000, 700);
    frmHistory* v = viewer.release();  // the area owns it now
    area->addSubWindow(v);
    area->show();
    v->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    v->openSearchWindow();
    frmSearch* w = v->searchWindow();
    ASSERT_TRUE(w);
    // The search window must open inside the same area, since that is the situation in which Enter
    // needs handling of its own.
    ASSERT_EQ(w->mdiArea(), area.get());
    w->searchText()->setFocus();
    QTest::keyClicks(w->searchText(), QStringLiteral("Batch 7781"));
    QSignalSpy ended(w, &frmSearch::searchEnded);
    QTest::keyClick(w->searchText(), Qt::Key_Return);
    ASSERT_TRUE(ended.wait(10000)) << "Enter started no search";
    EXPECT_EQ(w->results()->rowCount(), 2);
    EXPECT_EQ(cornerHeading(w->results()), QStringLiteral("File#"));
    EXPECT_TRUE(boxes.isEmpty());
}
