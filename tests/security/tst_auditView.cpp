/*
 * Exercises the audit trail viewer inside a real main window, against small audit files written to
 * a temporary project. The clock is held at 9 December 2026, so the name of today's file is known
 * and the two set-up files always belong to earlier days. All tests but the one on log writing
 * start with open(), then either set currentAuditFile and load it, or queue a search answer and
 * run the custom report. Results are read back from the grid, the status panel, the captured
 * message boxes and the files on disk.
 */
#include "core/Clock.h"
#include "core/errorCls.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/Twips.h"
#include "security/securityCls.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"
#include "platform/peripherals/Printing.h"
#include "security/frmAuditView.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

class AuditViewTest : public MainWindowTest {
protected:
    // The base set-up runs first, then the clock is fixed before any viewer exists, because
    // opening one already picks today's file by date.
    void SetUp() override {
        MainWindowTest::SetUp();
        clockx::setSource([] { return QDateTime(QDate(2026, 12, 9), QTime(9, 0, 0)); });
        // The three lines hold the cases the tests lean on: one name in two spellings of case, an
        // action with a comma that splits into six parts instead of five, and an asterisk that a
        // pattern search would misread.
        writeProjectFile(QStringLiteral("Audit/12-8-2026 Audit.atr"),
                         "12/8/26,08:00:01,Ada Lovelace,System,Logged on\r\n"
                         "12/8/26,08:05:00,Kestova System,Oven 1,SP changed from 20 to 25, then held\r\n"
                         "12/8/26,08:06:00,ada lovelace,System,Opened a*b file\r\n");
        // The empty line sits between two good ones, so a loader that stopped there would give one
        // row instead of two.
        writeProjectFile(QStringLiteral("Audit/12-7-2026 Audit.atr"),
                         "12/7/26,17:00:00,Bob Stone,System,Exit Application\r\n"
                         "\r\n"
                         "12/7/26,17:01:00,Ada Lovelace,System,after a blank line\r\n");
    }
    void TearDown() override {
        // The input handler outlives the test object unless cleared, and would answer prompts in a
        // later test.
        msg::setInputHandler({});
        MainWindowTest::TearDown();
    }
    // On return the viewer has already tried to load today's file, so tests that need other files
    // or no folder at that moment must arrange it before calling this.
    frmAuditView* open() {
        auto* v = new frmAuditView;
        main->addChild(v);
        v->show();
        return v;
    }
    // A missing item reads as an empty string, so check the row count before trusting an empty
    // cell.
    QString cell(frmAuditView* v, int r, int c) const { return v->vaGrid->item(r, c) ? v->vaGrid->item(r, c)->text() : QString(); }
    // Only queues the answer to the next prompts; the search itself starts with
    // customAuditReport(). The answer stays in force until replaced.
    void search(const QString& text) {
        msg::setInputHandler([text](const QString&, const QString&) { return text; });
    }
};

TEST_F(AuditViewTest, TodaysMissingFileIsCreatedEmpty) {
    frmAuditView* v = open();
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("Audit/12-9-2026 Audit.atr"))));
    EXPECT_EQ(v->vaGrid->rowCount(), 0);
    // A file that was just created leaves the panel blank; loading the same empty file a second
    // time is what puts its name there.
    EXPECT_EQ(v->statusPanel->text(), QString());
    // An existing empty file names itself in the status panel.
    v->loadAuditFile(v->currentAuditFile);
    EXPECT_EQ(v->statusPanel->text(), QStringLiteral("Current File is ") + v->currentAuditFile);
}

TEST_F(AuditViewTest, AMissingAuditFolderIsNotCreated) {
    // The folder made by the set-up must go before open(), since opening is what would create
    // today's file.
    QDir(projectPath(QStringLiteral("Audit"))).removeRecursively();
    frmAuditView* v = open();
    EXPECT_EQ(v->vaGrid->rowCount(), 0);
    EXPECT_FALSE(QDir(projectPath(QStringLiteral("Audit"))).exists());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(AuditViewTest, BlankLineIsSkippedAndLoadingGoesOn) {
    frmAuditView* v = open();
    v->currentAuditFile = projectPath(QStringLiteral("Audit/12-7-2026 Audit.atr"));
    v->loadAuditFile(v->currentAuditFile);
    ASSERT_EQ(v->vaGrid->rowCount(), 2);
    EXPECT_EQ(cell(v, 0, 2), QStringLiteral("Bob Stone"));
    EXPECT_EQ(cell(v, 0, 4), QStringLiteral("Exit Application"));
    EXPECT_EQ(cell(v, 1, 4), QStringLiteral("after a blank line"));
}

TEST_F(AuditViewTest, FieldsFromAnySourceCannotForgeOrShiftAnEntry) {
    services->security->CurUserFullName = QStringLiteral("Eve, Admin\r\n12/9/26,09:00:00,Kestova System");
    // Expected cleaning: commas are dropped and each control character becomes one space. So
    // "Oven,1" plus a line feed gives "Oven1 ", and a carriage return with line feed leaves two
    // spaces. The entry then stays one line of exactly five fields.
    services->security->writeAtrail(QStringLiteral("Oven,1\n"), QStringLiteral("Saved C:\\a,b\r\nfile\x01.txt"));
    services->error->writeErrorLog(QStringLiteral("frmX - save,\r\nfake"), 53, QStringLiteral("File not found,\nError 0"));
    // An unreadable file becomes an empty list, so the size assertion fails before audit[0] is
    // touched.
    const QStringList audit = textfile::readLines(projectPath(QStringLiteral("Audit/12-9-2026 Audit.atr"))).value_or(QStringList());
    ASSERT_EQ(audit.size(), 1);
    const QStringList f = audit[0].split(QLatin1Char(','));
    ASSERT_EQ(f.size(), 5);
    EXPECT_EQ(f[2], QStringLiteral("Eve Admin  12/9/2609:00:00Kestova System"));
    EXPECT_EQ(f[3], QStringLiteral("Oven1 "));
    EXPECT_EQ(f[4], QStringLiteral("Saved C:\\ab  file .txt"));
    const QStringList errors = textfile::readLines(projectPath(QStringLiteral("errorLog.csv"))).value_or(QStringList());
    ASSERT_EQ(errors.size(), 1);
    // The single comma left is the log's own separator; those in the function name and error text
    // are gone.
    EXPECT_EQ(errors[0].count(QLatin1Char(',')), 1);
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("Error 53 = File not found Error 0 in function frmX - save  fake occurred.")));
}

TEST_F(AuditViewTest, CustomReportIsLiteralCaseInsensitiveAndCounts) {
    frmAuditView* v = open();
    // Counts run over all the files: ADA LOVELACE finds two lines of 12-8 and one of 12-7, making
    // 3. "a.*" finds none because the text is not treated as a pattern.
    const struct { const char* find; int rows; } cases[] = {
        {"ADA LOVELACE", 3}, {"12/8/26", 3}, {"a*b", 1}, {"a.*", 0}, {"Lovelace,System,Logged", 1}, {"nothing here", 0}};
    for (const auto& c : cases) {
        search(QString::fromLatin1(c.find));
        // Boxes pile up across cases, so they are emptied to let the comma case expect exactly
        // one.
        boxes.clear();
        v->customAuditReport();
        // A search text with a comma is refused with a message even though it occurs in a file, so
        // the report checks below do not apply.
        if (QByteArray(c.find).contains(',')) {
            EXPECT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].title, QStringLiteral("Invalid String"));
            continue;
        }
        EXPECT_EQ(v->vaGrid->rowCount(), c.rows) << c.find;
        EXPECT_EQ(v->statusPanel->text(), QStringLiteral("Custom audit report based on search string - ") + QString::fromLatin1(c.find) +
                                              QStringLiteral(". ") + QString::number(c.rows) + QStringLiteral(" occurrences."));
        EXPECT_TRUE(v->currentAuditFile.isEmpty());
    }
    // A matching action with a comma shows its first five parts only.
    search(QStringLiteral("then held"));
    v->customAuditReport();
    // The match lies in the sixth part of the line, which shows that the whole line is searched
    // and not just the visible cells.
    ASSERT_EQ(v->vaGrid->rowCount(), 1);
    EXPECT_EQ(cell(v, 0, 4), QStringLiteral("SP changed from 20 to 25"));
    // Export is refused while a report is shown.
    boxes.clear();
    v->exportAuditFile();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("No audit trail file to export!\r\nUse the open file icon to load a audit trail file."));
}

TEST_F(AuditViewTest, CancelStopsTheReportAfterTheCurrentFile) {
    frmAuditView* v = open();
    for (int i = 1; i <= 5; ++i)
        writeProjectFile(QStringLiteral("Audit/11-%1-2026 Audit.atr").arg(i), QByteArray("11/1/26,10:00:00,Ada Lovelace,System,x\r\n").repeated(200));
    search(QStringLiteral("lovelace"));
    QTimer cancel;
    // customAuditReport() blocks until done, so this timer can fire only when the report handles
    // events on the way. Button 4 is pressed only while a search is active.
    QObject::connect(&cancel, &QTimer::timeout, v, [v] {
        if (v->customSearchActive) v->buttons[4]->trigger();
    });
    cancel.start(0);
    v->customAuditReport();
    EXPECT_FALSE(v->customSearchActive);
    EXPECT_GT(v->vaGrid->rowCount(), 0);
    // A full run would give 5 files of 200 lines plus the 3 matching set-up lines, 1003 rows;
    // fewer proves that it stopped early.
    EXPECT_LT(v->vaGrid->rowCount(), 5 * 200 + 3);
    EXPECT_TRUE(v->statusPanel->text().endsWith(QStringLiteral(" occurrences.")));
}

TEST_F(AuditViewTest, ExportReadsBackWithPythonCsv) {
    frmAuditView* v = open();
    v->currentAuditFile = projectPath(QStringLiteral("Audit/12-8-2026 Audit.atr"));
    v->loadAuditFile(v->currentAuditFile);
    const QString target = projectPath(QStringLiteral("export.csv"));
    // Stands in for the save dialog: checks the suggested name, which is the audit file's name
    // with a csv ending, and returns the target path.
    CommonDialog::setHandler([&](const CommonDialog& d, bool) {
        EXPECT_EQ(d.fileName, QStringLiteral("12-8-2026 Audit.csv"));
        return std::optional<QString>(target);
    });
    v->exportAuditFile();
    // The handler refers to local variables, so it must be removed before they go out of scope.
    CommonDialog::setHandler({});
    QProcess p;
    // An independent CSV reader checks the quoting and line ends. The second row lacks "then held"
    // because the export carries the five columns shown in the grid.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import csv,sys\nfor r in csv.reader(open(sys.argv[1],newline='')): print('|'.join(r))"), target});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              QStringLiteral("12/8/26|08:00:01|Ada Lovelace|System|Logged on\n"
                             "12/8/26|08:05:00|Kestova System|Oven 1|SP changed from 20 to 25\n"
                             "12/8/26|08:06:00|ada lovelace|System|Opened a*b file\n"));
}

TEST_F(AuditViewTest, PrintsToTheDefaultPrinterOrSaysThereIsNone) {
    frmAuditView* v = open();
    v->currentAuditFile = projectPath(QStringLiteral("Audit/12-8-2026 Audit.atr"));
    v->loadAuditFile(v->currentAuditFile);
    const QString pdf = projectPath(QStringLiteral("print.pdf"));
    // Printing goes to a PDF file here, so the test needs no printer and can check the output by
    // its leading bytes.
    printing::setPdfTarget(pdf);
    v->printAuditGrid();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(AuditViewTest, CloseIsRefusedWhileMinimised) {
    frmAuditView* v = open();
    // Disabled first, so that finding it enabled at the end proves the accepted close did it.
    main->item(QStringLiteral("mnuAudit"))->setEnabled(false);
    v->showMinimized();
    EXPECT_FALSE(v->close());
    v->showNormal();
    EXPECT_TRUE(v->close());
    EXPECT_TRUE(main->item(QStringLiteral("mnuAudit"))->isEnabled());
}

TEST_F(AuditViewTest, TooSmallASizeSnapsBackToTheSmallest) {
    frmAuditView* v = open();
    // Only the width is too small, 5000 against 6765; the height of 6000 exceeds 4050. Both still
    // return to the smallest size.
    v->resize(twips::toPx(5000), twips::toPx(6000));
    // The smallest size, or wider where all the columns need more.
    EXPECT_EQ(v->size(), QSize(twips::toPx(6765), twips::toPx(4050)).expandedTo(v->minimumSizeHint()));
}

TEST_F(AuditViewTest, DateAndTimeColumnsShowTheirTextWhole) {
    frmAuditView* v = open();
    // Today's file starts empty, so an entry is written and the file reloaded to have real date
    // and time text to measure.
    services->security->writeAtrail(QStringLiteral("System"), QStringLiteral("probe"));
    v->loadAuditFile(v->currentAuditFile);
    ASSERT_GE(v->vaGrid->rowCount(), 1);
    for (int c = 0; c < 2; ++c)
        EXPECT_GE(v->vaGrid->columnWidth(c), v->vaGrid->fontMetrics().horizontalAdvance(cell(v, 0, c))) << c;
}

TEST_F(AuditViewTest, PleaseWaitIsHiddenUntilAReportReads) {
    frmAuditView* v = open();
    // Lets the event loop run, so that anything shown late would be caught.
    QTest::qWait(50);
    EXPECT_FALSE(v->DcryLabel->isVisible());
    EXPECT_FALSE(v->ProgBar->isVisible());
    EXPECT_TRUE(v->DcryLabel->font().bold());
    EXPECT_FALSE(v->StatusBar1->isSizeGripEnabled());
    // The panel repeats the typed search text, which must appear as typed and not be read as
    // markup.
    EXPECT_EQ(v->statusPanel->textFormat(), Qt::PlainText);
}
