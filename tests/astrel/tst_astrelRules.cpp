// The Astrel register table and the rules built on it, without a window.
#include "astrel/AstrelAlarmBlock.h"
#include "astrel/AstrelFaceRules.h"
#include "astrel/AstrelRegisterMap.h"

#include <gtest/gtest.h>

using namespace astrel;

TEST(AstrelRegisterMap, EveryRegisterTheViewUsesIsListedOnceWithItsDirection) {
    struct Want { int reg; Dir dir; Scaling scaling; };
    // Several entries pick one register out of a longer range, so the lookup has to work inside a
    // range and not only at its first register.
    const Want wants[] = {
        {1, Dir::Read, Scaling::Bits},        {2, Dir::Read, Scaling::None},       {3, Dir::ReadWrite, Scaling::None},
        {4, Dir::ReadWrite, Scaling::None},   {10, Dir::ReadWrite, Scaling::Bits}, {11, Dir::ReadWrite, Scaling::Bits},
        {12, Dir::Read, Scaling::Bits},       {13, Dir::ReadWrite, Scaling::Bits}, {14, Dir::ReadWrite, Scaling::Bits},
        {15, Dir::Write, Scaling::None},      {16, Dir::ReadWrite, Scaling::None}, {17, Dir::Write, Scaling::None},
        {21, Dir::Read, Scaling::Chars},      {27, Dir::Read, Scaling::Bytes},     {32, Dir::Read, Scaling::Bytes},
        {56, Dir::Read, Scaling::Bits},       {62, Dir::ReadWrite, Scaling::TagRow}, {120, Dir::ReadWrite, Scaling::TagRow},
        {121, Dir::ReadWrite, Scaling::None}, {127, Dir::ReadWrite, Scaling::AlarmScaled},
        {134, Dir::Write, Scaling::None},     {137, Dir::Write, Scaling::None},    {143, Dir::Read, Scaling::Bits},
        {177, Dir::Read, Scaling::Bits},      {180, Dir::Read, Scaling::Bits},     {2010, Dir::ReadWrite, Scaling::None},
    };
    for (const Want& w : wants) {
        const RegisterInfo* i = registerInfo(w.reg);
        ASSERT_NE(i, nullptr) << w.reg;
        EXPECT_EQ(i->dir, w.dir) << w.reg;
        EXPECT_EQ(i->scaling, w.scaling) << w.reg;
    }
    // Registers the station never looks at are not in the table; ranges never overlap.
    for (int r : {5, 9, 18, 24, 33, 57, 135, 139, 145, 176}) EXPECT_EQ(registerInfo(r), nullptr) << r;
    int last = 0;
    for (const RegisterInfo& i : registerMap()) {
        // Each range must start above the end of the one before it. That proves ascending order
        // and the absence of overlaps in one pass, since each range is also checked to run
        // forwards.
        EXPECT_GT(i.first, last);
        EXPECT_LE(i.first, i.last);
        last = i.last;
    }
}

// Loop n starts at 61 + 3 * (n - 1), so the output of loop 15 is 63 + 42 = 105. The monitor points
// follow directly at 106 and end at 120, which is also tag 59 counted from 0.
TEST(AstrelRegisterMap, TagRegistersOfLoopsAndPoints) {
    EXPECT_EQ(pvRegister(1), 61);
    EXPECT_EQ(spRegister(1), 62);
    EXPECT_EQ(outRegister(1), 63);
    EXPECT_EQ(outRegister(15), 105);
    EXPECT_EQ(pointRegister(1), 106);
    EXPECT_EQ(pointRegister(15), 120);
    EXPECT_EQ(tagRegister(59), 120);
}

TEST(AstrelRegisterMap, ProfileStatesAndTheRangesOtherRulesTest) {
    for (int16_t w : {0, 1, 2}) EXPECT_EQ(profileState(w), ProfileState::NotRunning);
    EXPECT_EQ(profileState(4), ProfileState::Held);
    for (int16_t w : {8, 32, 64, 128}) EXPECT_EQ(profileState(w), ProfileState::Running);
    EXPECT_EQ(profileState(16), ProfileState::AutoStart);
    EXPECT_EQ(profileState(256), ProfileState::GuaranteedSoak);
    // States are matched as whole values, not bit by bit: 5 contains the 4 of a held profile but
    // is still Other.
    for (int16_t w : {3, 5, 257, 300, -1}) EXPECT_EQ(profileState(w), ProfileState::Other);
    // Run mode is a range test from 4 to 256, so it accepts 5, which has no named state. The hold
    // and stop rules likewise differ from the state names, with hold offered at 3. Replacing these
    // tests by profileState would change the results for such words.
    EXPECT_FALSE(inRunMode(3));
    EXPECT_TRUE(inRunMode(4));
    EXPECT_TRUE(inRunMode(5));
    EXPECT_TRUE(inRunMode(256));
    EXPECT_FALSE(inRunMode(257));
    EXPECT_FALSE(holdOffered(4));
    EXPECT_FALSE(holdOffered(16));
    EXPECT_TRUE(holdOffered(3));
    EXPECT_FALSE(stopOffered(2));
    EXPECT_FALSE(stopOffered(16));
    EXPECT_TRUE(stopOffered(4));
    EXPECT_FALSE(onLine(2));  // bit 0 clear although the word is not zero
    EXPECT_TRUE(localRunBlocks(8));
    EXPECT_FALSE(localRunBlocks(1));
}

TEST(AstrelRegisterMap, TimeRemainingAndCompletion) {
    // Minutes are in the high byte and seconds in the low one. Hours have a word of their own,
    // padded to two digits but not cut at 99, as 123 shows.
    EXPECT_EQ(timeRemaining(1, 30 * 256 + 15), QStringLiteral("01:30:15"));
    EXPECT_EQ(timeRemaining(123, 5 * 256 + 9), QStringLiteral("123:05:09"));
    EXPECT_EQ(timeRemaining(0, 0x0A1E), QStringLiteral("00:10:30"));
    // In hexadecimal the bytes can be read off: 1A and 0C are year 26 and month 12, 1F is day 31,
    // 0E and 2D are 14:45. The text puts the month first. The next line checks that single digits
    // get a leading zero, the year included.
    EXPECT_EQ(completionText(0x1A0C, 0x1F00, 0x0E2D), QStringLiteral("Sched Est Complete = 12/31/26-14:45"));
    EXPECT_EQ(completionText(0x0903, 0x0700, 0x0E05), QStringLiteral("Sched Est Complete = 03/07/09-14:05"));
}

TEST(AstrelRegisterMap, RawWordsRoundHalvesToEvenAndNeverWrap) {
    EXPECT_EQ(rawWord(80.07, 100), int16_t(8007));
    // In floating point 0.29 * 100 comes out just below 29, so cutting off the fraction would
    // write 28.
    EXPECT_EQ(rawWord(0.29, 100), int16_t(29));
    EXPECT_EQ(rawWord(2.5, 1), int16_t(2));
    EXPECT_EQ(rawWord(3.5, 1), int16_t(4));
    EXPECT_EQ(rawWord(-32768, 1), int16_t(-32768));
    EXPECT_EQ(rawWord(32767, 1), int16_t(32767));
    // Values outside the signed 16-bit range give no word at all. The scaled result counts, not
    // the input: 40 * 1000 = 40000 is too large and -327.69 * 100 = -32769 too small.
    EXPECT_FALSE(rawWord(32768, 1));
    EXPECT_FALSE(rawWord(40, 1000));
    EXPECT_FALSE(rawWord(-327.69, 100));
}

TEST(AstrelAlarmBlock, TypesDecodeToTheLowestBit) {
    EXPECT_EQ(alarmTypeOf(0), 0);
    EXPECT_EQ(alarmTypeOf(1 << 13), 0);  // no bit among 0..12
    // Bits 1 and 10 are both set and the lower one wins. A word without a bit among 0 to 12 falls
    // back to type 0, the same result as for an empty word.
    EXPECT_EQ(alarmTypeOf(2 | 1024), 1);
    EXPECT_EQ(alarmTypeOf(4096), 12);
    EXPECT_EQ(QString::fromLatin1(alarmTypes()[6].text), QStringLiteral("% OUT BOTH"));
    EXPECT_EQ(lowSpCaption(10), QStringLiteral("Delta SP:"));
    EXPECT_EQ(hiSpCaption(12), QStringLiteral("Time(min):"));
    EXPECT_EQ(hiSpCaption(9), QStringLiteral("Hi Alm SP:"));
}

TEST(AstrelAlarmBlock, UnpackOutputsAndModes) {
    // registers 121..133
    QVector<int16_t> w = {2, 1, 8, 0b1010, 5, 6, 100, 50, 10, int16_t(0x8001), 4, 1, int16_t(0x8000)};
    // The alarm number is stored from 0, so 2 becomes alarm 3, and type word 8 is bit 3. Word
    // 0x8001 in register 130 defeats outputs 1 and 16, and register 132 continues with output 17.
    // Bit 15 of register 133 assigns output 32, ahead of the output 3 that register 131 names.
    AlarmReadView v = unpackAlarmBlock(w, 32);
    EXPECT_EQ(v.alarmNumber, 3);
    EXPECT_EQ(v.input, 1);
    EXPECT_EQ(v.type, 3);
    EXPECT_EQ(v.modes, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(v.outputAssign, 32);  // register 133 wins over 131
    EXPECT_TRUE(v.defeat[0]);
    EXPECT_TRUE(v.defeat[15]);
    EXPECT_TRUE(v.defeat[16]);
    EXPECT_FALSE(v.defeat[17]);
    // A position beyond the device's outputs shows "Not Used"; 16 outputs use only 130 and 131.
    v = unpackAlarmBlock(w, 16);
    EXPECT_EQ(v.outputAssign, 0);
    EXPECT_EQ(v.defeat.size(), 16u);
}

TEST(AstrelAlarmBlock, PackWritesOneAtTheEndAndRefusesWhatDoesNotFit) {
    AlarmControls c;
    c.input = 2;
    c.type = 4;
    c.modes = {true, true, true, false};
    c.onDelay = 5;
    c.inhibit = 7;
    c.hiSp = 50;
    c.lowSp = -1.5;
    c.deadband = 0.25;
    c.outputAssign = 16;
    c.defeat.assign(20, false);
    c.defeat[15] = c.defeat[16] = true;
    const auto w = packAlarmBlock(c, 100);
    ASSERT_TRUE(w);
    // This block begins with the input, not the alarm number. Type 4 becomes 1 << 4 = 16, the
    // first three modes give 1 + 2 + 4 = 7, and the setpoints are multiplied by 100. Defeat and
    // assignment alternate: both low words, then both high ones. Defeated output 16 is bit 15 of
    // the low word and output 17 bit 0 of the high one.
    const std::array<int16_t, 13> want = {2, 16, 7, 5, 7, 5000, -150, 25, int16_t(0x8000), int16_t(0x8000), 1, 0, 1};
    EXPECT_EQ(*w, want);
    // Output 17 moves the assignment from the low word to bit 0 of the high word, and the low word
    // has to be cleared.
    c.outputAssign = 17;
    EXPECT_EQ((*packAlarmBlock(c, 100))[9], 0);
    EXPECT_EQ((*packAlarmBlock(c, 100))[11], 1);
    c.hiSp = 400;  // 40000 does not fit
    EXPECT_FALSE(packAlarmBlock(c, 100));
}

TEST(AstrelFaceRules, EventWords) {
    // Takes event numbers counted from 1, as they are shown, and sets the matching positions in a
    // list counted from 0.
    auto ticks = [](int n, std::initializer_list<int> on) {
        std::vector<bool> t(static_cast<size_t>(n));
        for (int k : on) t[static_cast<size_t>(k - 1)] = true;
        return t;
    };
    // Events 1 and 3 are bits 0 and 2, so 1 + 4 = 5. Event 16 lands on the sign bit and gives
    // -32768, and event 17 starts the second word.
    EXPECT_EQ(eventWords(ticks(16, {1, 3})), (std::pair<int16_t, int16_t>{5, 0}));
    EXPECT_EQ(eventWords(ticks(16, {16})), (std::pair<int16_t, int16_t>{-32768, 0}));
    EXPECT_EQ(eventWords(ticks(16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})), (std::pair<int16_t, int16_t>{-1, 0}));
    EXPECT_EQ(eventWords(ticks(20, {17})), (std::pair<int16_t, int16_t>{0, 1}));
    EXPECT_TRUE(eventOn(17, 0, 1));
    EXPECT_FALSE(eventOn(1, 0, 1));
}

TEST(AstrelFaceRules, ActiveEventCycleStepsThroughAtMostEight) {
    ActiveEventCycle c;
    const QStringList abc = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QStringList seen;
    for (int i = 0; i < 5; ++i) seen << c.next(abc);
    EXPECT_EQ(seen.join(QLatin1Char(',')), QStringLiteral("A,B,C,A,B"));
    QStringList nine;
    for (int i = 1; i <= 9; ++i) nine << QString::number(i);
    ActiveEventCycle d;
    seen.clear();
    for (int i = 0; i < 10; ++i) seen << d.next(nine);
    // The ninth name is never reached: after eight the cycle begins again with the first.
    EXPECT_EQ(seen.join(QLatin1Char(',')), QStringLiteral("1,2,3,4,5,6,7,8,1,2"));
    ActiveEventCycle e;
    EXPECT_EQ(e.next({}), QString());
    const QStringList marker = {QStringLiteral("A"), QStringLiteral("NA"), QStringLiteral("C")};
    seen.clear();
    for (int i = 0; i < 3; ++i) seen << e.next(marker);
    // The entry "NA" ends the list, so C behind it is not shown and A repeats. The earlier call
    // with an empty list returned an empty text and did not move the starting point.
    EXPECT_EQ(seen.join(QLatin1Char(',')), QStringLiteral("A,A,A"));
}

// A guard that yields something refuses the action, and its content is the message to show; an
// empty result lets the action go ahead.
TEST(AstrelFaceRules, Guards) {
    EXPECT_TRUE(loopsGuard(0));
    EXPECT_FALSE(loopsGuard(2));
    EXPECT_EQ(runModeGuard(QStringLiteral("Oven"), 4)->text,
              QStringLiteral("Oven is in profile run mode!\r\nPC function can not be initiated in this mode."));
    EXPECT_FALSE(runModeGuard(QStringLiteral("Oven"), 3));
    // Loop 2 under profile control: locked while running, free in hold; a point is never locked.
    EXPECT_TRUE(spLockGuard(1, 0b10, 8));
    // The first argument counts loops from 0 and selects a bit of the second, so loop 2 is bit 1
    // of 0b10. State 4 is hold and releases the lock. Index 99 is no loop and stays free even with
    // all bits set.
    EXPECT_FALSE(spLockGuard(1, 0b10, 4));
    EXPECT_FALSE(spLockGuard(0, 0b10, 8));
    EXPECT_FALSE(spLockGuard(99, -1, 8));
    EXPECT_TRUE(eventsGuard(0));
}

// Inputs use only eight bits of a word, so input 9 already moves on to register 178. Outputs use
// all sixteen, so output 20 is bit 3 of register 180. The second number counts bits from 0.
TEST(AstrelFaceRules, IoLampBits) {
    EXPECT_EQ(inputLamp(8), (std::pair<int, int>{177, 7}));
    EXPECT_EQ(inputLamp(9), (std::pair<int, int>{178, 0}));
    EXPECT_EQ(outputLamp(16), (std::pair<int, int>{179, 15}));
    EXPECT_EQ(outputLamp(20), (std::pair<int, int>{180, 3}));
    // Toggling flips the chosen bit and keeps the others: 5 with bit 1 becomes 7, and with bit 2
    // becomes 1.
    EXPECT_EQ(toggledBit(5, 1), 7);
    EXPECT_EQ(toggledBit(5, 2), 1);
    EXPECT_EQ(toggledBit(int16_t(0x8000), 0), int16_t(0x8001));
}

TEST(AstrelFaceRules, ScheduleStatusPanel) {
    ScheduleWords w;
    w.state = 4;
    w.stage = 5;
    w.hours = 1;
    w.minSec = 30 * 256 + 15;
    w.w27 = 0x1A0C;
    w.w28 = 0x1F00;
    w.w29 = 0x0E2D;
    auto s = scheduleStatus(w, QStringLiteral("RAMP"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->title, QStringLiteral("Schedule Running Is: RAMP"));
    // The words of this panel differ slightly from those of the web page for the same held state,
    // which has no "Running" in front, so the two texts cannot be shared as they stand.
    EXPECT_EQ(s->stageLine, QStringLiteral("Running Stage #5 In Hold: Time Remaining: 01:30:15 (H:M:S)"));
    EXPECT_EQ(s->infoLine, QStringLiteral("Sched Est Complete = 12/31/26-14:45"));
    EXPECT_TRUE(s->run && s->hold && s->stepButtons && !s->stop);
    w.state = 0;
    s = scheduleStatus(w, QStringLiteral("RAMP"));
    EXPECT_EQ(s->stageLine, QStringLiteral("Device In Manual Mode."));
    EXPECT_TRUE(s->stop && !s->run && !s->stepButtons);
    w.state = 16;
    EXPECT_EQ(scheduleStatus(w, {})->stageLine, QStringLiteral("Stage #5: Auto Start Active"));
    w.state = 256;
    EXPECT_EQ(scheduleStatus(w, {})->stageLine, QStringLiteral("Stage #5: Guaranteed Soak Active"));
    // States without a text give an empty result instead of a panel with blank lines, so a caller
    // has to test it before use.
    for (int16_t other : {3, 5, 300}) {
        w.state = other;
        EXPECT_FALSE(scheduleStatus(w, {}));
    }
}

TEST(AstrelFaceRules, RecordFieldsLoseWhatWouldSplitARow) {
    // The comma is dropped without a replacement, while the line end and the control character
    // become one space per character, which leaves two spaces before the 2. Blanks at both ends
    // are then trimmed.
    EXPECT_EQ(recordField(QStringLiteral(" B,1\r\n2\x01x\r\n")), QStringLiteral("B1  2 x"));
    EXPECT_EQ(recordField(QStringLiteral("Lot 7")), QStringLiteral("Lot 7"));
}
