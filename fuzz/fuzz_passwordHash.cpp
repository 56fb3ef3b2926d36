// The stored password hash text of a user record, checked at log-on.
#include "security/PasswordHash.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString stored = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Large iteration counts are valid and only cost time: the parsing is what is fuzzed here.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() > 1 && parts[1].toInt() > 1000) return 0;
    (void)pwhash::verify(QStringLiteral("Kestova1"), stored);
    return 0;
}
