// The setpoint interlock, the write rule and the schedule lines as plain classes.
#include "ThumbFixture.h"
#include "support/TestSupport.h"

#include "comms/commsCls.h"
#include "core/Failure.h"
#include "security/securityCls.h"
#include "thumbnails/ProfileSpInterlock.h"
#include "thumbnails/ScheduleLines.h"
#include "thumbnails/SetpointWriteRule.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

#include <cmath>
#include <limits>

using thumbfix::Tag;
using Refusal = SetpointWriteRule::Refusal;

namespace {
// Checks the rules that decide whether a setpoint may be changed, which register and raw value it
// becomes, and how a running schedule is described. The tables set a device type, its raw words
// and its tags, then compare the result family by family. ProfileSpInterlock looks at the
// schedule, SetpointWriteRule::plan works out the register and value, and write goes on through
// the rights test to the audit trail and the queue. A setpoint that cannot be sent is refused
// before the rights test, and a write that finds the controller busy leaves no audit line.
const QString running = QStringLiteral("Loop SP can not be changed when profile\r\nis running!");
// In the table below types 0 and 19 answer with this text; types 8, 9 and 18 answer with the
// shorter one.
const QString runningUnlessHeld = QStringLiteral("Loop SP can not be changed when profile\r\nis running unless profile is in hold!");
}  // namespace

class RuleTest : public StationTest {};

TEST_F(RuleTest, InterlockRefusesWhileTheFamilysScheduleRuns) {
    // For types 0 and 19 the loop's bit in word 55 counts from 0: 2 is loop 1 and 0x4000 is loop
    // 14. Word 38 then tells whether the schedule runs. Types 8 and 9 go by word 4 and type 18 by
    // word 38, whatever the loop. An empty refusal means the change is allowed.
    const struct {
        int type;
        std::initializer_list<std::pair<int, int>> words;
        int loop;
        QString refusal;
    } cases[] = {
        {0, {{55, 2}, {38, 1}}, 1, runningUnlessHeld},
        {0, {{55, 2}, {38, 0}}, 1, {}},
        {0, {{55, 1}, {38, 1}}, 1, {}},  // only loop 1 takes part
        {19, {{55, 0x4000}, {38, 2}}, 14, runningUnlessHeld},
        {19, {{55, 0x4000}, {38, 4}}, 14, {}},
        {8, {{4, 4}}, 0, {}},
        {8, {{4, 1}}, 0, running},
        {8, {{4, 2}}, 0, running},
        {9, {{4, 0}}, 0, running},
        {9, {{4, 5}}, 0, {}},
        {18, {{38, 2}}, 1, running},
        {18, {{38, 1}}, 0, running},
        {18, {{38, 4}}, 0, {}},
        {3, {{4, 1}, {38, 3}, {55, -1}}, 0, {}},
    };
    for (const auto& c : cases) {
        // Clears the words of the case before, which would otherwise still count wherever this
        // case sets none.
        services->comms->rawRegisterImage[5] = {};
        thumbfix::device(5, c.type, QStringLiteral("Dev"));
        thumbfix::raw(5, c.words);
        EXPECT_EQ(ProfileSpInterlock::refusal(5, int16_t(c.loop)), c.refusal) << "type " << c.type << " loop " << c.loop;
    }
}

TEST_F(RuleTest, InterlockShowsItsRefusalAndRefusesDevicesOutsideTheTable) {
    thumbfix::device(0, 18, QStringLiteral("SV"));
    thumbfix::raw(0, {{38, 1}});
    EXPECT_FALSE(ProfileSpInterlock::allowed(0, 0, nullptr));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, running);
    EXPECT_EQ(boxes[0].style, msg::Information);
    EXPECT_EQ(boxes[0].title, msg::appTitle());
    // Devices run from 0 to 127. Outside that, allowed() says no without a box, while refusal()
    // throws.
    EXPECT_FALSE(ProfileSpInterlock::allowed(128, 0, nullptr));
    EXPECT_FALSE(ProfileSpInterlock::allowed(-1, 0, nullptr));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_THROW(ProfileSpInterlock::refusal(128, 0), KestovaError);
}

TEST_F(RuleTest, NearestTakesHalvesToTheEvenNeighbour) {
    // A half goes to the even side: 12.5 to 12, but 13.5 to 14. The last pair shows that nearest()
    // does not hold the result to 16 bits; that check belongs to plan().
    const std::pair<double, double> cases[] = {{12.5, 12}, {13.5, 14}, {-2.5, -2}, {-3.5, -4}, {0.5, 0},
                                               {1.49, 1},  {1.51, 2},  {-0.4, 0},  {32767.5, 32768}};
    for (auto [x, n] : cases) EXPECT_EQ(SetpointWriteRule::nearest(x), n) << x;
}

TEST_F(RuleTest, RegisterAndRawValueByFamily) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For types 0 and 19 the register is the offset plus 61 and the raw value is v times the row's
    // scale: 100.5 * 10 = 1005. Types 2, 3, 5 and 6 take the scale from the factor of the device's
    // first row and add 19999: 25.5 * 10 + 19999 = 20254. Types 8 and 9 scale in the same way but
    // add nothing. The raw value has to fit a signed 16-bit word.
    const struct {
        int type;
        int offset;
        Tag first, sp;  // the device's first row and the setpoint row
        double v;
        Refusal refusal;
        int reg, raw;
    } cases[] = {
        {0, 1, {}, {"L1 SP", 0.1, 10}, 100.5, Refusal::None, 62, 1005},
        {19, 7, {}, {"L3 SP", 1, 1}, 12.5, Refusal::None, 68, 12},
        {0, 43, {}, {"L15 SP", 1, 1}, 13.5, Refusal::None, 104, 14},
        {0, 1, {}, {"L1 SP", 0.01, 100}, 327.67, Refusal::None, 62, 32767},
        {0, 1, {}, {"L1 SP", 0.01, 100}, -327.68, Refusal::None, 62, -32768},
        {0, 1, {}, {"L1 SP", 0.01, 100}, 327.68, Refusal::OutOfRange, 0, 0},
        {0, 1, {}, {"L1 SP", 1, 0}, 5, Refusal::NoScale, 0, 0},
        {0, 1, {}, {"L1 SP", 1, 1}, nan, Refusal::OutOfRange, 0, 0},
        {18, 1, {}, {"SV1 SP", 0.1, 10}, 25, Refusal::None, 37, 250},
        {18, 4, {}, {"SV2 SP", 1, 1}, -40, Refusal::None, 42, -40},
        {18, 7, {}, {"SV3 SP", 1, 1}, 1, Refusal::NotASetpoint, 0, 0},
        {3, 1, {"PV", 0.1}, {"SP"}, 25.5, Refusal::None, 1, 20254},
        {2, 1, {"PV", 1}, {"SP"}, 1276.8, Refusal::None, 1, 32767},  // 12768 + 19999: the last value that fits
        {2, 1, {"PV", 1}, {"SP"}, 1276.9, Refusal::OutOfRange, 0, 0},
        {2, 1, {"PV", 1}, {"SP"}, 1300, Refusal::OutOfRange, 0, 0},
        {2, 1, {"PV", 1}, {"SP"}, -3276.8, Refusal::None, 1, -12769},
        {2, 1, {"PV", 1}, {"SP"}, -3276.9, Refusal::OutOfRange, 0, 0},  // the product itself leaves 16 bits
        {5, 1, {"PV", 1}, {"SP"}, 1.25, Refusal::None, 1, 20000},       // analog type, scale 1
        {6, 1, {"PV", 0.5}, {"SP"}, 10, Refusal::NoScale, 0, 0},        // a factor that is none of the four
        {8, 1, {"PV", 0.01}, {"SP"}, 1.5, Refusal::None, 1, 150},
        {9, 1, {"PV", 1}, {"SP"}, 2.5, Refusal::None, 1, 2},
        {9, 1, {"PV", 0.001}, {"SP"}, 40, Refusal::OutOfRange, 0, 0},
        {1, 1, {}, {"SP"}, 1, Refusal::NoRule, 0, 0},
        {10, 1, {}, {"SP"}, 1, Refusal::NoRule, 0, 0},
        {17, 1, {}, {"SP"}, 1, Refusal::NoRule, 0, 0},
    };
    for (const auto& c : cases) {
        thumbfix::device(7, c.type, QStringLiteral("Dev"));
        thumbfix::tag(7, 0, c.first);
        thumbfix::tag(7, c.offset, c.sp);
        // A device owns 60 rows in one common table, so offset 1 of device 7 is row 421.
        const auto p = SetpointWriteRule::plan(7, 7 * 60 + c.offset, c.v);
        EXPECT_EQ(p.refusal, c.refusal) << "type " << c.type << " v " << c.v;
        // A refused plan has no register or value worth comparing.
        if (c.refusal != Refusal::None) continue;
        EXPECT_EQ(p.reg, c.reg) << "type " << c.type << " v " << c.v;
        EXPECT_EQ(p.raw, c.raw) << "type " << c.type << " v " << c.v;
    }
}

TEST_F(RuleTest, PlanRefusesRowsAndDevicesOutsideTheTables) {
    thumbfix::device(127, 0, QStringLiteral("Last"));
    // Device 127 owns rows 7620 to 7679, so 7680 is the first row past the table.
    EXPECT_THROW(SetpointWriteRule::plan(127, 7680, 1), KestovaError);
    EXPECT_THROW(SetpointWriteRule::plan(3, 60 * 4 + 1, 1), KestovaError);  // a row of another device
    EXPECT_THROW(SetpointWriteRule::plan(128, 128 * 60 + 1, 1), KestovaError);
    // write() answers the same bad device with false and no box, where plan() throws.
    EXPECT_FALSE(SetpointWriteRule::write(128, 128 * 60 + 1, 1, 0, nullptr));
    EXPECT_TRUE(boxes.isEmpty());
}

// Adds what a real write needs: security and audit switched on, an operator, and a write path that
// ends nowhere.
class RuleWriteTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        securityCls& s = *services->security;
        s.Enable21Cfr = true;
        s.AuditOn = true;
        s.CurUserLevel = 1;
        s.CurUserFullName = QStringLiteral("Op One");
        useUnreachableWriteControl();  // writes go out but reach no controller
        // Marker values: if they are still 999 afterwards, nothing was queued.
        services->comms->writeRegister[0] = 999;
        services->comms->writeValue[0] = 999;
        QDir().mkpath(projectPath(QStringLiteral("Audit")));
    }
};

TEST_F(RuleWriteTest, ASetpointThatCannotBeSentIsRefusedBeforeTheRightsTest) {
    services->security->setOperArray(9, false);  // the rights test would refuse with its own message
    const struct {
        int type, offset;
        Tag sp;
        double v;
        Refusal why;
    } cases[] = {
        {1, 1, {"SP"}, 5, Refusal::NoRule},
        {18, 7, {"SP"}, 5, Refusal::NotASetpoint},
        {0, 1, {"SP", 1, 0}, 5, Refusal::NoScale},
        {0, 1, {"SP", 1, 10}, 4000, Refusal::OutOfRange},
    };
    // The last case is the range check: 4000 * 10 = 40000 does not fit 16 bits.
    for (const auto& c : cases) {
        // Each case must show exactly one box, so those of the case before are dropped.
        boxes.clear();
        thumbfix::device(2, c.type, QStringLiteral("Oven"));
        thumbfix::tag(2, c.offset, c.sp);
        EXPECT_FALSE(SetpointWriteRule::write(2, 2 * 60 + c.offset, c.v, 1, nullptr));
        ASSERT_EQ(boxes.size(), 1) << c.type;
        EXPECT_EQ(boxes[0].text, SetpointWriteRule::refusalText(c.why));
        EXPECT_EQ(boxes[0].style, msg::Exclamation);
    }
    // Checked once after the loop: none of the four refusals may have queued a value or left an
    // audit file.
    EXPECT_EQ(services->comms->writeRegister[0], 999);
    EXPECT_EQ(services->comms->writeValue[0], 999);
    EXPECT_FALSE(QFile::exists(services->security->auditPath()));
}

TEST_F(RuleWriteTest, AGrantedWriteIsAuditedAndQueued) {
    services->security->setOperArray(9, true);
    thumbfix::device(2, 0, QStringLiteral("Oven"));
    thumbfix::tag(2, 4, {"Zone 2 SP", 0.1, 10});
    // Row 124 is 2 * 60 + 4, and register 65 is 4 + 61. 101.25 * 10 = 1012.5 lies halfway and goes
    // to the even 1012.
    EXPECT_TRUE(SetpointWriteRule::write(2, 124, 101.25, 99.5, nullptr));
    EXPECT_EQ(services->comms->writeRegister[0], 65);
    EXPECT_EQ(services->comms->writeValue[0], 1012);
    QFile audit(services->security->auditPath());
    ASSERT_TRUE(audit.exists());
    EXPECT_TRUE(boxes.isEmpty());
    // The audit text has the old value first and the new one second, without trailing zeros.
    EXPECT_EQ(SetpointWriteRule::auditText(QStringLiteral("Zone 2 SP"), 99.5, 101.25),
              QStringLiteral("SP change to Zone 2 SP from 99.5 to 101.25"));
    EXPECT_EQ(SetpointWriteRule::auditText(QStringLiteral("T"), 0, -3), QStringLiteral("SP change to T from 0 to -3"));

    // While the first write is under way a second one is refused without a box, so the rights test
    // would not be reached.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->comms->canWriteNow(); }, 5000));  // the first write has ended
    services->security->setOperArray(9, false);
    services->comms->writeValue[0] = 7;
    EXPECT_FALSE(SetpointWriteRule::write(2, 124, 50, 101.25, nullptr));
    EXPECT_EQ(services->comms->writeValue[0], 7);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Access denied to operator level security!"));
}

TEST_F(RuleTest, ScheduleLinesByFamily) {
    using Words = std::map<int, int>;
    // Types 0 and 19 take the state from word 15, the stage from word 29, the hours from word 30
    // and the minutes from the high byte of word 31: (5 << 8) | 7 with 2 hours gives "2:5", and -1
    // gives 255, not a negative number. Types 8, 9 and 18 show the time as hundredths: 150 is
    // "1.5". An empty optional means no line at all, while "" is a blank one.
    const struct {
        int type;
        Words words;
        std::optional<QString> sched, seg, curr;
    } cases[] = {
        {0, {{15, 8}, {29, 3}, {30, 1}, {31, 10 << 8}}, "Sched is: Soak 1", "Run Stage #3", "1:10 H:M"},
        {19, {{15, 4}, {29, 2}, {30, 2}, {31, (5 << 8) | 7}}, "Sched is: Soak 1", "Hold Stage #2", "2:5 H:M"},
        {0, {{15, 128}, {29, 1}, {30, 0}, {31, -1}}, "Sched is: Soak 1", "Run Stage #1", "0:255 H:M"},
        {0, {{15, 16}, {29, 4}}, "Sched is: Soak 1", "AutoStart", "Stage 4"},
        {0, {{15, 256}, {29, 5}}, "Sched is: Soak 1", "Gaur Soak", "Stage 5"},
        {0, {{15, 2}}, "Device In Manual Mode", "", ""},
        {0, {{15, 3}}, std::nullopt, std::nullopt, std::nullopt},
        {8, {{4, 2}, {6, 1203}, {10, 150}}, "Running Stage# 3", "Time Remaing:", "1.5"},
        {9, {{4, 1}, {6, -1203}, {10, 1200}}, "Running Stage# -3", "Time Remaing:", "12"},
        {8, {{4, 4}}, "Device In Manual Mode", "", ""},
        {18, {{38, 1}, {23, 2}, {26, 7}}, "Sched is: Soak 1", "Run Stage #2", "0.07"},
        {18, {{38, 6}, {23, 9}, {26, 250}}, "Sched is: Soak 1", "Hold Stage #9", "2.5"},
        {18, {{38, 4}}, "Device In Manual Mode", "", ""},
        {18, {{38, 3}}, std::nullopt, std::nullopt, std::nullopt},
        {5, {{4, 1}}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const Words& w = c.words;
        // Words the case does not list read as 0. The name is passed as a function, so it can be
        // fetched when a line needs it.
        const auto lines = ScheduleLines::of(int16_t(c.type), [&w](int k) { return int16_t(w.count(k) ? w.at(k) : 0); },
                                             [] { return QStringLiteral("Soak 1"); });
        EXPECT_EQ(lines.sched, c.sched) << c.type;
        EXPECT_EQ(lines.seg, c.seg) << c.type;
        EXPECT_EQ(lines.curr, c.curr) << c.type;
    }
}

TEST_F(RuleWriteTest, NothingIsAuditedThatIsNotSent) {
    services->security->setOperArray(9, true);
    thumbfix::device(2, 0, QStringLiteral("Oven"));
    thumbfix::tag(2, 4, {"Zone 2 SP", 0.1, 10});
    commsCls& c = *services->comms;
    // Each entry switches one reason for not sending on and off. The third ignores false, since a
    // write that has started ends by itself.
    const std::function<void(bool)> states[] = {
        [&](bool on) { c.simActive = on; },
        [&](bool on) { c.profWriteActive = on; },
        [&](bool on) { if (on) c.writeToController(1, 0, 1); },  // a write on its way
    };
    for (const auto& set : states) {
        // Starts each case from a free controller, so the refusal below comes from the state set
        // here and not from one left over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.canWriteNow(); }, 5000));
        set(true);
        EXPECT_FALSE(SetpointWriteRule::write(2, 124, 50, 40, nullptr));
        set(false);
    }
    // The right was granted, so a missing audit file shows that the busy check comes before the
    // audit line; otherwise the trail would record a change that was not sent.
    EXPECT_FALSE(QFile::exists(services->security->auditPath()));
    EXPECT_TRUE(boxes.isEmpty());
}
