// Data files: the header and rows a data file's text holds.
#include "logging/logFormats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)logfmt::parseDataFile(text);
    return 0;
}
