// Tuning files: nine enciphered numbers, deciphered by the station's line cipher.
#include "core/fileIoCls.h"
#include "fuzz/FuzzStation.h"
#include "logging/logFormats.h"
#include "trends/tuneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    const QStringList lines = logfmt::splitLines(fuzz::cipherFile(fuzz::bytes(data, size)));
    (void)tunefile::read(lines, [&](const QString& l) { return s.fileIo->decryptData(l); });
    return 0;
}
