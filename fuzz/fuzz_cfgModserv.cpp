// The driver settings file, as the configurator reads it.
#include "fuzz/ConfigFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cfgfuzz::feed("Modserv.ini", data, size, [](HardwareConfig& h) { h.readModservIni(); });
    return 0;
}
