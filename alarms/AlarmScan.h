#pragma once
// The alarm scan: every tick it runs the hardware-alarm detector of each polled device, then
// the 200 software alarms, and announces new alarms (beeper, beep latch, relay contacts).
// It reads only the polled tables in memory; tests call tick() directly.
#include "alarms/HardwareAlarmMap.h"
#include "comms/commsCls.h"

#include <array>
#include <cstdint>

class AlarmRows;

class AlarmScan {
public:
    explicit AlarmScan(AlarmRows& rows);

    // One scan cycle. The whole pass works in memory and does not yield, so a tick can never
    // start while another runs.
    void tick();
    // The detector of one device's family (device index 0 to 127).
    void runDetector(int device);
    void updateSoftAlarms();

    // After each new alarm: the single beep, the beep latch, the relay contacts.
    void chkAudibleStat();
    void energizeAlarmContact();
    // The operator's Silence: latch off, main alarm contact off.
    void silence();

    bool beepLatch = false;

private:
    void walk(int device, const AlarmFamily& f);
    QString bitText(int device, const WatchedBit& w) const;

    AlarmRows& m_rows;
    std::array<std::array<uint16_t, kRawWords>, kDevices> m_bitState{};
    std::array<bool, 200> m_softFailing{};  // an entry's failure is logged once until it reads again
};
