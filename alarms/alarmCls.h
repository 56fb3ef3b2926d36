#pragma once
// The station's alarm model: the four alarm options, the per-device switch that takes a device
// out of the hardware-alarm scan, the 200 software alarms with their active states, and the
// append to the day's alarm log.
#include <QDate>
#include <QString>
#include <QStringList>

#include "comms/AlarmSwitches.h"

#include <array>
#include <cstdint>

// One software alarm: a low or high limit with a deadband on one tag's live value.
struct SoftAlarm {
    int16_t almEnabled = 0;   // 1 = evaluated
    int16_t almArrayPos = 0;  // watched tagDatabase row
    int16_t almType = 0;      // SoftAlarmType
    double almSP = 0;
    double almDb = 0;
    QString almMess;
    int16_t almTagIndex = 0;  // position in the editor's tag list; the evaluation ignores it
};

namespace SoftAlarmType {
constexpr int16_t Low = 0;
constexpr int16_t High = 1;
}

constexpr int kSoftAlarms = 200;

// What parsing userAlarms.cfg gives: the entries it could read; complete is false when the
// file ended early or a line did not convert (the entries after the failing one stay off, the
// failing one keeps the fields converted before the bad one).
struct UserAlarmsParse {
    std::array<SoftAlarm, kSoftAlarms> alarms{};
    bool complete = false;
};

// Pure readers and writers, over text only (fuzzable).
UserAlarmsParse parseUserAlarms(const QStringList& lines);
QStringList formatUserAlarms(const std::array<SoftAlarm, kSoftAlarms>& alarms);

// "<M>-<D>-<YYYY> AlmLog.alf"
QString alfFileName(const QDate& day);

// The switches (almLogActive, beepOnAlarm, hardwareAlmDisable ...) come from the device tables.
class alarmCls : public AlarmSwitches {
public:
    std::array<SoftAlarm, kSoftAlarms> softAlarms{};
    // Active state of each software alarm: [alarm][0] as a low alarm, [alarm][1] as a high one.
    std::array<std::array<bool, 2>, kSoftAlarms> alarmState{};

    // Appends almString + "," + theAction to today's alarm log while alarm logging is on.
    // The "Alarm Logs" folder is never created here; any failure is one error-log line.
    void writeAlmLog(const QString& almString, const QString& theAction);

    // userAlarms.cfg under the project's Defaults folder; both report their own failures.
    void readUserAlarms();
    bool writeUserAlarms();  // false when the file could not be written (the old file stays whole)
};
