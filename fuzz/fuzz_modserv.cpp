// Serial settings of the driver settings file.
#include "platform/modbus/ModservIni.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SerialSettings s =
        modserv::parse(QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    (void)s.device();
    return 0;
}
