/*
 * Checks the daily alarm log on disk: which file an event goes to, how its line is built and what
 * happens when it can't be written. The tests set the fixture's clock, cause events through the
 * alarm service, the window or a scan, and read the file back. The file name comes from that
 * clock, so now has to be set before the event.
 */
#include "alarms/AlarmFixture.h"

#include <QProcess>

using namespace alarmfix;

// The events are two seconds apart but on two dates, so the file has to be chosen anew for each
// write; a name kept from the first event would put both lines under 28 February.
TEST_F(AlarmTest, LinesSplitAtMidnightIntoDailyFiles) {
    now = QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59));
    services->alarm->writeAlmLog(QStringLiteral("A,first,t,System Alarm"), QStringLiteral("New Alarm"));
    now = QDateTime(QDate(2026, 3, 1), QTime(0, 0, 1));
    services->alarm->writeAlmLog(QStringLiteral("A,second,t,System Alarm"), QStringLiteral("New Alarm"));
    EXPECT_EQ(alfLines(QDate(2026, 2, 28)), QStringList{QStringLiteral("A,first,t,System Alarm,New Alarm")});
    EXPECT_EQ(alfLines(QDate(2026, 3, 1)), QStringList{QStringLiteral("A,second,t,System Alarm,New Alarm")});
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("Alarm Logs/3-1-2026 AlmLog.alf"))));
    QFile f(projectPath(QStringLiteral("Alarm Logs/3-1-2026 AlmLog.alf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are read because the ending counts too: a line closes with CR LF.
    EXPECT_TRUE(f.readAll().endsWith("New Alarm\r\n"));
}

TEST_F(AlarmTest, LoggingOffWritesNothingAndAMissingFolderGivesOneErrorLinePerEvent) {
    services->alarm->almLogActive = false;
    window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("m1"), QStringLiteral("DataLogging"));
    EXPECT_TRUE(QDir(projectPath(QStringLiteral("Alarm Logs"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(errorLogLines().isEmpty());

    services->alarm->almLogActive = true;
    QDir(projectPath(QStringLiteral("Alarm Logs"))).removeRecursively();
    window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("m2"), QStringLiteral("DataLogging"));
    window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("m3"), QStringLiteral("DataLogging"));
    EXPECT_EQ(window->rows().count(), 3);  // the window works as usual
    EXPECT_FALSE(QDir(projectPath(QStringLiteral("Alarm Logs"))).exists());
    // Two events, two error lines: the failure for m2 neither silences the one for m3 nor brings
    // the folder back.
    ASSERT_EQ(errorLogLines().size(), 2);
    EXPECT_TRUE(errorLogLines()[0].contains(QStringLiteral("alarmCls - writeAlmLog")));
}

TEST_F(AlarmTest, OutsideTextNeverBreaksTheFiveFieldsOfALine) {
    device(0, 0, QStringLiteral("\"Oven, left\r\nside"));
    services->ctrlData->alarmNames[0][0] = QStringLiteral("Temp,\"high\n");
    activeDevices({0});
    word(0, 141, 1);
    tick();
    window->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("Email Error: 550, \"mailbox\r\nunavailable"), QStringLiteral("Email"));
    // An independent reader: Python's csv module sees two records of five fields each.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import csv,sys;rows=list(csv.reader(open(sys.argv[1],newline='',encoding='latin-1')));"
                                                   "print(len(rows),*[len(r) for r in rows]);print(rows[0][0]+'|'+rows[0][1]+'|'+rows[1][1])"),
              projectPath(QStringLiteral("Alarm Logs/3-1-2026 AlmLog.alf"))});
    ASSERT_TRUE(py.waitForFinished(10000));
    const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The record count comes first, then the number of fields in each record.
    EXPECT_EQ(out[0], QStringLiteral("2 5 5"));
    // Quotes and commas are dropped, and CR and LF become one space each: the CR LF before "side"
    // gives two spaces, the LF after "high" leaves one at the end.
    EXPECT_EQ(out[1], QStringLiteral("Oven left  side|Temphigh |Email Error: 550 mailbox  unavailable"));
}
