/*
 * Describes the controller's registers in one table and turns raw words into states, texts and
 * numbers. Register lookups go through the table; the decoders take words the caller has already
 * fetched and keep no state. Byte fields are split with hiByte and loByte, which work on the
 * unsigned word, so a set top bit cannot make a field negative. In the other direction, rawWord
 * scales a value and refuses it when it does not fit.
 */
#include "astrel/AstrelRegisterMap.h"

#include "thumbnails/SetpointWriteRule.h"

#include <cmath>

namespace astrel {

// Built on the first call and kept until the program ends, so references and pointers into it stay
// valid. The ranges must not overlap, because registerInfo takes the first match. The tag row
// spans 61..120: loop 1 has its PV at 58+3 = 61, loop 15 its output at 60+45 = 105, and points
// 1..15 follow at 106..120. The schedule blocks end at 2001+2800-1 = 4800, with block 0 as the
// header.
const std::vector<RegisterInfo>& registerMap() {
    static const std::vector<RegisterInfo> table = {
        {1, 1, Dir::Read, Scaling::Bits, "Remote status: bit 0 on line"},
        {2, 2, Dir::Read, Scaling::None, "Local run and digital-input status"},
        {3, 3, Dir::ReadWrite, Scaling::None, "Power-recovery mode: 1 terminate, 2 hold, 4 continue, 8 restart, 16 resume"},
        {4, 4, Dir::ReadWrite, Scaling::None, "Profile continue power-out time, seconds 0..32760"},
        {10, 10, Dir::ReadWrite, Scaling::Bits, "Manual mode, one bit per loop"},
        {11, 11, Dir::ReadWrite, Scaling::Bits, "Auto-tune, one bit per loop"},
        {12, 12, Dir::Read, Scaling::Bits, "On/off control, one bit per loop"},
        {13, 13, Dir::ReadWrite, Scaling::Bits, "System events 1..16"},
        {14, 14, Dir::ReadWrite, Scaling::Bits, "System events 17..32"},
        {15, 15, Dir::Write, Scaling::None, "Start stage 1..99, written before register 16 = 8"},
        {16, 16, Dir::ReadWrite, Scaling::None, "Profile state as read; schedule command as written (1 stop, 4 hold, 8 run)"},
        {17, 17, Dir::Write, Scaling::None, "Stage advance: 2 next, 1 previous"},
        {19, 23, Dir::Read, Scaling::Chars, "Name of the loaded schedule, 10 characters"},
        {27, 27, Dir::Read, Scaling::Bytes, "Estimated completion: year (high), month (low)"},
        {28, 28, Dir::Read, Scaling::Bytes, "Estimated completion: day (high)"},
        {29, 29, Dir::Read, Scaling::Bytes, "Estimated completion: hour (high), minute (low)"},
        {30, 30, Dir::Read, Scaling::None, "Stage number"},
        {31, 31, Dir::Read, Scaling::None, "Time remaining, hours"},
        {32, 32, Dir::Read, Scaling::Bytes, "Time remaining: minutes (high), seconds (low)"},
        {39, 39, Dir::Read, Scaling::Bits, "Schedule activity: bits 0 and 1"},
        {56, 56, Dir::Read, Scaling::Bits, "Loops under schedule control"},
        {61, 120, Dir::ReadWrite, Scaling::TagRow, "Tag values: loop k PV/SP/%Out at 58+3k/59+3k/60+3k, point m at 105+m"},
        {121, 121, Dir::ReadWrite, Scaling::None, "Alarm selector, counted from 0"},
        {122, 122, Dir::ReadWrite, Scaling::None, "Alarm input, position in the alarm input list"},
        {123, 123, Dir::ReadWrite, Scaling::Bits, "Alarm type, 2^t"},
        {124, 124, Dir::ReadWrite, Scaling::Bits, "Alarm mode bits 0..3"},
        {125, 125, Dir::ReadWrite, Scaling::None, "Alarm on delay, seconds"},
        {126, 126, Dir::ReadWrite, Scaling::None, "Alarm inhibit duration, seconds"},
        {127, 127, Dir::ReadWrite, Scaling::AlarmScaled, "Alarm high setpoint (ROC: time)"},
        {128, 128, Dir::ReadWrite, Scaling::AlarmScaled, "Alarm low setpoint (ROC: delta)"},
        {129, 129, Dir::ReadWrite, Scaling::AlarmScaled, "Alarm deadband"},
        {130, 130, Dir::ReadWrite, Scaling::Bits, "Alarm output defeat, outputs 1..16"},
        {131, 131, Dir::ReadWrite, Scaling::Bits, "Alarm output assign, outputs 1..16"},
        {132, 132, Dir::ReadWrite, Scaling::Bits, "Alarm output defeat, outputs 17..32"},
        {133, 133, Dir::ReadWrite, Scaling::Bits, "Alarm output assign, outputs 17..32"},
        {134, 134, Dir::Write, Scaling::None, "Alarm block constant, 1 in every block write"},
        {137, 137, Dir::Write, Scaling::None, "Alarm acknowledge: 1"},
        {138, 138, Dir::Read, Scaling::Bits, "Communication errors: loops bits 0..14, monitor card bit 15"},
        {140, 140, Dir::Read, Scaling::Bits, "Loop sensor break"},
        {141, 141, Dir::Read, Scaling::Bits, "Monitor point sensor break"},
        {142, 142, Dir::Read, Scaling::Bits, "Process alarms 1..16"},
        {143, 143, Dir::Read, Scaling::Bits, "Process alarms 17..30 (bits 0..13), maintenance alert (bit 14)"},
        {144, 144, Dir::Read, Scaling::Bits, "Digital-input alarms 1..16"},
        {177, 177, Dir::Read, Scaling::Bits, "Digital inputs 1..8"},
        {178, 178, Dir::Read, Scaling::Bits, "Digital inputs 9..16"},
        {179, 179, Dir::Read, Scaling::Bits, "Digital outputs 1..16"},
        {180, 180, Dir::Read, Scaling::Bits, "Digital outputs 17..32"},
        {2001, 2001 + 28 * 100 - 1, Dir::ReadWrite, Scaling::None, "Schedule blocks: 28 words per stage from 2001 + 28n"},
    };
    return table;
}

// Walks the table from the top. A register inside a range gives the range's entry, so 20 finds the
// one for 19..23; a number in a gap, such as 18, gives nullptr, which callers must check.
const RegisterInfo* registerInfo(int r) {
    for (const RegisterInfo& i : registerMap())
        if (r >= i.first && r <= i.last) return &i;
    return nullptr;
}

// Compares whole words, not bits: 12 is Other although it contains the bits of 4 and 8. inRunMode
// tests a range instead and accepts 12, so the two are not interchangeable.
ProfileState profileState(int16_t w) {
    switch (w) {
        case 0: case 1: case 2: return ProfileState::NotRunning;
        case 4: return ProfileState::Held;
        case 8: case 32: case 64: case 128: return ProfileState::Running;
        case 16: return ProfileState::AutoStart;
        case 256: return ProfileState::GuaranteedSoak;
        default: return ProfileState::Other;
    }
}

// These are the numbers profileState calls Held, Running and GuaranteedSoak. 16, its AutoStart,
// does not block, nor does a number outside the list.
bool localRunBlocks(int16_t w) {
    switch (w) {
        case 4: case 8: case 32: case 64: case 128: case 256: return true;
        default: return false;
    }
}

namespace {
// Pads to at least two digits and never cuts: 5 gives "05", 120 stays "120".
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

// Hours 5 with the word 7695 (30 x 256 + 15) give "05:30:15". Negative hours are printed as they
// stand, with their sign.
QString timeRemaining(int16_t hours31, int16_t minSec32) {
    const QString h = hours31 < 0 ? QString::number(hours31) : two(hours31);
    return h + QLatin1Char(':') + two(hiByte(minSec32)) + QLatin1Char(':') + two(loByte(minSec32));
}

// Month and year share w27, low and high byte, so the text picks them in a different order from
// the registers. The low byte of w28 is not used. A w29 of 3589 (14 x 256 + 5) ends the text with
// "14:05".
QString completionText(int16_t w27, int16_t w28, int16_t w29) {
    return QStringLiteral("Sched Est Complete = ") + two(loByte(w27)) + QLatin1Char('/') + two(hiByte(w28)) +
           QLatin1Char('/') + two(hiByte(w27)) + QLatin1Char('-') + two(hiByte(w29)) + QLatin1Char(':') +
           two(loByte(w29));
}

std::optional<int16_t> rawWord(double v, double multiplier) {
    const double n = SetpointWriteRule::nearest(v * multiplier);
    // The test comes before the cast, because converting a double outside the target range is
    // undefined in C++. It looks at the rounded number: 32767.4 x 1 becomes 32767 and fits, while
    // 4000 x 10 = 40000 gives nullopt. NaN needs isfinite, as both comparisons are false for it.
    if (!std::isfinite(n) || n < -32768 || n > 32767) return std::nullopt;
    return static_cast<int16_t>(n);
}

// With 1 decimal 72.5 is sent as 725. Counts outside 1..3 give 1 and leave the value unscaled.
double decimalsMultiplier(int decimals) {
    switch (decimals) {
        case 1: return 10;
        case 2: return 100;
        case 3: return 1000;
        default: return 1;
    }
}

}  // namespace astrel
