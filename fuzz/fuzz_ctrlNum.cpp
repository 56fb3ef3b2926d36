// Device set-up counts and hardware-alarm switches.
#include "alarms/alarmCls.h"
#include "comms/ctrlDataCls.h"
#include "fuzz/FuzzStation.h"

// Both ctrlData and alarm are renewed before the read, so counts and switches from one input do
// not carry into the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.ctrlData);
    fuzz::fresh(s.alarm);
    fuzz::putDefault("ctrlNum.cfg", fuzz::bytes(data, size));
    s.ctrlData->readCtrlNumFile();
    return 0;
}
