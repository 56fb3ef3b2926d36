#pragma once
// Signature records: each one line of hex text, sealed by the station's line cipher with the
// data file's name and the previous record's tag bound in as associated data. An edited,
// reordered or copied record, or a deleted record that is not the last, no longer opens.
#include "logging/logFormats.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Cipher;

namespace sigchain {
// name (Latin-1) + NUL + the previous record's 16-byte tag (16 zero bytes before the first).
QByteArray associatedData(const QString& dataFileName, const QByteArray& previousTag);
// The tag at the end of a sealed hex line; empty when the line is not one.
QByteArray tagOf(const QString& hexLine);
std::optional<QString> seal(const Cipher& c, const QString& record, const QString& dataFileName,
                            const QByteArray& previousTag);

struct Opened {
    QString text;
    bool ok = false;
};
// Opens every line in order against the chain; a line that fails is reported and the chain
// goes on from its tag, so one damaged record does not hide the state of the others.
QList<Opened> openAll(const Cipher& c, const QStringList& hexLines, const QString& dataFileName);

// The header record: "Date,Time,User Full Name,User Action,User Comment,Hash Value".
QString headerRecord();
}  // namespace sigchain
