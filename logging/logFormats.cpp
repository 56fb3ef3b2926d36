/*
 * Builds and reads the comma-separated text of data files and signature records, and makes up the
 * file names. Writers pass their fields through cleanField, so the readers can split at plain
 * commas without any quoting. Name building goes from the cleaned prefix and the time stamp to a
 * check that neither the data file nor its signature file is there yet.
 */
#include "logging/logFormats.h"

#include "platform/files/TextFile.h"

namespace logfmt {
namespace {
const QLatin1Char comma(',');

QString stampNumbers(const QDateTime& t) {
    const QDate d = t.date();
    return QStringLiteral("%1-%2-%3_").arg(d.month()).arg(d.day()).arg(d.year(), 4, 10, QLatin1Char('0'));
}
}  // namespace

QString cleanField(const QString& s) {
    QString out = s;
    // One character is replaced by one space, so the length stays the same: "A,B" becomes "A B".
    for (QChar& c : out)
        if (c == comma || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return out;
}

QString dataHeader(const QStringList& tagNames) {
    QString h = QStringLiteral("Date,Time,Operator Message,Batch Number,Lot Number,");
    for (const QString& n : tagNames) h += cleanField(n) + comma;
    return h;
}

QString dataRow(const QString& date, const QString& time, const QString& message, const QString& batch,
                const QString& lot, const QStringList& values) {
    QString r;
    r.reserve(64 + values.size() * 8);
    for (const QString* f : {&date, &time, &message, &batch, &lot}) r += cleanField(*f) + comma;
    for (const QString& v : values) r += cleanField(v) + comma;
    return r;
}

QString nameStamp(const QDateTime& t) {
    const QTime c = t.time();
    return stampNumbers(t) + QStringLiteral("%1H_%2M_%3S.csv").arg(c.hour()).arg(c.minute()).arg(c.second());
}

QString dateTimeStamp(const QDateTime& t) {
    const QTime c = t.time();
    return stampNumbers(t) + QStringLiteral("%1-%2-%3").arg(c.hour()).arg(c.minute()).arg(c.second());
}

QString safeNamePart(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    return out;
}

// The caller's exists function does the disk check, and the name is not reserved by it. Create the
// file soon after, since creating replaces what is there.
QString freshName(const QString& folder, const QString& prefix, const QDateTime& t,
                  const std::function<bool(const QString&)>& exists) {
    const QString first = folder + safeNamePart(prefix) + nameStamp(t);
    QString candidate = first;
    // The signature file counts as well, because starting a log would replace it even when its
    // data file is gone. Numbers are put on the first name, not on the last try, so "x.csv" leads
    // to "x_2.csv" and then "x_3.csv".
    for (int n = 2; exists(candidate) || exists(signaturePath(candidate)); ++n)
        candidate = first.left(first.size() - 4) + QStringLiteral("_%1.csv").arg(n);
    return candidate;
}

QString signaturePath(const QString& dataPath) {
    qsizetype sep = -1;
    for (qsizetype i = dataPath.size() - 1; i >= 0; --i)
        if (dataPath[i] == QLatin1Char('/') || dataPath[i] == QLatin1Char('\\')) {
            sep = i;
            break;
        }
    const qsizetype dot = dataPath.lastIndexOf(QLatin1Char('.'));
    // The dot must lie behind the last separator, so "/a.b/log" (separator 4, dot 2) stays whole
    // and gives "/a.b/log.sif". A dot that opens the name is no suffix either: "/a/.x" gives
    // "/a/.x.sif".
    const QString stem = dot > sep + 1 ? dataPath.left(dot) : dataPath;
    return stem + QStringLiteral(".sif");
}

bool signatureIsDataFile(const QString& dataPath) { return signaturePath(dataPath) == dataPath; }

QStringList splitLines(const QByteArray& text) { return textfile::splitLines(text); }

DataFile parseDataFile(const QByteArray& text) {
    DataFile f;
    const QStringList lines = splitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringList fields = lines[i].split(comma);
        // A written row ends with a comma, so "a,b," splits into three fields with the last one
        // empty. One is removed at most, which keeps a truly empty last value: "a,," still gives
        // two fields. A blank line stays a row with one empty field.
        if (fields.size() > 1 && fields.last().isEmpty()) fields.removeLast();
        if (i == 0)
            f.header = fields;
        else
            f.rows.append(fields);
    }
    return f;
}

std::optional<SignatureRecord> parseSignatureRecord(const QString& plain) {
    const QStringList f = plain.split(comma);
    // A stray comma would make a seventh field and the record would be refused, which is why
    // signatureRecordText cleans its six fields first.
    if (f.size() != 6) return std::nullopt;
    return SignatureRecord{f[0], f[1], f[2], f[3], f[4], f[5]};
}

QString signatureRecordText(const SignatureRecord& r) {
    return QStringList{cleanField(r.date), cleanField(r.time), cleanField(r.fullName), cleanField(r.action),
                       cleanField(r.comment), cleanField(r.hash)}
        .join(comma);
}
}  // namespace logfmt
