// System log options.
#include "comms/ctrlDataCls.h"
#include "fuzz/FuzzStation.h"
#include "logging/loggingCls.h"

// Makes both ctrlData and logging fresh, then has ctrlData read the raw input as its
// sysLogOptions.cfg.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.ctrlData);
    fuzz::fresh(s.logging);
    fuzz::putDefault("sysLogOptions.cfg", fuzz::bytes(data, size));
    s.ctrlData->readSysLogOptions();
    return 0;
}
