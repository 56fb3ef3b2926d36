#pragma once
// Hexadecimal text of bytes, as the enciphered and hashed files hold it.
#include <QByteArray>
#include <QString>

namespace hex {
// Upper-case digits, two per byte.
QString fromBytes(const QByteArray& bytes);
// Two digits per byte, read from the left up to the first non-digit of each pair.
QByteArray toBytes(const QString& hexText);
}  // namespace hex
