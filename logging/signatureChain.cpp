#include "logging/signatureChain.h"

#include "platform/Cipher.h"

#include <QRegularExpression>

namespace sigchain {
QByteArray associatedData(const QString& dataFileName, const QByteArray& previousTag) {
    QByteArray aad = dataFileName.toLatin1();
    aad.append('\0');
    aad.append(previousTag.size() == Cipher::tagLength ? previousTag : QByteArray(Cipher::tagLength, '\0'));
    return aad;
}

QByteArray tagOf(const QString& hexLine) {
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    if (!hex.match(hexLine).hasMatch()) return QByteArray();
    const QByteArray bin = QByteArray::fromHex(hexLine.toLatin1());
    if (bin.size() < 12 + Cipher::tagLength) return QByteArray();
    return bin.right(Cipher::tagLength);
}

std::optional<QString> seal(const Cipher& c, const QString& record, const QString& dataFileName,
                            const QByteArray& previousTag) {
    const auto sealed = c.encrypt(record.toLatin1(), associatedData(dataFileName, previousTag));
    if (!sealed) return std::nullopt;
    return QString::fromLatin1(sealed->toHex().toUpper());
}

QList<Opened> openAll(const Cipher& c, const QStringList& hexLines, const QString& dataFileName) {
    QList<Opened> out;
    QByteArray previous;
    for (const QString& line : hexLines) {
        Opened o;
        const QByteArray tag = tagOf(line);
        if (!tag.isEmpty()) {
            if (const auto plain = c.decrypt(QByteArray::fromHex(line.toLatin1()), associatedData(dataFileName, previous))) {
                o.text = QString::fromLatin1(*plain);
                o.ok = true;
            }
        }
        out.append(o);
        previous = tag;
    }
    return out;
}

QString headerRecord() { return QStringLiteral("Date,Time,User Full Name,User Action,User Comment,Hash Value"); }
}  // namespace sigchain
