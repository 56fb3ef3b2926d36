/*
 * Seals records into hex lines and opens them again, each tied to the signature before it. seal
 * enciphers the text and signs what signedMessage builds; openAll deciphers a line, rebuilds the
 * same message and checks the signature against it. A writer takes the previous signature from
 * signatureOf, while openAll carries it from line to line, so lines must come in file order.
 */
#include "logging/signatureChain.h"

#include "platform/crypto/Cipher.h"
#include "platform/crypto/StationKey.h"

#include <QRegularExpression>

namespace sigchain {
namespace {
constexpr int trailer = stationkey::publicKeyLength + stationkey::signatureLength;
constexpr int nonceLength = 12;

// The shortest line accepted is 12 + 16 + 32 + 64 = 124 bytes, or 248 hex digits, around an empty
// record; the slices cut from the end rely on it.
std::optional<QByteArray> binaryOf(const QString& hexLine) {
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    if (!hex.match(hexLine).hasMatch()) return std::nullopt;
    QByteArray bin = QByteArray::fromHex(hexLine.toLatin1());
    if (bin.size() < nonceLength + Cipher::tagLength + trailer) return std::nullopt;
    return bin;
}
}  // namespace

QByteArray signedMessage(const QString& dataFileName, const QByteArray& previousSignature, const QString& record) {
    QByteArray m("BRK Kestova signature record");
    m.append('\0');
    m.append(dataFileName.toLatin1());
    m.append('\0');
    // The signature slot keeps its full width even for the first record, so the record text starts
    // at a fixed distance after the name's NUL.
    m.append(previousSignature.size() == stationkey::signatureLength ? previousSignature
                                                                     : QByteArray(stationkey::signatureLength, '\0'));
    m.append(record.toLatin1());
    return m;
}

QByteArray signatureOf(const QString& hexLine) {
    const auto bin = binaryOf(hexLine);
    return bin ? bin->right(stationkey::signatureLength) : QByteArray();
}

std::optional<QString> seal(const Cipher& c, const stationkey::Signer& key, const QString& record,
                            const QString& dataFileName, const QByteArray& previousSignature) {
    const auto sealed = c.encrypt(record.toLatin1());
    const auto sig = key.sign(signedMessage(dataFileName, previousSignature, record));
    if (!sealed || !sig) return std::nullopt;
    return QString::fromLatin1((*sealed + key.publicKey() + *sig).toHex().toUpper());
}

QList<Opened> openAll(const Cipher& c, const QList<QByteArray>& trustedKeys, const QStringList& hexLines,
                      const QString& dataFileName) {
    QList<Opened> out;
    QByteArray previous;
    for (const QString& line : hexLines) {
        Opened o;
        const auto bin = binaryOf(line);
        QByteArray sig;
        if (bin) {
            sig = bin->right(stationkey::signatureLength);
            const QByteArray pub = bin->mid(bin->size() - trailer, stationkey::publicKeyLength);
            const auto plain = c.decrypt(bin->left(bin->size() - trailer));
            if (plain) {
                const QString text = QString::fromLatin1(*plain);
                // Signature first, trust second: Untrusted therefore means an intact record under
                // an unlisted key, and whatever fails earlier stays Damaged.
                if (stationkey::verify(pub, signedMessage(dataFileName, previous, text), sig)) {
                    if (trustedKeys.contains(pub)) {
                        o.text = text;
                        o.ok = true;
                        o.fault = Fault::None;
                    } else {
                        o.fault = Fault::Untrusted;
                    }
                }
            }
        }
        out.append(o);
        // Carried on even from a failed record. A malformed line leaves it empty, so a record
        // signed after a real predecessor then fails too.
        previous = sig;
    }
    return out;
}

QString headerRecord() { return QStringLiteral("Date,Time,User Full Name,User Action,User Comment,Hash Value"); }
}  // namespace sigchain
