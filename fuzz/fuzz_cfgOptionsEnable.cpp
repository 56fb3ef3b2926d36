// Option switches, as the configurator reads them.
#include "fuzz/ConfigFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cfgfuzz::feed("OptionsEnable.cfg", data, size, [](HardwareConfig& h) { h.readCfgFile(QStringLiteral("OptionsEnable"), h.eventGrid); });
    return 0;
}
