#pragma once
// Data-logging state: slots 0..127 are the device logs, 128 the system log.
#include <QString>

#include <array>
#include <cstdint>

constexpr int kSystemLogSlot = 128;

class loggingCls {
public:
    std::array<bool, 129> deviceLogActive{};
    int16_t logOnStartup = 0;
    std::array<int16_t, 129> devCurLogInterval{};
    int16_t autoLog = 0;
    std::array<QString, 129> deviceLogPath;
    std::array<int16_t, 128> logOnProf{};
    std::array<int16_t, 128> logOnDigital{};
    std::array<int16_t, 129> deviceLogIntervalSaved{};
    std::array<int16_t, 128> almLogInterval{};
    int16_t logSetupDevNum = 0;  // the device the device-log set-up dialog works on

    bool anyLogActive() const;
    // Start-up logging is pointless when no tag is in the system log.
    void initLogArray();
    void inititatelogOnStartup();
    // Midnight roll-over of the system log (GUI refresh tick).
    void checkLogging();
    // Automatic start/stop and interval rows (logging timer tick).
    void multiLogTick();
};
