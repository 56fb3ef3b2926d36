// Screen options.
#include "comms/screenConfigCls.h"
#include "fuzz/FuzzStation.h"

// Puts the raw input in place as screens.cfg, then has a fresh screenConfig read it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.screenConfig);
    fuzz::putDefault("screens.cfg", fuzz::bytes(data, size));
    s.screenConfig->readScreenConfigFile();
    return 0;
}
