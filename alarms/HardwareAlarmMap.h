#pragma once
// The controller alarms each family reports: which bits of which rawRegisterImage words the
// scan watches, their alarm sense, the text of the alarm, and when the device counts as in
// alarm for its log interval. The detector walks these tables; no family has code of its own.
#include <QString>

#include <cstdint>
#include <vector>

// How the text of a watched bit is built.
enum class AlarmText : uint8_t {
    TagRow,     // tag name of the device's row `arg`, then `text`
    AlarmName,  // process alarm name `arg`
    InputName,  // digital input name `arg`
    DeviceName, // device name, then `text`
    Fixed,      // `text` alone
};

struct WatchedBit {
    int16_t word;
    int8_t bit;
    bool activeLow;
    AlarmText rule;
    int16_t arg;
    const char* text;
    bool announce = true;                  // restores the window, beeps and drives the relays
    const char* outOfAlarmText = nullptr;  // the "Out Of Alarm" text when it differs from the row's
};

struct AlarmFamily {
    const char* detector;          // name in error-log keys
    std::vector<WatchedBit> bits;  // in the order the detector evaluates them
    // In alarm for the log interval: any of these words read as a signed number is 1 or more;
    // empty: any remembered state of the family's bits is set.
    std::vector<int16_t> inAlarmWords;
};

// The family of a controller type; null for "Not Used" and unknown types.
const AlarmFamily* alarmFamilyOf(int controllerType);
// Types whose alarm bit is active while clear (J72/J35 limit controllers).
bool alarmActiveLow(int controllerType);
