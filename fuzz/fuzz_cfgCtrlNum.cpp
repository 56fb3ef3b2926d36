// Device set-up counts, as the configurator reads them.
#include "fuzz/ConfigFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cfgfuzz::feed("ctrlNum.cfg", data, size, [](HardwareConfig& h) { h.readCfgFile(QStringLiteral("ctrlNum"), h.mainGrid); });
    return 0;
}
