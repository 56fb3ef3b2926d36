// The notes kept beside each T-Series and Quillon SV schedule.
#include "profilers/ProfileNotes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QList<ProfileNote> notes;
    (void)profilenotes::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &notes);
    return 0;
}
