// Process alarm names, as the configurator reads them.
#include "fuzz/ConfigFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cfgfuzz::feed("procAlmNames.cfg", data, size, [](HardwareConfig& h) { h.readCfgFile(QStringLiteral("procAlmNames"), h.almGrid); });
    return 0;
}
