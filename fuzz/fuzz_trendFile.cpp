// Trend settings files and trend views: one value per line, read up to the size each allows.
#include "logging/logFormats.h"
#include "trends/trendFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = logfmt::splitLines(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    (void)trendfile::read(lines, trendfile::kSettingsMaxLines);
    (void)trendfile::read(lines, trendfile::kViewMaxLines);
    return 0;
}
