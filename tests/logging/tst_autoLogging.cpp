/*
 * Checks the logging that goes on without an operator: rows at an interval, a new file at midnight
 * or at the row limit, and logs started and stopped by a device's register words. No timer runs
 * here. A test moves the clocks and calls multiLogTick or checkLogging itself, so a tick falls on
 * a known instant. Results are read from the engine's arrays, where slot 128 is the system log,
 * from the files, and from the audit lines that SetUp makes possible by switching auditing on.
 */
#include "LoggingFixture.h"

#include "core/fileIoCls.h"
#include "logging/logFormats.h"
#include "security/securityCls.h"

#include <QJsonArray>

class AutoLogTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        securityCls& sec = *services->security;
        sec.Enable21Cfr = true;
        sec.AuditOn = true;
        QDir().mkpath(projectPath(QStringLiteral("Audit")));
    }
    QStringList auditLines() {
        return logfmt::splitLines(read(services->security->auditPath()));
    }
    // The tag is marked for the system log and not for the device log, so a row here has one value
    // column.
    void systemLog() {
        device(0, QStringLiteral("A"));
        tag(0, 0, QStringLiteral("A.PV"), 21.5, false, true);
    }
    int rows(const QString& file) { return lineCount(file); }
};

TEST_F(AutoLogTest, IntervalCountsSecondBoundariesOnTheMonotonicClock) {
    systemLog();
    // Starting 0.6 s into a second puts the first boundary 0.4 s away. After 4.3 s the clock has
    // passed 59, 0, 1 and 2, one short of the interval of five; 0.1 s more reaches second 3 and a
    // row is due.
    setNow(QDateTime(QDate(2024, 10, 27), QTime(2, 59, 58, 600)));
    log().deviceLogFileName[128] = logFolder + QStringLiteral("sys.csv");
    log().devCurLogInterval[128] = 5;
    ASSERT_TRUE(log().startLogging(QStringLiteral("Ann")));
    const QString file = log().deviceLogFileName[128];
    advance(4300);  // 4.9 s after 58.6: four boundaries
    log().multiLogTick();
    // The header and the start row; no interval row yet.
    EXPECT_EQ(rows(file), 2);
    EXPECT_EQ(log().deviceLogElapsedTime[128], 4);
    advance(100);  // the fifth boundary
    log().multiLogTick();
    EXPECT_EQ(rows(file), 3);
    // The point count leaves the header out, so it is one less than the lines of the file.
    EXPECT_EQ(log().deviceCurLogPoints[128], 2);
    // Summer time ends: the wall clock goes back an hour, the rows go on every five seconds.
    setNow(now.addSecs(-3600));
    // setNow left mono alone, so four steps of 5 s give four rows: 3 + 4 = 7 lines.
    for (int i = 0; i < 4; ++i) {
        advance(5000);
        log().multiLogTick();
    }
    EXPECT_EQ(rows(file), 7);
    // An interval of 0 writes at every tick.
    log().devCurLogInterval[128] = 0;
    // The clock stands on a whole second here, so the first half-second step crosses no boundary
    // and still has to give a row.
    advance(500);
    log().multiLogTick();
    advance(500);
    log().multiLogTick();
    EXPECT_EQ(rows(file), 9);
}

TEST_F(AutoLogTest, MidnightRenewsTheSystemLogOnlyWithDateTimeNames) {
    systemLog();
    for (int autoLog : {1, 0}) {
        SCOPED_TRACE(autoLog);
        setNow(QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59)));
        log().autoLog = int16_t(autoLog);
        log().autoAssignFileName();
        const QString first = log().deviceLogFileName[128];
        ASSERT_TRUE(log().startLogging(QStringLiteral("Ann")));
        // A check on the same day must leave the file as it is.
        log().checkLogging();
        EXPECT_EQ(log().deviceLogFileName[128], first);
        // From 23:59:59 this reaches 0:00:00 on 8 March, the time that the new name carries.
        advance(1000);
        log().checkLogging();
        advance(500);
        log().checkLogging();  // the other ticks of the minute do nothing more
        if (autoLog == 1) {
            EXPECT_EQ(log().deviceLogFileName[128], logFolder + QStringLiteral("3-8-2024_0H_0M_0S.csv"));
            EXPECT_TRUE(QString::fromLatin1(read(first)).contains(QStringLiteral("File stopped by Kestova System")));
            const QStringList a = auditLines();
            ASSERT_GE(a.size(), 2);
            // The old file is closed before the new one is begun, so the stop is the last line but
            // one. Both names are full paths for the system log.
            EXPECT_TRUE(a[a.size() - 2].endsWith(QStringLiteral("Data file stopped. ") + first));
            EXPECT_TRUE(a.last().endsWith(QStringLiteral("Data file started. ") + logFolder + QStringLiteral("3-8-2024_0H_0M_0S.csv")));
            EXPECT_TRUE(a.last().contains(QStringLiteral(",Kestova System,")));
        } else {
            EXPECT_EQ(log().deviceLogFileName[128], first);
        }
        log().stopLogging(QStringLiteral("Ann"));
    }
}

TEST_F(AutoLogTest, AMissedMidnightStillLeavesYesterdaysFile) {
    systemLog();
    log().autoLog = 1;
    setNow(QDateTime(QDate(2024, 3, 7), QTime(22, 0, 0)));
    log().autoAssignFileName();
    ASSERT_TRUE(log().startLogging(QStringLiteral("Ann")));
    // The clock jumps from 22:00:00 to 0:03:10 with no check in between, so the renewal cannot
    // depend on a check that falls in the minute of midnight. The new name takes the time of the
    // check, not 0:00:00.
    setNow(QDateTime(QDate(2024, 3, 8), QTime(0, 3, 10)));  // the GUI tick was stopped all through 0:00
    log().checkLogging();
    EXPECT_EQ(log().deviceLogFileName[128], logFolder + QStringLiteral("3-8-2024_0H_3M_10S.csv"));
    // A second renewal would show as a name ending in 11S.
    advance(1000);
    log().checkLogging();
    EXPECT_EQ(log().deviceLogFileName[128], logFolder + QStringLiteral("3-8-2024_0H_3M_10S.csv"));
}

TEST_F(AutoLogTest, RowLimitRenewsTheFile) {
    device(2, QStringLiteral("Oven 3"));
    tag(2, 0, QStringLiteral("PV1"), 1.5);
    log().devCurLogInterval[2] = 1;
    log().autoAssignDeviceFileName(2);
    const QString old = log().deviceLogFileName[2];
    ASSERT_TRUE(log().startDeviceLogging(2, QStringLiteral("Ann")));
    // The start row already counts as one, so the loop begins at 1 and ends with the count exactly
    // at the limit, still in the old file. The renewal comes with the next tick.
    for (int i = 1; i < loggingCls::kRowLimit; ++i)
        ASSERT_TRUE(log().writeDeviceFile(2, QStringLiteral("."), QStringLiteral("."), QStringLiteral(".")));
    EXPECT_EQ(log().deviceCurLogPoints[2], loggingCls::kRowLimit);
    advance(1000);
    log().multiLogTick();
    ASSERT_TRUE(log().deviceLogActive[2]);
    const QString renewed = log().deviceLogFileName[2];
    EXPECT_NE(renewed, old);
    // The clock moved on one second, from 12S to 13S, which keeps the two names apart.
    EXPECT_EQ(renewed, logFolder + QStringLiteral("Oven 3_3-7-2024_9H_5M_13S.csv"));
    EXPECT_EQ(lineCount(old), 65001);
    // The header and the start row of the new file, which count as one point.
    EXPECT_EQ(lineCount(renewed), 2);
    EXPECT_EQ(log().deviceCurLogPoints[2], 1);
    const QJsonObject v = verify(old, logfmt::signaturePath(old));
    const QJsonArray r = v[QStringLiteral("records")].toArray();
    ASSERT_EQ(r.size(), 2);
    // Split at commas, field 2 of a record is the user's full name and field 5 the hash value. The
    // log was started by Ann, but its renewal is signed by the system.
    EXPECT_EQ(r[1][QStringLiteral("text")].toString().section(QLatin1Char(','), 2, 2), QStringLiteral("Kestova System"));
    EXPECT_EQ(r[1][QStringLiteral("text")].toString().section(QLatin1Char(','), 5).toLower(), v[QStringLiteral("sha256")].toString());
    const QStringList a = auditLines();
    ASSERT_EQ(a.size(), 2);
    // For a device log the audit line gives the bare name without folder or extension, unlike the
    // full path of the system log.
    EXPECT_TRUE(a[0].endsWith(QStringLiteral("Data file stopped. Oven 3_3-7-2024_9H_5M_12S")));
    EXPECT_TRUE(a[1].endsWith(QStringLiteral("Data file started. Oven 3_3-7-2024_9H_5M_13S")));
}

TEST_F(AutoLogTest, TriggerWordsPerFamily) {
    struct Case {
        int type;
        bool digital;
        int word;
        int16_t value;
        bool runs;
    };
    // With the digital switch, 1 in word 1 runs types 0 and 19, while 2 does not run type 0. With
    // the profile switch, type 0 runs on 4 in word 15 and not on 2; type 18 is the other way round
    // in word 38, running on 2 and not on 4. The last two cases expect the digital switch to start
    // nothing for types 18 and 8.
    const Case cases[] = {
        {0, true, 1, 1, true},   {0, true, 1, 2, false},  {19, true, 1, 1, true},  {0, false, 15, 4, true},
        {0, false, 15, 2, false}, {18, false, 38, 2, true}, {18, false, 38, 4, false}, {18, true, 1, 1, false},
        {8, true, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 word %2 = %3").arg(c.type).arg(c.word).arg(c.value).toStdString());
        device(3, QStringLiteral("Ch 4"), c.type);
        // Cleared first, so that the word under test is the only one that is not zero.
        services->comms->rawRegisterImage[3].fill(0);
        log().logOnDigital[3] = c.digital ? 1 : 0;
        log().logOnProf[3] = c.digital ? 0 : 1;
        services->comms->rawRegisterImage[3][c.word] = c.value;
        log().multiLogTick();
        EXPECT_EQ(log().deviceLogActive[3], c.runs);
        // Back at 0 the trigger has to stop a running log, and must not start one that was idle.
        services->comms->rawRegisterImage[3][c.word] = 0;
        advance(1000);
        log().multiLogTick();
        EXPECT_FALSE(log().deviceLogActive[3]);
        advance(1000);
    }
}

TEST_F(AutoLogTest, FailedAutomaticStartRaisesOneAlarmPerEpisode) {
    device(3, QStringLiteral("Ch 4"), 0);
    log().logOnDigital[3] = 1;
    log().setDefaultLogFolder(projectPath(QStringLiteral("missing/")));  // never created: the start fails
    // A plain file stands where the folder would go, so the folder cannot be made.
    writeProjectFile(QStringLiteral("missing"), "a file in the folder's place");
    services->comms->rawRegisterImage[3][1] = 1;
    // The trigger stays on over four ticks, which make one episode and one alarm. The word has to
    // fall to 0 and rise again before a second alarm is raised.
    for (int i = 0; i < 4; ++i) {
        log().multiLogTick();
        advance(500);
    }
    EXPECT_EQ(alarms.size(), 1);
    services->comms->rawRegisterImage[3][1] = 0;
    log().multiLogTick();
    services->comms->rawRegisterImage[3][1] = 1;
    log().multiLogTick();
    EXPECT_EQ(alarms.size(), 2);
    EXPECT_TRUE(auditLines().isEmpty());
    // Its folder gone, the schedule-started log falls back to the default folder.
    log().setDefaultLogFolder(logFolder);
    log().deviceLogPath[3] = projectPath(QStringLiteral("deleted/"));
    // With the digital switch off and word 1 at 0, only the 8 in word 15 can start this log.
    log().logOnDigital[3] = 0;
    log().logOnProf[3] = 1;
    services->comms->rawRegisterImage[3][1] = 0;
    services->comms->rawRegisterImage[3][15] = 8;
    log().multiLogTick();
    ASSERT_TRUE(log().deviceLogActive[3]);
    // Four steps of 500 ms took the clock from 9:05:12 to 9:05:14. The part of the name before the
    // underscore is empty here, although the device has a name.
    EXPECT_EQ(log().deviceLogFileName[3], logFolder + QStringLiteral("_3-7-2024_9H_5M_14S.csv"));
}
