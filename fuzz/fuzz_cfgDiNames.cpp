// Digital input names, as the configurator reads them.
#include "fuzz/ConfigFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cfgfuzz::feed("diNames.cfg", data, size, [](HardwareConfig& h) { h.readCfgFile(QStringLiteral("diNames"), h.diGrid); });
    return 0;
}
