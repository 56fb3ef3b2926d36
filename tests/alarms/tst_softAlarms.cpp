/*
 * Tests how soft alarms are evaluated on each scan tick and how they are read from and written to
 * userAlarms.cfg. A test fills entries of softAlarms, puts a live value on the tag row an entry
 * watches, and calls tick(). The results are read from the alarm window's rows, the event log, the
 * error log and alarmState, which remembers each entry's state between ticks. The file tests go
 * through the same table in both directions.
 */
#include "alarms/AlarmFixture.h"

using namespace alarmfix;

namespace {
void setLive(int row, const QVariant& v) { svc().comms->tag(tagcol::LiveValue, row) = v; }
}  // namespace

// A low alarm starts strictly below the setpoint and ends strictly above setpoint plus deadband.
// With 10 and 2 it starts at 9.9, still holds at 12 and ends at 12.01. A high alarm mirrors this:
// with 50 and 5 it starts at 50.1, holds at 45 and ends at 44.9. The row stays in the window after
// the alarm has ended, so the count remains 1.
TEST_F(AlarmTest, LowAndHighAlarmsFollowSetpointAndDeadband) {
    struct Step {
        double value;
        int rows;
        const char* lastEvent;
    };
    struct Case {
        int16_t type;
        double sp, db;
        std::vector<Step> steps;
    } cases[] = {
        {SoftAlarmType::Low, 10, 2, {{10.0, 0, ""}, {9.9, 1, "Cold- Soft Alarm|New Alarm"}, {11, 1, ""}, {12, 1, ""},
                                     {12.01, 1, "Cold|Out Of Alarm"}, {10, 1, ""}}},
        {SoftAlarmType::High, 50, 5, {{50, 0, ""}, {50.1, 1, "Cold- Soft Alarm|New Alarm"}, {45, 1, ""}, {44.9, 1, "Cold|Out Of Alarm"}}},
        {SoftAlarmType::High, 50, 0, {{50.5, 1, "Cold- Soft Alarm|New Alarm"}, {50, 1, ""}, {49.99, 1, "Cold|Out Of Alarm"}}},
        {2, 50, 0, {{-100, 0, ""}, {100, 0, ""}}},  // no such type: never evaluated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 1000 + c.sp);
        // The fixture is rebuilt for each case, so that rows, log lines and alarm states of the
        // case before do not count. The test framework's own closing TearDown() then matches the
        // last SetUp().
        TearDown();
        SetUp();
        activeDevices({});
        services->alarm->softAlarms[3] = SoftAlarm{1, 125, c.type, c.sp, c.db, QStringLiteral("Cold"), 0};
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.value);
            const int linesBefore = alfLines().size();
            setLive(125, s.value);
            tick();
            EXPECT_EQ(window->rows().count(), s.rows);
            // An empty text means that this step must not log anything.
            if (*s.lastEvent) {
                ASSERT_EQ(alfLines().size(), linesBefore + 1);
                EXPECT_EQ(events().last(), QString::fromLatin1(s.lastEvent));
            } else {
                EXPECT_EQ(alfLines().size(), linesBefore);
            }
        }
    }
}

TEST_F(AlarmTest, ANeverPolledTagCountsAsZeroAndTextIsReadAsANumber) {
    activeDevices({});
    // Row 10 gets no value, which reads as 0 and so lies below 5.
    services->alarm->softAlarms[0] = SoftAlarm{1, 10, SoftAlarmType::Low, 5, 1, QStringLiteral("a"), 0};
    services->alarm->softAlarms[1] = SoftAlarm{1, 11, SoftAlarmType::High, 5, 1, QStringLiteral("b"), 0};
    setLive(11, QStringLiteral("7.5"));
    tick();
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("a- Soft Alarm"), QStringLiteral("b- Soft Alarm")}));
    EXPECT_TRUE(services->alarm->alarmState[0][0]);
    EXPECT_TRUE(services->alarm->alarmState[1][1]);
}

// Entry 0 has text that is no number, entry 1 a row past the table. Three ticks give two log
// lines, one for each bad entry, and entry 2 still raises its alarm because the failures do not
// end the loop.
TEST_F(AlarmTest, OneBadEntryIsLoggedOnceAndTheOthersStillWork) {
    activeDevices({});
    services->alarm->softAlarms[0] = SoftAlarm{1, 20, SoftAlarmType::Low, 5, 1, QStringLiteral("bad"), 0};
    services->alarm->softAlarms[1] = SoftAlarm{1, int16_t(kTagRows + 5), SoftAlarmType::Low, 5, 1, QStringLiteral("past"), 0};
    services->alarm->softAlarms[2] = SoftAlarm{1, 21, SoftAlarmType::Low, 5, 1, QStringLiteral("good"), 0};
    setLive(20, QStringLiteral("sensor fault"));
    tick();
    tick();
    tick();
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("good- Soft Alarm")});
    ASSERT_EQ(errorLogLines().size(), 2);
    for (const QString& l : errorLogLines()) EXPECT_TRUE(l.contains(QStringLiteral("AlarmLog - updateSoftAlarms")));
    setLive(20, 9.0);  // readable again: the next failure is a new episode
    tick();
    setLive(20, QStringLiteral("fault"));
    tick();
    EXPECT_EQ(errorLogLines().size(), 3);
}

TEST_F(AlarmTest, ReadingUserAlarmsFromTheFile) {
    QByteArray file;
    // Writes 199 lines, one short of a full table. The lines that are there are still taken over,
    // and entry 199 stays disabled.
    for (int i = 0; i < 199; ++i) file += QByteArray::number(i % 2) + "," + QByteArray::number(i) + ",1,25.5,0.5,Msg " + QByteArray::number(i) + ",3\r\n";
    writeProjectFile(QStringLiteral("Defaults/userAlarms.cfg"), file);
    services->alarm->readUserAlarms();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The application has encountered an error while reading file\r\nuserAlarms.cfg. The file is damaged or missing."));
    // A reference, so the checks after the second reading see the new values.
    const auto& a = services->alarm->softAlarms;
    EXPECT_EQ(a[198].almArrayPos, 198);
    EXPECT_EQ(a[198].almMess, QStringLiteral("Msg 198"));
    EXPECT_EQ(a[197].almEnabled, 1);
    EXPECT_DOUBLE_EQ(a[197].almSP, 25.5);
    EXPECT_EQ(a[199].almEnabled, 0);

    // With the 200th line the file is complete. An eighth field and a 201st line are ignored, so
    // no second box appears.
    writeProjectFile(QStringLiteral("Defaults/userAlarms.cfg"), file + "1,7,0,-12.75,2,Last,4,ignored\r\nextra line\r\n");
    services->alarm->readUserAlarms();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(a[199].almArrayPos, 7);
    EXPECT_DOUBLE_EQ(a[199].almSP, -12.75);
    EXPECT_EQ(a[199].almTagIndex, 4);
}

// The second line stops at the "x": enabled and row are kept, while the message behind it is not
// read.
TEST(UserAlarmsFile, PartialLinesKeepWhatConverted) {
    QStringList lines{QStringLiteral("1,5,1,10,2,ok,0"), QStringLiteral("1,6,x,10,2,bad,0")};
    const UserAlarmsParse p = parseUserAlarms(lines);
    EXPECT_FALSE(p.complete);
    EXPECT_EQ(p.alarms[0].almArrayPos, 5);
    EXPECT_EQ(p.alarms[1].almEnabled, 1);
    EXPECT_EQ(p.alarms[1].almArrayPos, 6);
    EXPECT_EQ(p.alarms[1].almMess, QString());
}

TEST_F(AlarmTest, WritingUserAlarmsRoundTripsAndReportsAFailure) {
    QDir().mkpath(projectPath(QStringLiteral("Defaults")));
    // A comma in the message would split the field on reading, so it is dropped and "a,b" is
    // written as "ab".
    services->alarm->softAlarms[0] = SoftAlarm{1, 7679, 1, 0.1, 1e-7, QStringLiteral("a,b"), 12};
    services->alarm->softAlarms[199] = SoftAlarm{0, 3, 0, -2.5, 25, QStringLiteral("end"), 1};
    ASSERT_TRUE(services->alarm->writeUserAlarms());
    QFile f(projectPath(QStringLiteral("Defaults/userAlarms.cfg")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The 200 lines each end in a line break, so the split leaves one empty piece after the last.
    ASSERT_EQ(lines.size(), 201);
    EXPECT_EQ(lines[0], QByteArray("1,7679,1,0.1,1e-07,ab,12\r"));
    EXPECT_EQ(lines[1], QByteArray("0,0,0,0,0,,0\r"));
    EXPECT_EQ(lines[199], QByteArray("0,3,0,-2.5,25,end,1\r"));
    // Closed before the folder is removed, because some platforms refuse to delete an open file.
    f.close();
    // A failed write (the folder is gone, a file stands in its place) is reported and told to the caller.
    QDir(projectPath(QStringLiteral("Defaults"))).removeRecursively();
    writeProjectFile(QStringLiteral("Defaults"), "not a folder");
    EXPECT_FALSE(services->alarm->writeUserAlarms());
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("Error writing user alarm setu to file! Please Contact\r\nfactory with this error.")));
}
