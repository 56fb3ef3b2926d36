// A device's notebook file. A notebook read from a file must come back the same through a
// write and a read: what the station saves it must load again.
#include "thumbnails/NotesFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto book = notesfile::read(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (book && notesfile::read(notesfile::write(*book)) != book) std::abort();
    return 0;
}
