#pragma once
// Texts of the data files and their names, and readers of data and signature files. Pure
// functions over text: no disk, no services, so they can be tested and fuzzed on their own.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace logfmt {
// "Date,Time,Operator Message,Batch Number,Lot Number," and each tag name followed by ",".
QString dataHeader(const QStringList& tagNames);
// date, time, message, batch, lot, then each value; every field followed by ",".
QString dataRow(const QString& date, const QString& time, const QString& message, const QString& batch,
                const QString& lot, const QStringList& values);
// A field never holds the separator or a line break: they would shift every later column.
QString cleanField(const QString& s);

// "3-7-2024_9H_5M_12S.csv" for 9:05:12 on 7 March 2024.
QString nameStamp(const QDateTime& t);
// "3-7-2024_9-5-12", the default name the device set-up offers.
QString dateTimeStamp(const QDateTime& t);
// A controller's device or schedule name made safe as part of a file name: separators, NUL
// and control characters become "_", so the file always lands in its folder.
QString safeNamePart(const QString& name);
// folder + prefix + stamp; when that file or its signature file exists already, "_2", "_3", ...
// goes before ".csv" so an earlier file is never replaced.
QString freshName(const QString& folder, const QString& prefix, const QDateTime& t,
                  const std::function<bool(const QString&)>& exists);
// The signature file beside a data file: the name cut at its last "." and ".sif" added.
QString signaturePath(const QString& dataPath);
// True when the data file's signature file would be the data file itself ("X.sif"): such a
// name is refused, or the logger and the signing would write records into the data.
bool signatureIsDataFile(const QString& dataPath);

// The text of a data file: header fields and rows, without the empty field after the last ",".
struct DataFile {
    QStringList header;
    QList<QStringList> rows;
};
DataFile parseDataFile(const QByteArray& text);

// One deciphered signature record: date, time, full name, action, comment, hash.
struct SignatureRecord {
    QString date, time, fullName, action, comment, hash;
};
std::optional<SignatureRecord> parseSignatureRecord(const QString& plain);
QString signatureRecordText(const SignatureRecord& r);
// Lines of a text, CR LF or LF; a final line end makes no extra line.
QStringList splitLines(const QByteArray& text);
}  // namespace logfmt
