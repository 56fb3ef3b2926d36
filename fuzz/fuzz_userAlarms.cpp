// Software device alarms.
#include "alarms/alarmCls.h"
#include "fuzz/FuzzStation.h"

// Puts the raw input in place as userAlarms.cfg, then has a fresh alarm object read it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.alarm);
    fuzz::putDefault("userAlarms.cfg", fuzz::bytes(data, size));
    s.alarm->readUserAlarms();
    return 0;
}
