#pragma once
// The alarm switches that the device tables and the communication settings carry
// (ctrlNum.cfg's last field, commAlmSettings.cfg): read and written here, acted on by the alarms.
#include <array>

struct AlarmSwitches {
    bool almLogActive = false;
    bool comErrorBeep = false;
    bool beepOnAlarm = false;
    bool beepUntilAckd = false;
    std::array<bool, 128> hardwareAlmDisable{};
};
