#pragma once
// USB relay card: alarm contact and auto-dialer contact.
#include <cstdint>

class AduCardCls {
public:
    ~AduCardCls();
    void openAduDev();
    void closeAduDev();
    void readAlmCardSettings();

    void* handle = nullptr;  // the open card, null when none is attached
    int16_t alarmRelay = 0;
    int16_t dialerRelay = 0;
    bool alarmRelayEnabled = false;
    bool dialerEnabled = false;
    int16_t dialerResetSeconds = 0;
};
