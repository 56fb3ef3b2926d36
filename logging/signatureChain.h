#pragma once
// Signature records: each one line of hex text holding the record enciphered by the station's
// line cipher, then the signing station's Ed25519 public key and its signature. What is signed
// binds the record to its data file's name and to the record before it, so an edited,
// reordered or copied record, or a deleted record that is not the last, no longer checks. The
// pass phrase of the cipher is shared and public; only the signature says who made a record,
// and a record counts only when its key is one this station trusts.
//
// line = hex( nonce | ciphertext | tag | public key (32) | signature (64) )
// signed = "BRK Kestova signature record" NUL | data file name (Latin-1) NUL |
//          previous record's signature (64 zero bytes before the first) | record (Latin-1)
#include "logging/logFormats.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Cipher;
namespace stationkey {
class Signer;
}

namespace sigchain {
QByteArray signedMessage(const QString& dataFileName, const QByteArray& previousSignature, const QString& record);
// The signature at the end of a record line; empty when the line is not one.
QByteArray signatureOf(const QString& hexLine);
std::optional<QString> seal(const Cipher& c, const stationkey::Signer& key, const QString& record,
                            const QString& dataFileName, const QByteArray& previousSignature);

enum class Fault { None, Damaged, Untrusted };
struct Opened {
    QString text;
    bool ok = false;
    Fault fault = Fault::Damaged;  // why a record that is not ok failed
};
// Opens every line in order against the chain and the trusted keys; a line that fails is
// reported and the chain goes on from its signature, so one damaged record does not hide the
// state of the others.
QList<Opened> openAll(const Cipher& c, const QList<QByteArray>& trustedKeys, const QStringList& hexLines,
                      const QString& dataFileName);

// The header record: "Date,Time,User Full Name,User Action,User Comment,Hash Value".
QString headerRecord();
}  // namespace sigchain
