#pragma once
// A loop's setpoint may not be edited while the device's schedule runs. Reads the words of the
// last poll; nothing is asked of the device.
#include <QString>

#include <cstdint>

class QWidget;

class ProfileSpInterlock {
public:
    // The message that refuses the edit, or an empty text when the edit may go ahead.
    // Raises KestovaError 9 for a device outside the tables.
    static QString refusal(int16_t device, int16_t loopIndex);
    // True when the edit may go ahead; otherwise the refusal is shown over `owner`. A device
    // whose words cannot be read is refused without a message.
    static bool allowed(int16_t device, int16_t loopIndex, QWidget* owner);
};
