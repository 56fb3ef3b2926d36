/*
 * Reads, extends and checks the signature file that belongs to a data file. load opens the lines
 * through the signature chain into a Loaded, which verify then judges without reading the
 * signature file again; only the data file is hashed afresh at that point. sign works on the file
 * itself and appends one line, so a Loaded taken earlier does not show the new signature until
 * load runs again. The chain is given the data file's name without its folder: moving both files
 * together keeps the records valid, renaming them does not.
 */
#include "logging/signatureFile.h"

#include "core/Clock.h"
#include "logging/logFileIo.h"
#include "logging/signatureChain.h"
#include "platform/crypto/Cipher.h"
#include "platform/crypto/StationKey.h"
#include "platform/files/RegularFile.h"

#include <QFile>
#include <QFileInfo>

namespace sigfile {
namespace {
const Failure notFound{53, QStringLiteral("File not found")};
const Failure badName{52, QStringLiteral("Bad file name or number")};
const Failure invalidCall{5, QStringLiteral("Invalid procedure call or argument")};
const Failure tooLarge{7, QStringLiteral("Out of memory")};
}

QString fileHash(const QString& path) {
    const auto digest = Cipher::sha256File(path);
    return digest ? QString::fromLatin1(digest->toHex().toUpper()) : QString();
}

std::optional<Failure> load(const Cipher& c, const QString& dataPath, Loaded& out) {
    out = Loaded{};
    if (logfmt::signatureIsDataFile(dataPath)) return badName;
    const QString sif = logfmt::signaturePath(dataPath);
    QFile f(sif);
    // A FIFO or device in its place is refused unopened; a file past what signing can write is
    // no signature file and is not read.
    if (!regularfile::open(f, sif)) return f.exists() || QFileInfo(sif).isSymLink() ? logio::fromErrno(EACCES) : notFound;
    if (f.size() > maxBytes()) return tooLarge;
    // One byte past the limit is asked for, so a file that grew after the size check is refused as
    // too large instead of being cut short.
    const QByteArray text = f.read(maxBytes() + 1);
    if (f.error() != QFileDevice::NoError) return Failure{57, QStringLiteral("Device I/O error")};
    if (text.size() > maxBytes()) return tooLarge;
    // Without a cipher key the load still succeeds but yields no rows, and verify then answers "No
    // such signature." for any row.
    const QList<sigchain::Opened> opened =
        c.hasKey() ? sigchain::openAll(c, stationkey::trustedKeys(), logfmt::splitLines(text), QFileInfo(dataPath).fileName())
                   : QList<sigchain::Opened>();
    for (int i = 0; i < opened.size(); ++i) {
        const sigchain::Opened& o = opened[i];
        if (i == 0) {
            out.headerAuthentic = o.ok;
            out.headerUntrusted = o.fault == sigchain::Fault::Untrusted;
            if (o.ok) out.header = o.text.split(QLatin1Char(','));
            continue;
        }
        Record r;
        r.authentic = o.ok;
        r.untrusted = o.fault == sigchain::Fault::Untrusted;
        if (o.ok) r.fields = o.text.split(QLatin1Char(','));
        // Failed records are added too, with empty fields, so row numbers keep matching the order
        // in the file.
        out.rows.append(r);
    }
    return std::nullopt;
}

// A comma would split the signed record into seven fields, and verify, which wants exactly six,
// would find no hash in it.
bool commentAcceptable(const QString& comment) {
    return !comment.trimmed().isEmpty() && !comment.contains(QLatin1Char(',')) && !comment.contains(QLatin1Char('\r')) &&
           !comment.contains(QLatin1Char('\n'));
}

std::optional<Failure> sign(const Cipher& c, const QString& dataPath, const QString& fullName, const QString& comment,
                            const QDateTime& now) {
    if (!commentAcceptable(comment) || comment.size() > kCommentChars) return invalidCall;
    if (logfmt::signatureIsDataFile(dataPath)) return badName;
    const QString sif = logfmt::signaturePath(dataPath);
    if (!QFileInfo::exists(sif)) return notFound;
    if (!regularfile::isRegular(sif)) return logio::fromErrno(EACCES);
    const QString hash = fileHash(dataPath);
    if (hash.isEmpty()) return notFound;
    const QString record = logfmt::signatureRecordText({clockx::dateText(now.date()), clockx::timeText(now.time()),
                                                        logfmt::cleanField(fullName), QStringLiteral("File Signed"), comment, hash});
    // The new record is chained to the signature ending the last line; when that line is not a
    // record, nothing is signed or written.
    const QByteArray previous = sigchain::signatureOf(logio::lastLine(sif));
    if (previous.isEmpty()) return invalidCall;
    const auto key = stationkey::Signer::load();
    if (!key) return Failure{75, QStringLiteral("Path/File access error")};
    const auto sealed = sigchain::seal(c, *key, record, QFileInfo(dataPath).fileName(), previous);
    if (!sealed) return invalidCall;
    // kLineChars comes to 2 * 124 + 2 * 676 = 1600. With the CR LF counted as 2 more, 10000 lines
    // give a limit of 16,020,000 bytes.
    if (sealed->size() > kLineChars) return invalidCall;
    if (QFileInfo(sif).size() + sealed->size() + 2 > maxBytes()) return tooLarge;
    return logio::append(sif, sealed->toLatin1() + QByteArray("\r\n"));
}

Verification verify(const Loaded& s, int row, const QString& dataPath) {
    Verification v;
    if (row < 1 || row > s.rows.size()) {
        v.reason = QStringLiteral("No such signature.");
        return v;
    }
    if (!s.headerAuthentic) {
        v.reason = s.headerUntrusted ? QStringLiteral("The header record of the signature file is not authentic: it was signed "
                                                      "by a station this station does not trust.")
                                     : QStringLiteral("The header record of the signature file is not authentic.");
        return v;
    }
    // Row 3 needs records 1, 2 and 3 to be authentic; the reason names the first that is not, even
    // if row 3 itself opened.
    for (int k = 1; k <= row; ++k) {
        const Record& r = s.rows[k - 1];
        if (r.authentic) continue;
        v.reason = r.untrusted ? QStringLiteral("Signature record %1 is not authentic: it was signed by a station this "
                                                "station does not trust.")
                                     .arg(k)
                               : QStringLiteral("Signature record %1 is not authentic: it was damaged, edited, moved, "
                                                "removed from before it or copied from another file.")
                                     .arg(k);
        return v;
    }
    const QStringList& fields = s.rows[row - 1].fields;
    if (fields.size() != 6) {
        v.reason = QStringLiteral("Signature record %1 holds no hash.").arg(row);
        return v;
    }
    // A data file that cannot be read hashes to an empty string and so counts as Altered; the
    // emptiness test keeps it from matching a record whose last field is empty.
    v.verdict = fields[5] == fileHash(dataPath) && !fields[5].isEmpty() ? Verdict::Confirmed : Verdict::Altered;
    return v;
}
}  // namespace sigfile
