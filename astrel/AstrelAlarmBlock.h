#pragma once
// The alarm-configuration window of an Astrel device (registers 121..134): its alarm types,
// what a block read shows and the 13 words a save writes.
// Read: 13 words from register 121. Write: 13 words from register 122, the last (134) always 1.
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace astrel {

struct AlarmType {
    const char* text;
    bool refusedOnPoint;  // deviation and %OUT types need a loop input
    bool hundredths;      // setpoints in hundredths of a percent
    bool rateOfChange;    // relabelled setpoint captions
};
constexpr int kAlarmTypes = 13;
const std::array<AlarmType, kAlarmTypes>& alarmTypes();
// The lowest type bit 0..12 set in register 123; 0 "NO ALARM" when none is.
int alarmTypeOf(int16_t typeWord);
inline int16_t alarmTypeWord(int t) { return static_cast<int16_t>(1 << t); }
QString lowSpCaption(int t);  // "Low Alm SP:" or "Delta SP:"
QString hiSpCaption(int t);   // "Hi Alm SP:" or "Time(min):"

// The four mode combos: first and second choice, register 124 bit i.
const std::array<std::array<const char*, 2>, 4>& alarmModeChoices();

// What a block read puts in the controls. Steps that cannot be shown (a position outside a
// list) are left to the caller, which keeps the control as it was.
struct AlarmReadView {
    int alarmNumber = 1;  // register 121 + 1
    int input = 0;        // position in the alarm input list
    int type = 0;
    std::array<bool, 4> modes{};
    int outputAssign = 0;      // 0 "Not Used", output k at k
    std::vector<bool> defeat;  // per output 1..n
};
// words: registers 121..133; outputs: number of digital outputs of the device.
AlarmReadView unpackAlarmBlock(const QVector<int16_t>& words, int outputs);

// What the controls hold at a save.
struct AlarmControls {
    int input = 0;
    int type = 0;
    std::array<bool, 4> modes{};
    double onDelay = 0, inhibit = 0;      // seconds
    double hiSp = 0, lowSp = 0, deadband = 0;  // as shown
    int outputAssign = 0;
    std::vector<bool> defeat;
};
// The 13 words for registers 122..134; nullopt when a value does not fit a signed 16-bit word.
// spMultiplier: 100 for the hundredths types, else the input tag row's WriteMultiplier.
std::optional<std::array<int16_t, 13>> packAlarmBlock(const AlarmControls& c, double spMultiplier);

}  // namespace astrel
