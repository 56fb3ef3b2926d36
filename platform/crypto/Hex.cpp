/*
 * Turns bytes into hexadecimal text and back; reading never fails, as each pair gives a byte
 * whatever it holds.
 */
#include "platform/crypto/Hex.h"

namespace hex {
QString fromBytes(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QByteArray toBytes(const QString& hexText) {
    QByteArray out;
    out.reserve(hexText.size() / 2 + 1);
    for (qsizetype i = 0; i < hexText.size(); i += 2) {
        int v = 0;
        for (qsizetype k = i; k < i + 2 && k < hexText.size(); ++k) {
            const char16_t c = hexText[k].unicode();
            const int d = c >= u'0' && c <= u'9' ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
            // Leaves only this pair: "4G" gives 4, "G4" gives 0, and the last digit of "12A"
            // stands alone as 10.
            if (d < 0) break;
            v = v * 16 + d;
        }
        out.append(static_cast<char>(v));
    }
    return out;
}
}  // namespace hex
