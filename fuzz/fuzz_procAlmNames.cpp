// Process alarm names.
#include "comms/ctrlDataCls.h"
#include "fuzz/FuzzStation.h"

// The input travels by way of procAlmNames.cfg, so the file is replaced before readAlarmsFile is
// called.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.ctrlData);
    fuzz::putDefault("procAlmNames.cfg", fuzz::bytes(data, size));
    s.ctrlData->readAlarmsFile();
    return 0;
}
