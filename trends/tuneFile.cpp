/*
 * Turns nine tuning numbers into enciphered lines and back through a cipher the caller supplies,
 * keeping no state; a failed read still returns the values before the bad line.
 */
#include "trends/tuneFile.h"

#include "trends/trendFile.h"
#include "platform/files/TextFile.h"

#include <cmath>
#include <limits>

namespace tunefile {
// A line: the hex of a 12-byte nonce, the number's text and a 16-byte tag.
qint64 maxBytes() { return textfile::capFor(kMaxLines, 2 * (12 + textfile::numberChars + 16)); }

ReadResult read(const QStringList& lines, const Cipher& decipher) {
    ReadResult r;
    if (lines.size() > kMaxLines) return r;
    for (int i = 0; i < kLines; ++i) {
        if (i >= lines.size()) return r;
        const QString text = decipher(lines[i]);
        const auto v = trendfile::wholeNumber(text);
        if (!v) return r;
        double value = *v;
        if (i == kLines - 1) {
            // Rounding comes before the range check, so 2147483647.4 passes as 2147483647.
            value = std::nearbyint(value);
            if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return r;
        }
        r.values[size_t(i)] = value;
        r.count = i + 1;
    }
    return r;
}

QStringList write(const std::array<double, kLines>& values, const Cipher& encipher) {
    QStringList out;
    for (double v : values) out << encipher(trendfile::numberText(v).trimmed());
    return out;
}
}  // namespace tunefile
