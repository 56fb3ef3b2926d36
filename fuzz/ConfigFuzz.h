#pragma once
// The configurator's readers under fuzzing: its own code only (it shares none with the station).
// One configurator per input, in a temporary project folder, message boxes answered by their default.
#include "configurator/HardwareConfig.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace cfgfuzz {
// Writes the input as Defaults/<file> (or as the driver settings file for "Modserv.ini") and
// runs `read` on a fresh configurator whose project folder holds it.
void feed(const char* file, const uint8_t* data, size_t size, const std::function<void(HardwareConfig&)>& read);
}  // namespace cfgfuzz
