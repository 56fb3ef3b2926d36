/*
 * Checks the ways the station reports an error: a line in errorLog.csv, a message box for the
 * user, and a row in the logger window. The first two need just the station's services. The logger
 * tests also build a main window with a logger in it and hand both to the services before any row
 * is written. The clock source and the file dialog's handler outlast the call that uses them, so a
 * test that sets one puts it back.
 */
#include "platform/widgets/Twips.h"
#include "comms/commsCls.h"
#include "core/Clock.h"
#include "core/errorCls.h"
#include "core/frmLogger.h"
#include "app/frmMain.h"
#include "core/fileIoCls.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <QTableWidget>

TEST_F(StationTest, ErrorLogLineFormat) {
    // A fixed time, so that the stamp at the head of each line can be foretold.
    clockx::setSource([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    // The comma inside the description must vanish, as it would otherwise add a field to the line.
    services->error->writeErrorLog(QStringLiteral("fileIoCls - clsFileIO.openFile"), 53, QStringLiteral("File not found, really"));
    // A number close to the lowest 32-bit value, written out in full with its sign.
    services->error->writeErrorLog(QStringLiteral("Ctrend1 - Timer1_Timer"), -2147483647, QStringLiteral("x"));
    clockx::setSource({});
    QFile f(projectPath(QStringLiteral("errorLog.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // Built with the station's own date and time texts, so the test does not depend on their
    // format. A hyphen joins the two, which keeps the stamp one field.
    const QString stamp = clockx::dateText(QDate(2026, 3, 4)) + QLatin1Char('-') + clockx::timeText(QTime(5, 6, 7)) + QLatin1Char(',');
    EXPECT_EQ(QString::fromLatin1(all),
              stamp + QStringLiteral("Error 53 = File not found really in function fileIoCls - clsFileIO.openFile occurred.\r\n") +
              stamp + QStringLiteral("Error -2147483647 = x in function Ctrend1 - Timer1_Timer occurred.\r\n"));
}

// Python's csv module reads each line as the time and the one text, whatever quotes the
// description and the function's name bring.
TEST_F(StationTest, ErrorLogLinesAreTwoFieldsForACsvReader) {
    // Quotes in different places: a pair in the function's name, a lone one before a comma, and a
    // lone one opening the next description. The last line has none and shows that it is still
    // read by itself.
    services->error->writeErrorLog(QStringLiteral("\"Oven\" - openFile"), 53, QStringLiteral("File \"a,b.csv not found"));
    services->error->writeErrorLog(QStringLiteral("k"), 5, QStringLiteral("\"d"));
    services->error->writeErrorLog(QStringLiteral("k2"), 6, QStringLiteral("e"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import csv,sys\n"
                                                   "for r in csv.reader(open(sys.argv[1], newline='', encoding='latin-1')): print(len(r), r[-1])"),
              projectPath(QStringLiteral("errorLog.csv"))});
    // Also false if the interpreter could not be started, so a machine without it fails here.
    ASSERT_TRUE(py.waitForFinished(30000));
    // The leading 2 is the number of fields found in each line.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).toStdString(),
              "2 Error 53 = File ab.csv not found in function Oven - openFile occurred.\n"
              "2 Error 5 = d in function k occurred.\n"
              "2 Error 6 = e in function k2 occurred.\n");
}

TEST_F(StationTest, ErrorLogIntoMissingFolderIsQuiet) {
    services->fileIo->defaultFilePath = projectPath(QStringLiteral("no/such/folder"));
    services->error->writeErrorLog(QStringLiteral("k"), 5, QStringLiteral("d"));
    // A log that cannot be written must not bring up a message of its own.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(StationTest, ErrorToUserText) {
    services->error->errorToUser(QStringLiteral("mnuFileExit"), Failure{91, QStringLiteral("Object variable not set")});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error 91 = Object variable not set in function mnuFileExit occurred.\r\nPlease contact factory with this error."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("BRK Kestova"));
    EXPECT_EQ(boxes[0].style, 0);
    // The box leaves no trace in the log; a caller that wants both has to write the log line
    // itself.
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("errorLog.csv"))));
}

TEST(ErrorWindowText, SuffixPerCode) {
    // Besides the codes with a text of their own, the table holds 0, neighbours of known codes
    // such as 4, 15, 17, 19 and -5, and the lowest 16-bit value. These must all fall through to
    // the unspecified text.
    const struct { int code; const char* suffix; } cases[] = {
        {1, ", Illegal Function."}, {2, ", Illegal Data Address."}, {3, ", Illegal Data Value."},
        {16, ", Slave Busy."}, {18, ", Invalid Node Address."}, {-1, ", Adapter Invalid."},
        {-2, ", PLC Protocol Packet Problem."}, {-3, ", Device did not respond in 1 sec."}, {-4, ", Timeout value."},
        {0, ", Unspecified error. Check that Com1 exists."}, {4, ", Unspecified error. Check that Com1 exists."},
        {15, ", Unspecified error. Check that Com1 exists."}, {17, ", Unspecified error. Check that Com1 exists."},
        {19, ", Unspecified error. Check that Com1 exists."}, {-5, ", Unspecified error. Check that Com1 exists."},
        {-32768, ", Unspecified error. Check that Com1 exists."}};
    for (const auto& c : cases)
        EXPECT_EQ(errorCls::loggerText(static_cast<qint16>(c.code), 7), QStringLiteral("Control Address# 7") + QString::fromLatin1(c.suffix)) << c.code;
}

// Adds a main window with a minimised logger to the station's services.
class LoggerTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        main = new frmMain;
        services->shell = main;
        services->logger = new frmLogger;
        main->addChild(services->logger);
        main->show();
        // Minimised at the start, so that a test can see a new row bring the window back.
        services->logger->showMinimized();
    }
    void TearDown() override {
        // The logger was handed to main with addChild and is not deleted here by itself. The main
        // window goes while the base fixture is still up.
        delete main;
        StationTest::TearDown();
    }
    frmMain* main = nullptr;
};

TEST_F(LoggerTest, RowsRestoreAMinimisedWindowAndSaveWithBareCarriageReturns) {
    services->error->writeErrorToLogger(-3, 12);
    frmLogger* l = services->logger;
    EXPECT_FALSE(l->isMinimized());
    services->error->writeErrorToLogger(2, -1);  // no node: the row keeps its time stamp only
    services->error->writeErrorToLogger(16, 4);
    // The entry without a node takes a row too.
    ASSERT_EQ(l->errorGrid->rowCount(), 3);
    EXPECT_EQ(l->errorGrid->item(0, 1)->text(), QStringLiteral("Control Address# 12, Device did not respond in 1 sec."));
    EXPECT_EQ(l->errorGrid->item(1, 1)->text(), QString());

    // Closing only minimises; the rows survive.
    l->close();
    EXPECT_TRUE(l->isMinimized());
    EXPECT_EQ(l->errorGrid->rowCount(), 3);

    const QString target = projectPath(QStringLiteral("saved.csv"));
    // Stands in for the user: it sees the dialog as saveLoggerFile filled it in and returns the
    // path picked.
    CommonDialog::setHandler([&](const CommonDialog& d, bool save) {
        EXPECT_TRUE(save);
        EXPECT_EQ(d.fileName, QStringLiteral("logger.csv"));
        EXPECT_EQ(d.dialogTitle, QStringLiteral("Save logger file as?"));
        return std::optional<QString>(target);
    });
    l->saveLoggerFile();
    CommonDialog::setHandler({});
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = f.readAll().split('\r');
    // The CR after the third row leaves an empty fourth piece.
    ASSERT_EQ(rows.size(), 4);  // three rows, each ended by CR alone
    // The clock is not fixed here, so just the text after the time stamp is compared. Its own
    // comma is kept, unlike in errorLog.csv.
    EXPECT_TRUE(rows[0].endsWith(",Control Address# 12, Device did not respond in 1 sec."));
    EXPECT_TRUE(rows[2].endsWith(",Control Address# 4, Slave Busy."));
    EXPECT_FALSE(rows[0].contains('\n'));
}

TEST_F(LoggerTest, ClearAsksFirst) {
    services->error->writeErrorToLogger(1, 12);
    // Set before the call, because the question is answered while clearLogger runs.
    nextAnswer = msg::No;
    services->logger->clearLogger();
    EXPECT_EQ(services->logger->errorGrid->rowCount(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Are you sure you want to clear the logger?"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Clear Logger?"));
    EXPECT_TRUE(boxes[0].positioned);
    nextAnswer = msg::Yes;
    services->logger->clearLogger();
    EXPECT_EQ(services->logger->errorGrid->rowCount(), 0);
}

TEST_F(LoggerTest, CancelledSaveDoesNothing) {
    services->error->writeErrorToLogger(1, 12);
    // An optional without a value means the dialog was cancelled.
    CommonDialog::setHandler([](const CommonDialog&, bool) { return std::optional<QString>(); });
    services->logger->saveLoggerFile();
    CommonDialog::setHandler({});
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(LoggerTest, TooSmallASizeSnapsBackToTheSmallest) {
    frmLogger* l = services->logger;
    // SetUp left the window minimised; it must be back to normal before its size can be tested.
    l->showNormal();
    l->resize(twips::toPx(5000), twips::toPx(3000));
    EXPECT_EQ(l->size(), QSize(twips::toPx(7470), twips::toPx(3510)));
    l->resize(twips::toPx(9000), twips::toPx(3000));  // one side too small: both snap back
    EXPECT_EQ(l->size(), QSize(twips::toPx(7470), twips::toPx(3510)));
    // Both sides are at or above the smallest, so the size stays as asked.
    l->resize(twips::toPx(9000), twips::toPx(4000));
    EXPECT_EQ(l->size(), QSize(twips::toPx(9000), twips::toPx(4000)));
}

TEST_F(LoggerTest, ColumnsShowTheirTitlesAndWholeTimeStamps) {
    services->error->writeErrorToLogger(-3, 12);
    QTableWidget* g = services->logger->errorGrid;
    for (int c = 0; c < 2; ++c) EXPECT_FALSE(g->horizontalHeaderItem(c)->text().isEmpty()) << c;
    // A column narrower than its text would cut the stamp short. The row written above supplies
    // the text to measure.
    EXPECT_GE(g->columnWidth(0), g->fontMetrics().horizontalAdvance(g->item(0, 0)->text()));
}
