#pragma once
// The logging settings that the logging options files carry (sysLogOptions.cfg,
// devLogOptions.cfg), read with the rest of the configuration, and the slots' running state
// that the alarm scan follows. The logging service extends it.
#include <QString>

#include <array>
#include <cstdint>

constexpr int kSystemLogSlot = 128;

struct LogSettings {
    static constexpr int kSlots = 129;  // 0..127 the device logs, 128 the system log

    std::array<bool, kSlots> deviceLogActive{};
    std::array<int16_t, kSlots> devCurLogInterval{};
    std::array<QString, kSlots> deviceLogPath;  // "" or "Log Files": the default log folder
    int16_t autoLog = 0;
    int16_t logOnStartup = 0;
    std::array<int16_t, 128> logOnProf{};
    std::array<int16_t, 128> logOnDigital{};
    std::array<int16_t, 128> almLogInterval{};
    std::array<int16_t, kSlots> deviceLogIntervalSaved{};
};
