// The tag file, as the configurator reads it.
#include "fuzz/ConfigFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cfgfuzz::feed("tags.tgn", data, size, [](HardwareConfig& h) { h.readTagFile(); });
    return 0;
}
