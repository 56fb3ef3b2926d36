// Option names, as the configurator reads them.
#include "fuzz/ConfigFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cfgfuzz::feed("Options.cfg", data, size, [](HardwareConfig& h) { h.readCfgFile(QStringLiteral("Options"), h.eventGrid); });
    return 0;
}
