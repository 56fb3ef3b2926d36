/*
 * Handles paths as text, tests what is on disk, and seals or opens lines with the station's
 * cipher. The path functions build on each other: lastSep finds the folder's end, GfullPathNoExt
 * puts the folder back before GetTheBase's result, and GetFileNameExt starts from GetFileName.
 * Failures that are logged go through logFailure, and the caller gets an empty string or false.
 * The dialogs and the cipher are shared objects in Services, so they are set up again at each use.
 */
#include "core/fileIoCls.h"

#include "core/Services.h"
#include "core/errorCls.h"
#include "platform/files/FileCase.h"
#include "platform/crypto/Hex.h"
#include "platform/widgets/MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/files/Settings.h"

namespace {
bool isSep(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

// Gives -1 when there is no separator, so that adding 1 makes the name start at 0 and the folder
// part empty.
qsizetype lastSep(const QString& s) {
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (isSep(s[i])) return i;
    return -1;
}

constexpr qsizetype maxPathText = 32767;

// Does nothing until the error service exists, so the path functions can be called before it.
void logFailure(const QString& key, qint32 number, const QString& description) {
    if (Services::exists() && svc().error) svc().error->writeErrorLog(key, number, description);
}
}  // namespace

QString fileIoCls::projectPath(const QString& subPath) const {
    QString sub = subPath;
    sub.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "\errorLog.csv" and "errorLog.csv" both end up as "/errorLog.csv".
    if (!sub.startsWith(QLatin1Char('/'))) sub.prepend(QLatin1Char('/'));
    return filecase::under(defaultFilePath, sub);
}

QString fileIoCls::matchCase(const QString& path) const {
    // The separator belongs to the root: with "/data/plant" as project folder,
    // "/data/plant2/a.cfg" must not pass as a path below it.
    const QString root = defaultFilePath + QLatin1Char('/');
    if (defaultFilePath.isEmpty() || !path.startsWith(root)) return path;
    return filecase::under(defaultFilePath, path.mid(root.size()));
}

QString fileIoCls::openFile(const QString& tFilter, const QString& tTitle, const QString& tFileName,
                            const QString& intDir) {
    // The whole station shares this dialog object, so what an earlier use left in these fields has
    // to be overwritten.
    CommonDialog& d = svc().sharedFileDialog;
    d.cancelError = true;
    d.fileMustExist = true;
    d.overwritePrompt = false;
    d.hideReadOnly = true;
    d.filter = tFilter;
    d.dialogTitle = tTitle;
    d.fileName = tFileName;
    d.initDir = intDir;
    return d.showOpen() ? d.fileName : QString();
}

QString fileIoCls::saveFile(const QString& tFilter, const QString& tTitle, const QString& tFileName,
                            const QString& initDir) {
    CommonDialog& d = svc().sharedFileDialog;
    // The callers save schedules: a name typed without extension gets the filter's ".txt".
    return d.askSaveAs(nullptr, tTitle, tFilter, QStringLiteral("txt"), initDir, tFileName) ? d.fileName : QString();
}

bool fileIoCls::DirExists(const QString& DirName) const {
    if (DirName.isEmpty()) return false;
    return QFileInfo(DirName).isDir();
}

bool fileIoCls::FileExist(const QString& sFileName) const {
    // A blank name is logged as a failure, while a path that ends in a separator only gives false
    // further down.
    if (sFileName.trimmed().isEmpty()) {
        logFailure(QStringLiteral("fileIoCls - clsFileIO.FileExist"), failure::BadFileName, QStringLiteral("Bad file name or number"));
        return false;
    }
    const qsizetype sep = lastSep(sFileName);
    const QString dir = sep < 0 ? QStringLiteral(".") : (sep == 0 ? QStringLiteral("/") : sFileName.left(sep));
    // The name serves as a QDir name filter, so wildcards work and letter case does not matter:
    // "*.TXT" is true when the folder holds "a.txt".
    const QString pattern = sFileName.mid(sep + 1);
    if (pattern.isEmpty()) return false;
    // Plain files only: hidden files (leading dot) and folders do not count.
    const QDir d(dir, pattern, QDir::NoSort, QDir::Files | QDir::NoDotAndDotDot);
    if (!d.exists()) return false;
    return !d.entryList().isEmpty();
}

QString fileIoCls::GetTheBase(const QString& flname) const {
    if (flname.size() > maxPathText) {
        logFailure(QStringLiteral("fileIoCls - clsFileIO.GetTheBase"), failure::InvalidCall, QStringLiteral("Invalid procedure call or argument"));
        return QString();
    }
    QString name = flname.mid(lastSep(flname) + 1);
    // The first dot counts, not the last: "/p/tags.old.tgn" gives "tags", and ".cfg" gives an
    // empty string.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return name;
}

QString fileIoCls::GfullPathNoExt(const QString& flname) const {
    // Tested here as well as in GetTheBase; otherwise a text that is too long would come back as
    // its folder alone.
    if (flname.size() > maxPathText) {
        logFailure(QStringLiteral("fileIoCls - clsFileIO.GfullPathNoExt"), failure::InvalidCall, QStringLiteral("Invalid procedure call or argument"));
        return QString();
    }
    return flname.left(lastSep(flname) + 1) + GetTheBase(flname);
}

QString fileIoCls::GetPathOnly(const QString& sFile) const {
    // The separator stays on the result: "/p/a.csv" gives "/p/". A text without one comes back
    // whole, not empty.
    const qsizetype sep = lastSep(sFile);
    return sep < 0 ? sFile : sFile.left(sep + 1);
}

QString fileIoCls::GetFileName(const QString& thePath) const {
    QString s = thePath.trimmed();
    // Cuts one folder per pass from the front: "C:\p\a.csv" becomes "p\a.csv", then "a.csv". Each
    // pass drops at least the separator, so the loop ends.
    for (;;) {
        qsizetype sep = -1;
        for (qsizetype i = 0; i < s.size(); ++i)
            if (isSep(s[i])) { sep = i; break; }
        if (sep < 0) break;
        // A leading "\" ends the cutting (the text is kept as it stands); a leading "/" is the
        // root of an absolute path and is cut like any other folder.
        if (sep == 0 && s[0] == QLatin1Char('\\')) break;
        s = s.mid(sep + 1);
    }
    return s;
}

QString fileIoCls::GetFileNameExt(const QString& fullPath) const {
    const QString name = GetFileName(fullPath);
    if (name.isEmpty()) {
        logFailure(QStringLiteral("fileIoCls - clsFileIO.clsFileIO.GetFileNameExt"), failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        return QString();
    }
    // Without a dot the whole name is the last part: "readme" gives "readme", while "a.b.csv"
    // gives "csv".
    return name.split(QLatin1Char('.')).last();
}

QString fileIoCls::encryptData(const QString& dataToEncrypt) const {
    Services& s = svc();
    s.cipherObject.setPassPhrase(settings::passPhrase());
    // Text passes through Latin-1 here and in decryptData, so only characters of that set survive
    // the round trip.
    const auto sealed = s.cipherObject.encrypt(dataToEncrypt.toLatin1());
    if (!sealed) {
        logFailure(QStringLiteral("fileIoCls - clsFileIO.encryptData"), failure::InvalidCall, QStringLiteral("Encryption failed"));
        return QString();
    }
    return hex::fromBytes(*sealed);
}

QString fileIoCls::decryptData(const QString& dataToDecrypt) const {
    Services& s = svc();
    s.cipherObject.setPassPhrase(settings::passPhrase());
    std::optional<QByteArray> plain;
    // Only a well-formed hex line can be a sealed line; anything else is damaged.
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    // The pattern wants at least one pair of digits, so an empty line or "0aF" never reaches the
    // cipher. plain then stays empty and takes the same failure path as a refused decryption.
    if (hex.match(dataToDecrypt).hasMatch()) plain = s.cipherObject.decrypt(hex::toBytes(dataToDecrypt));
    if (!plain) {
        logFailure(QStringLiteral("fileIoCls - clsFileIO.decryptData"), failure::InvalidCall, QStringLiteral("Decryption failed: the line is damaged or was written with another pass phrase"));
        return QString();
    }
    return QString::fromLatin1(*plain);
}

QString fileIoCls::hashFile(const QString& sFileName) const {
    const auto digest = Cipher::sha256File(sFileName);
    // Unlike the cipher functions, this one also tells the user, before the log line is written.
    if (!digest) {
        msg::box(QStringLiteral("Error during system signature of data file.\r\nData file on disk could be corrupted."),
                 msg::Critical | msg::OKOnly);
        logFailure(QStringLiteral("fileIoCls - clsFileIO.hashFile"), failure::FileNotFound, QStringLiteral("File not found"));
        return QString();
    }
    return hex::fromBytes(*digest);
}
