/*
 * Runs the alarm scan inside the test process on device words set by hand, and checks the rows,
 * log lines, beeps, relay calls and log intervals that follow. A test sets up a device and its
 * names, makes it active, writes its words and calls tick for one scan. Names have to be in place
 * before the tick, because the row texts are built from them. A further tick with the same or
 * changed words shows what stays quiet, what ends and what rises anew.
 */
#include "alarms/HardwareAlarmMap.h"
#include "logging/loggingCls.h"
#include "alarms/AlarmFixture.h"

using namespace alarmfix;

namespace {
struct RowSeen {
    QString text;
    int word, bit;
};
}  // namespace

class DetectorTest : public AlarmTest {
protected:
    // Reduces the grid rows to the three values the table compares, in grid order, so that the
    // order of rising is tested too.
    QList<RowSeen> rowsSeen() const {
        QList<RowSeen> out;
        for (const AlarmGridRow& r : window->rows().rows()) out << RowSeen{r.text, r.reg, r.bit};
        return out;
    }
};

// One case: a device of a family, its named tables, the words it reports, and the rows that
// must rise on the first tick (text, word, bit), in order.
struct DetectorCase {
    const char* name;
    int type;
    std::vector<std::pair<int, int>> words;
    std::vector<std::tuple<const char*, int, int>> rows;
};

TEST_F(DetectorTest, EachFamilyRaisesTheRowsOfItsTable) {
    // Several words carry bits that must give no row. The 530's 0x0007 sets bits 0 to 2 and only 0
    // and 1 count; the I/O module's 0x0012 sets bits 1 and 4 and only 4 counts. In the first
    // Astrel case the rows come bit by bit across the words: bit 0 of 141, 142 and 143, then bit 1
    // of 137, bit 2 of 141 and bit 15 of 137. Bit 15 of word 142 is set there as well and raises
    // nothing.
    const DetectorCase cases[] = {
        {"limit bit clear is active", 10, {{3, 0}}, {{"Lim PV - Hi-Limit Alarm Active", 3, 0}}},
        {"limit bit set is quiet", 11, {{3, 1}}, {}},
        {"530 both alarms, other bits ignored", 2, {{4, 0x0007}},
         {{"Lim PV - 530 Series Alarm 1 Active", 4, 0}, {"Lim PV - 530 Series Alarm 2 Active", 4, 1}}},
        {"510", 5, {{6, 0x0003}}, {{"Lim PV - 510 Series Alarm 1 Active", 6, 0}}},
        {"M series", 7, {{3, 1}}, {{"Lim PV - M Series Alarm 1 Active", 3, 0}}},
        {"T series alarm 2 only", 8, {{4, 0x0800}}, {{"Lim PV - T Series Alarm 2 Active", 4, 11}}},
        {"I/O module even bits only", 12, {{53, 0x0012}}, {{"Input 3- Input Error", 53, 4}}},
        {"Quillon SV loop errors and alarms", 18, {{4, 0x0003}, {5, 0x0041}},
         {{"Oven - Loop Control Error", 4, 0}, {"PA 1", 5, 0}, {"Oven - Loop Control Error", 4, 1}}},
        {"Astrel: bit order across words", 0, {{137, 0x8002}, {141, 0x0005}, {142, 0x8001}, {143, 0x0001}},
         {{"PA 1", 141, 0}, {"PA 17", 142, 0}, {"DI 1", 143, 0}, {"Loop 2 Comms Error", 137, 1}, {"PA 3", 141, 2},
          {"Monitor card comms failure", 137, 15}}},
        {"Astrel monitor point 16 reads no tag", 19, {{140, 0x8001}}, {{"Mon 1 Sensor Break", 140, 0}, {"Monitor point 16 Sensor Break", 140, 15}}},
        {"not used", 1, {{3, 0}, {4, 0xffff}}, {}},
    };
    for (const DetectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the fixture for each case so no row or active alarm carries over. TearDown
        // comes first because the framework has already run SetUp, and its own final TearDown
        // matches the last SetUp here.
        TearDown();
        SetUp();
        device(4, c.type, QStringLiteral("Oven"));
        tagName(4, 0, QStringLiteral("Lim PV"));
        tagName(4, 3, QStringLiteral("Loop 2"));
        tagName(4, 47, QStringLiteral("Input 3"));
        tagName(4, 45, QStringLiteral("Mon 1"));
        // Monitor tags start at 45, so bit 15 would look up tag 60, which is the first tag of the
        // next device. This name would then appear in the row in place of the fixed "Monitor point
        // 16".
        tagName(5, 0, QStringLiteral("next device's tag"));
        for (int i = 0; i < 30; ++i) services->ctrlData->alarmNames[4][i] = QStringLiteral("PA %1").arg(i + 1);
        for (int i = 0; i < 16; ++i) services->ctrlData->diNames[4][i] = QStringLiteral("DI %1").arg(i + 1);
        if (c.type == 10 || c.type == 11) word(4, 3, 0);
        for (auto [k, v] : c.words) word(4, k, v);
        activeDevices({4});
        tick();
        const QList<RowSeen> seen = rowsSeen();
        // A fatal check, because the loop below indexes seen by the expected count.
        ASSERT_EQ(seen.size(), int(c.rows.size()));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(seen[i].text, QString::fromLatin1(std::get<0>(c.rows[i])));
            EXPECT_EQ(seen[i].word, std::get<1>(c.rows[i]));
            EXPECT_EQ(seen[i].bit, std::get<2>(c.rows[i]));
        }
        tick();  // still active: nothing more
        EXPECT_EQ(window->rows().count(), int(c.rows.size()));
    }
}

TEST_F(DetectorTest, AstrelWord141RisesTwiceAndEndsOnce) {
    device(0, 0, QStringLiteral("Vx"));
    services->ctrlData->alarmNames[0][0] = QStringLiteral("High Temp");
    services->ctrlData->alarmNames[0][2] = QStringLiteral("Door");
    activeDevices({0});
    word(0, 141, 0x0005);
    tick();
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("High Temp"), QStringLiteral("Door")}));
    // From 0x0005 to 0x0004 only bit 0 clears. Bit 2 stays set, so "Door" gets neither an end nor
    // a second start.
    word(0, 141, 0x0004);
    tick();
    EXPECT_EQ(events(), (QStringList{QStringLiteral("High Temp|New Alarm"), QStringLiteral("Door|New Alarm"),
                                     QStringLiteral("High Temp|Out Of Alarm")}));
    EXPECT_EQ(alfLines().last().split(QLatin1Char(','))[0], QStringLiteral("Vx"));
    EXPECT_EQ(alfLines().last().split(QLatin1Char(','))[3], QStringLiteral("Device Alarm"));
    EXPECT_EQ(window->rows().count(), 2);  // rows stay after the condition ends
}

// The row of a rising loop error begins with the device name, but the logged end has the bare
// message, with the device in field 0.
TEST_F(DetectorTest, QuillonLoopErrorEndsWithoutTheDeviceName) {
    device(2, 18, QStringLiteral("SV"));
    activeDevices({2});
    word(2, 4, 0x0001);
    tick();
    word(2, 4, 0);
    tick();
    const QStringList f = alfLines().last().split(QLatin1Char(','));
    EXPECT_EQ(f[0], QStringLiteral("SV"));
    EXPECT_EQ(f[1], QStringLiteral("Loop Control Error"));
    EXPECT_EQ(f[4], QStringLiteral("Out Of Alarm"));
}

TEST_F(DetectorTest, MaintenanceAlertNeitherBeepsNorDrivesTheRelay) {
    // Every output is armed, so the silence after the first tick comes from the kind of alarm and
    // not from a setting that is off.
    services->alarm->beepOnAlarm = services->alarm->beepUntilAckd = true;
    services->aduCard->alarmEnabled = true;
    services->aduCard->alarmAssign = 3;
    device(0, 0, QStringLiteral("Vx"));
    activeDevices({0});
    // Minimized beforehand so that a restored window can be told from one left alone.
    window->showMinimized();
    word(0, 142, 0x4000);
    tick();
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("Maints Alert. Check Counters.")});
    EXPECT_EQ(mails.size(), 1);
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(window->beepLatch());
    EXPECT_TRUE(relay.isEmpty());
    EXPECT_TRUE(window->isMinimized());
    word(0, 142, 0x0001);  // a process alarm does all of it
    tick();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(relay, QStringList{QStringLiteral("SK3")});
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(DetectorTest, NothingRisesUntilEveryDeviceWasPolledAndNothingForADisabledDevice) {
    device(0, 10, QStringLiteral("Limit"));
    // Neither device gets a word: a clear bit 0 is an alarm for this family, so both would rise if
    // nothing held them back.
    device(1, 10, QStringLiteral("Limit 2"));
    activeDevices({0, 1});
    services->comms->devicesScanComplete = false;
    // A beep already pending must wait for the complete poll as well.
    window->scan().beepLatch = true;
    tick();
    EXPECT_EQ(window->rows().count(), 0);
    EXPECT_EQ(beeps, 0);
    services->comms->devicesScanComplete = true;
    services->alarm->hardwareAlmDisable[1] = true;
    tick();
    EXPECT_EQ(beeps, 1);  // the latch
    ASSERT_EQ(window->rows().count(), 1);
    EXPECT_EQ(window->rows().rows()[0].source, 0);
}

// A device in alarm is logged at its alarm interval, here 5, and otherwise at its saved one, 60.
// Whether it counts as in alarm is decided apart from the rows, as the odd I/O bit shows.
TEST_F(DetectorTest, LogIntervalFollowsTheFamilyRule) {
    struct Case {
        int type;
        std::vector<std::pair<int, int>> words;
        bool inAlarm;
    } cases[] = {
        {8, {{4, 0x0800}}, true},   // T series alarm 2 only
        {8, {{4, 0x0004}}, false},
        {12, {{53, 0x0002}}, true},  // an odd bit raises nothing but counts for the interval
        {0, {{139, 1}}, true},
        {0, {{142, int(0x8000)}}, false},  // negative as a signed number
        {18, {{5, 0x0100}}, true},
        {10, {{3, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TearDown();
        SetUp();
        device(6, c.type, QStringLiteral("D"));
        activeDevices({6});
        loggingCls& log = *services->logging;
        log.deviceLogActive[6] = true;
        log.almLogInterval[6] = 5;
        log.deviceLogIntervalSaved[6] = 60;
        for (auto [k, v] : c.words) word(6, k, v);
        tick();
        EXPECT_EQ(services->logging->devCurLogInterval[6], c.inAlarm ? 5 : 60);
    }
}

TEST_F(DetectorTest, ALookupOutsideItsTableEndsTheDetectorWithOneErrorLine) {
    device(3, 2, QStringLiteral("Bad"));
    // Rows count from 0, so kTagRows is the first index past the end.
    services->ctrlData->valPos[3] = int16_t(kTagRows);  // past the tag database
    device(7, 10, QStringLiteral("Good"));
    activeDevices({3, 7});
    word(3, 4, 1);
    tick();
    ASSERT_EQ(errorLogLines().size(), 1);
    EXPECT_TRUE(errorLogLines()[0].contains(QStringLiteral("AlarmLog - update530Alarms")));
    // Device 7 has no tag name, which leaves the text before the dash empty.
    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral(" - Hi-Limit Alarm Active")});  // the next device still ran
}
