// T-Series and Quillon SV schedule files, read as each family's editor reads them.
#include "profilers/ScheduleFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (ProfilerFamily f : {ProfilerFamily::TSeries, ProfilerFamily::QuillonSV}) (void)schedulefile::read(bytes, StageProfile(f));
    return 0;
}
