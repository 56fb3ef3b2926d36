#pragma once
// The holding registers of the Astrel family (types 0 "Astrel-Vx" and 19 "Quillon SM"): one
// table of every register the station reads or writes, and the decoding rules built on them.
// Registers are counted from 1; the polled word of register r is rawRegisterImage index r - 1.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace astrel {

enum class Dir { Read, Write, ReadWrite };
enum class Scaling {
    None,        // the word as it stands (numbers, codes, seconds)
    Bits,        // one bit per loop, point, event, input, output or alarm
    Bytes,       // two byte fields (high and low byte, each 0..255)
    Chars,       // two characters, low byte first
    TagRow,      // raw x the tag row's ScaleFactor; written x WriteMultiplier (x 10^decimals by the SP entry)
    AlarmScaled  // hundredths for the %OUT alarm types, otherwise as the input tag row
};

struct RegisterInfo {
    int first, last;  // an inclusive range; first == last for one register
    Dir dir;
    Scaling scaling;
    const char* meaning;
};

// Every register the station reads or writes, in register order.
const std::vector<RegisterInfo>& registerMap();
// The entry that holds register r, or nullptr.
const RegisterInfo* registerInfo(int r);

namespace reg {
constexpr int RemoteStatus = 1, LocalRun = 2, PowerRecovery = 3, PowerOutTime = 4;
constexpr int ManualBits = 10, AutoTuneBits = 11, OnOffBits = 12, EventsLow = 13, EventsHigh = 14;
constexpr int StartStage = 15, ProfileState = 16, StageAdvance = 17;
constexpr int SchedNameFirst = 19, SchedNameLast = 23;
constexpr int CompleteYearMonth = 27, CompleteDay = 28, CompleteHourMinute = 29;
constexpr int StageNumber = 30, HoursLeft = 31, MinutesSecondsLeft = 32;
constexpr int ProfileActivity = 39, LoopsInProfile = 56;
constexpr int FirstTag = 61, LastTag = 120;
constexpr int AlarmSelector = 121, AlarmFirst = 122, AlarmLast = 133, AlarmConstant = 134;
constexpr int AlarmAck = 137, CommErrors = 138, LoopSensorBreak = 140, PointSensorBreak = 141;
constexpr int ProcessAlarmsLow = 142, ProcessAlarmsHigh = 143, InputAlarms = 144;
constexpr int InputsLow = 177, InputsHigh = 178, OutputsLow = 179, OutputsHigh = 180;
constexpr int ScheduleBlocks = 2001, StagesWord = 2010;
}  // namespace reg

// Schedule commands (register 16), stage advance (register 17), power recovery (register 3).
namespace cmd {
constexpr int16_t Stop = 1, Hold = 4, Run = 8;
constexpr int16_t NextStage = 2, PreviousStage = 1;
constexpr int16_t Terminate = 1, HoldOnPower = 2, Continue = 4, Restart = 8, Resume = 16;
}  // namespace cmd

// Registers of loop k (1..15) and monitor point m (1..15); row offset o (0..59) is register 61 + o.
constexpr int pvRegister(int k) { return 58 + 3 * k; }
constexpr int spRegister(int k) { return 59 + 3 * k; }
constexpr int outRegister(int k) { return 60 + 3 * k; }
constexpr int pointRegister(int m) { return 105 + m; }
constexpr int tagRegister(int offset) { return reg::FirstTag + offset; }

// AstrelProfileState, register 16 as read.
enum class ProfileState { NotRunning, Held, Running, AutoStart, GuaranteedSoak, Other };
ProfileState profileState(int16_t word);
// The ranges other rules test.
inline bool inRunMode(int16_t w) { return w >= 4 && w <= 256; }
inline bool holdOffered(int16_t w) { return w > 2 && w != 4 && w != 16; }
inline bool stopOffered(int16_t w) { return w >= 3 && w != 16; }
// Run does nothing while register 2 holds one of these.
bool localRunBlocks(int16_t word2);
// Register 1 bit 0: on line for transfers and run commands.
inline bool onLine(int16_t word1) { return (word1 & 1) != 0; }

// A word's high and low byte, 0..255.
inline int hiByte(int16_t w) { return (static_cast<uint16_t>(w) >> 8) & 0xFF; }
inline int loByte(int16_t w) { return static_cast<uint16_t>(w) & 0xFF; }

// "hh:mm:ss" of the time remaining from registers 31 and 32 (hours may run to more digits).
QString timeRemaining(int16_t hours31, int16_t minSec32);
// "Sched Est Complete = MM/DD/YY-hh:mm" from registers 27, 28 and 29.
QString completionText(int16_t w27, int16_t w28, int16_t w29);

// The raw word of a scaled value: v x multiplier to the nearest integer (a half to the even
// neighbour); nullopt when it does not fit a signed 16-bit word, so it is never wrapped.
std::optional<int16_t> rawWord(double v, double multiplier);
// 10 to the power of the decimals (0..3).
double decimalsMultiplier(int decimals);

}  // namespace astrel
