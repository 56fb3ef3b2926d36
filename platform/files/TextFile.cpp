#include "platform/files/TextFile.h"

#include "platform/files/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <limits>

namespace textfile {
std::optional<QStringList> readLines(const QString& path) {
    const auto all = readAll(path);
    if (!all) return std::nullopt;
    return splitLines(*all);
}

std::optional<QByteArray> readAll(const QString& path) {
    QFile f(path);
    if (!regularfile::open(f, path)) return std::nullopt;
    QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return all;
}

std::optional<QStringList> readLines(const QString& path, qint64 maxBytes) {
    const auto all = readAll(path, maxBytes);
    if (!all) return std::nullopt;
    return splitLines(*all);
}

std::optional<QByteArray> readAll(const QString& path, qint64 maxBytes) {
    QFile f(path);
    if (!regularfile::open(f, path)) return std::nullopt;
    if (f.size() > maxBytes) return std::nullopt;
    // Read one byte past the cap: a file that grows meanwhile is refused all the same.
    QByteArray all = f.read(maxBytes + 1);
    if (all.size() > maxBytes || f.error() != QFileDevice::NoError) return std::nullopt;
    return all;
}

namespace {
constexpr qint64 staleAfterSeconds = 300;  // a save writes its file in one go

// QSaveFile writes "<name>." and six random letters beside the file (where the file system
// cannot keep an unnamed temporary file) and renames it over the file. A tail that reads as a
// word ("backup", "BACKUP", "Backup") is someone's own file, never taken for one.
bool temporaryTail(const QString& tail) {
    if (tail.size() != 6) return false;
    for (QChar c : tail)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))) return false;
    const QString rest = tail.mid(1);
    return tail != tail.toLower() && tail != tail.toUpper() && rest != rest.toLower();
}

// Temporaries of this file's saves that were killed before their rename: untouched for minutes,
// they belong to no running save.
void removeStaleTemporaries(const QString& target) {
    const QFileInfo t(target);
    const QString prefix = t.fileName() + QLatin1Char('.');
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-staleAfterSeconds);
    for (const QFileInfo& e : t.absoluteDir().entryInfoList({QStringLiteral("*.??????")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString n = e.fileName();
        if (n.size() == prefix.size() + 6 && n.startsWith(prefix) && temporaryTail(n.right(6)) && !e.isSymLink() &&
            e.lastModified().toUTC() < limit)
            QFile::remove(e.absoluteFilePath());
    }
}

bool replaceFile(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    const QFileInfo fi(path);
    removeStaleTemporaries(fi.isSymLink() && !fi.canonicalFilePath().isEmpty() ? fi.canonicalFilePath() : path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // Set on the temporary before any byte is in it.
    if (ownerOnly && !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        f.cancelWriting();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QByteArray joined(const QStringList& lines, const char* eol) {
    QByteArray out;
    const QByteArray e(eol);
    for (const QString& l : lines) {
        out += l.toLatin1();
        out += e;
    }
    return out;
}
}  // namespace

bool writeAll(const QString& path, const QByteArray& bytes) { return replaceFile(path, bytes, false); }

bool writeLines(const QString& path, const QStringList& lines, const char* eol) { return writeAll(path, joined(lines, eol)); }

bool writePrivateLines(const QString& path, const QStringList& lines) { return replaceFile(path, joined(lines, "\r\n"), true); }

bool appendLine(const QString& path, const QString& line, const char* eol) {
    const int fd = regularfile::openWriteFd(path, O_APPEND);
    if (fd < 0) return false;
    // One write: a line the disk cuts short is taken back, so the next one starts a row of its own.
    const bool ok = regularfile::writeWhole(fd, line.toLatin1() + QByteArray(eol)) == 0;
    return ::close(fd) == 0 && ok;
}

std::optional<qint16> toInt16(const QString& s) {
    const auto d = toDouble(s);
    if (!d) return std::nullopt;
    // Whole numbers in range; a fraction rounds half to even as the old conversion did.
    const double r = std::nearbyint(*d);
    if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max()) return std::nullopt;
    return static_cast<qint16>(r);
}

std::optional<double> toDouble(const QString& s) {
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);  // QString::toDouble is always the C locale
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<bool> toSwitch(const QString& s) {
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    if (const auto d = toDouble(t)) return *d != 0;
    return std::nullopt;
}

bool switchOn(const QString& s) { return toSwitch(s).value_or(false); }

QString fromDouble(double v) { return QString::number(v, 'g', 15); }

QString plainNumber(double v) { return v == 0 ? QStringLiteral("0") : fromDouble(v); }

QString plainValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
            return plainNumber(v.toDouble());
        default:
            return v.toString();
    }
}
QString recordField(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == QLatin1Char(',')) continue;
        out += (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) ? QLatin1Char(' ') : c;
    }
    return out;
}

QString csvField(const QString& s) { return recordField(s).remove(QLatin1Char('"')); }

QStringList splitLines(const QByteArray& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = n;
        qsizetype stop = end;
        if (stop > start && text.at(stop - 1) == '\r') --stop;
        lines.append(QString::fromLatin1(text.constData() + start, stop - start));
        start = end + 1;
    }
    return lines;
}
}  // namespace textfile
