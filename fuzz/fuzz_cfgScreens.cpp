// Screen options, as the configurator reads them.
#include "fuzz/ConfigFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cfgfuzz::feed("screens.cfg", data, size, [](HardwareConfig& h) { h.readScreenFile(); });
    return 0;
}
