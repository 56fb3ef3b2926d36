#pragma once
// Alarm switches and the software device alarms.
#include <QString>

#include <array>

struct SoftwareAlarm {
    bool enabled = false;
    int tagRow = 0;
    int alarmType = 0;
    double setpoint = 0;
    double deadBand = 0;
    QString message;
    int tagIndex = 0;
};

class alarmCls {
public:
    bool almLogActive = false;
    bool comErrorBeep = false;
    bool beepOnAlarm = false;
    bool beepUntilAckd = false;
    std::array<bool, 128> hardwareAlmDisable{};
    std::array<SoftwareAlarm, 200> userAlarms;

    void readUserAlarms();
};
