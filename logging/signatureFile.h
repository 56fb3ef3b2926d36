#pragma once
// The signature file of a data file as the viewer uses it: read and authenticated record by
// record, a signature appended into the same chain, and a record checked against the data
// file's present content.
#include "core/Failure.h"
#include "logging/logFormats.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Cipher;

namespace sigfile {
struct Record {
    QStringList fields;  // empty when the record does not open
    bool authentic = false;
    bool untrusted = false;  // signed, but by a key this station does not trust
};
struct Loaded {
    QStringList header;    // fields of the header record
    QList<Record> rows;    // the records after it, in file order
    bool headerAuthentic = false;
    bool headerUntrusted = false;
};
// Reads and opens every record of the data file's signature file against the keys this station
// trusts; a missing or unreadable file is a failure, and so is a data file that would be its own
// signature file.
std::optional<Failure> load(const Cipher& c, const QString& dataPath, Loaded& out);

// What a signature file can hold, so that a reader can refuse anything larger unread: the
// header, the stop record and signatures up to kMaxRecords lines in all, each line at most
// kLineChars (the hex of nonce, tag, key and signature around a record of a date, a time, a
// user's name, the action, a comment of at most kCommentChars and the hash). Signing refuses a
// line or a record that would go past these, so every file the station writes stays readable.
constexpr int kCommentChars = 255;
constexpr int kMaxRecords = 10000;
constexpr int kLineChars = 2 * (12 + 16 + 32 + 64) + 2 * (3 * 32 + 256 + kCommentChars + 64 + 5);
constexpr qint64 maxBytes() { return qint64(kMaxRecords) * (kLineChars + 2); }

// A comment goes into one field: no separator and no line break.
bool commentAcceptable(const QString& comment);

// Appends "date,time,name,File Signed,comment,hash" signed by this station into the chain.
// Refused (nothing written) when the comment is not acceptable or longer than kCommentChars,
// the file's hash cannot be computed, the station's key cannot be had, or the line would make
// the file larger than maxBytes().
std::optional<Failure> sign(const Cipher& c, const QString& dataPath, const QString& fullName, const QString& comment,
                            const QDateTime& now);

enum class Verdict { Confirmed, Altered, NotAuthentic };
struct Verification {
    Verdict verdict = Verdict::NotAuthentic;
    QString reason;  // for NotAuthentic: which record broke the chain
};
// Checks grid row `row` (1 = the first record after the header): the header and every record
// up to it must open in the chain before its hash is compared with the file's hash now.
Verification verify(const Loaded& s, int row, const QString& dataPath);

// Upper-case hex SHA-256 of a file, as the logger writes it; empty when it cannot be read.
QString fileHash(const QString& path);
}  // namespace sigfile
