// Digital input names.
#include "comms/ctrlDataCls.h"
#include "fuzz/FuzzStation.h"

// readDiFile takes no argument: the input reaches it through diNames.cfg, which must be written
// first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.ctrlData);
    fuzz::putDefault("diNames.cfg", fuzz::bytes(data, size));
    s.ctrlData->readDiFile();
    return 0;
}
