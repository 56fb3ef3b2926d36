#include "core/fileApiCls.h"

#include "core/PrivateFiles.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/RegularFile.h"

#include <QCoreApplication>
#include <QDir>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<void(const QString&)> g_copiedHook;

bool endsWithSep(const QString& s) { return s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\')); }

QString normalised(QString s) {
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

// "*.*" means every entry, dotted or not, as it always has for the station's callers.
QString pattern(const QString& p) { return p == QLatin1String("*.*") ? QStringLiteral("*") : p; }

// Splits "folder/pattern" into the folder and the pattern; a folder path ending in a separator
// matches everything in it.
std::pair<QString, QString> splitPattern(const QString& pathPattern) {
    const QString p = normalised(pathPattern);
    const qsizetype sep = p.lastIndexOf(QLatin1Char('/'));
    QString dir = sep < 0 ? QStringLiteral(".") : (sep == 0 ? QStringLiteral("/") : p.left(sep));
    QString pattern = p.mid(sep + 1);
    if (pattern.isEmpty()) pattern = QStringLiteral("*");
    return {dir, pattern};
}

bool writeAllTo(int fd, const char* p, ssize_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(n));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= w;
    }
    return true;
}

// Copies `from` into the new file `to`, which is made readable and writable by its owner alone
// before its first byte: a copy cut short never shows its bytes to anyone else. A whole copy then
// takes the source's permissions, except a file of users, rights or mail settings, which stays
// its owner's alone.
bool copyPrivately(const QString& from, const QString& to, bool ownerOnly) {
    const int in = regularfile::openFd(from);
    if (in < 0) return false;
    struct stat st {};
    const int out = ::fstat(in, &st) == 0 ? ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    bool ok = out >= 0;
    char buf[1 << 16];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAllTo(out, buf, n);
    }
    if (ok && !ownerOnly) ok = ::fchmod(out, st.st_mode & 07777) == 0;
    if (out >= 0 && ::close(out) != 0) ok = false;
    ::close(in);
    return ok;
}
}  // namespace

void fileApiCls::setCopiedHook(std::function<void(const QString&)> hook) { g_copiedHook = std::move(hook); }

void fileApiCls::createDir(const QString& sDestination) { QDir().mkdir(normalised(sDestination)); }

int32_t fileApiCls::rgbCopyFiles(const QString& sSourcePath, const QString& sDestination, const QString& sFiles,
                                 int* failedCopies) {
    if (failedCopies) *failedCopies = 0;
    createDir(sDestination);
    const QString src = normalised(sSourcePath), dst = normalised(sDestination);
    const QDir dir(src);
    const QStringList entries =
        dir.exists() ? dir.entryList({pattern(sFiles)}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort)
                     : QStringList();
    if (entries.isEmpty()) {
        msg::box(QStringLiteral("No ") + sFiles + QStringLiteral(" files found."), msg::OKOnly);
        return 0;
    }
    const QString srcDir = endsWithSep(src) ? src : src + QLatin1Char('/');
    const QString dstDir = endsWithSep(dst) ? dst : dst + QLatin1Char('/');
    static const QString tmpSuffix = QStringLiteral(".kestova-copy");
    // A copy cut short by a kill leaves its temporary file: clear those first.
    for (const QString& stale : QDir(dstDir).entryList({QLatin1Char('*') + tmpSuffix}, QDir::Files | QDir::Hidden))
        QFile::remove(dstDir + stale);
    for (const QString& name : entries) {
        const QString from = srcDir + name, to = dstDir + name;
        if (!QFileInfo(from).isFile() || name.endsWith(tmpSuffix)) continue;  // sub-folders are not copied
        // Copy beside the target, then one rename replaces it: at no moment is the file missing
        // or half written, whenever the process is killed.
        const QString tmp = to + tmpSuffix;
        QFile::remove(tmp);
        bool copied = false;
        if (copyPrivately(from, tmp, privatefiles::isPrivate(name))) {
            if (g_copiedHook) g_copiedHook(name);
            std::error_code ec;
            std::filesystem::rename(QFile::encodeName(tmp).toStdString(), QFile::encodeName(to).toStdString(), ec);
            copied = !ec;
        }
        if (!copied) QFile::remove(tmp);
        if (!copied && failedCopies) ++*failedCopies;
    }
    return static_cast<int32_t>(entries.size());
}

QStringList fileApiCls::AllFiles(const QString& DirPath) {
    const auto [dir, pattern] = splitPattern(DirPath);
    QStringList names = QDir(dir).entryList({::pattern(pattern)}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    if (names.isEmpty()) names << QString();
    return names;
}

QStringList fileApiCls::findfilesapi(const QString& DirPath, const QString& FileSpec) {
    QString dir = DirPath;
    const qsizetype nul = dir.indexOf(QChar(0));
    if (nul >= 0) dir.truncate(nul);
    if (!endsWithSep(dir)) dir += QLatin1Char('/');
    const QFileInfoList entries = QDir(normalised(dir)).entryInfoList(
        {pattern(FileSpec)}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    if (entries.isEmpty()) return {QStringLiteral("Directory")};
    QStringList out;
    for (const QFileInfo& e : entries) {
        QCoreApplication::processEvents();
        if (e.isDir()) continue;
        out << dir + e.fileName();
    }
    return out;
}

QString fileApiCls::findStringInFileAPI(const QString& fileName, const QString& Find) {
    const QByteArray needle = Find.toLatin1();
    QFile f(fileName);
    if (!regularfile::open(f, fileName)) return QString();
    const QString base = svc().fileIo->GetTheBase(fileName);
    const qint64 size = f.size();
    constexpr qint64 limit = qint64(1) << 31;
    if (size >= limit) {
        msg::box(QStringLiteral("File ") + base + QStringLiteral(" too big: ") +
                     QString::number(static_cast<double>(size) / 1073741824.0, 'f', 3) + QStringLiteral(" gigabytes."),
                 msg::OKOnly);
        return QString();
    }
    if (!f.seek(0)) {
        msg::box(QStringLiteral("File ") + base + QStringLiteral(", setting file position failed."), msg::OKOnly);
        return QString();
    }
    QByteArray all;
    try {
        all.reserve(size);
    } catch (const std::bad_alloc&) {
        msg::box(QStringLiteral("Not enough memory to read file ") + base + QStringLiteral("."), msg::OKOnly);
        return QString();
    }
    all = f.read(size);
    if (all.size() != size) {
        msg::box(QStringLiteral("Reading file ") + base + QStringLiteral(" to memory failed."), msg::OKOnly);
        return QString();
    }
    if (all.isEmpty()) return QStringLiteral("0");
    return QString::number(all.indexOf(needle) + 1);
}
