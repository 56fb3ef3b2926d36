// Astrel schedule files: the header and up to 99 stages of 28 values.
#include "astrel/AstrelScheduleFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)astrel::parseSchedule(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
