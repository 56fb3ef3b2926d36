/*
 * Converts notes to the bytes of a notes file and back, and builds the file's path and a new
 * note's stamp; reading and writing the file is left to the caller. Escaping keeps tabs and line
 * breaks out of the fields, so decode can split on them first and unescape afterwards. One bad
 * line makes decode return false, with the caller's list unchanged.
 */
#include "profilers/ProfileNotes.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace profilenotes {
namespace {
const QByteArray kMagic = "KESTOVA PROFILE NOTES 2";       // UTF-8
const QByteArray kLatin1Magic = "KESTOVA PROFILE NOTES 1";  // earlier files, Latin-1

// Each character is handled once, so added backslashes are not escaped again, and a typed
// backslash followed by t stays distinct from a tab.
QString escaped(const QString& s) {
    QString out;
    for (const QChar c : s) {
        if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t')) out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\n')) out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r')) out += QStringLiteral("\\r");
        else out += c;
    }
    return out;
}

bool unescaped(const QString& s, QString* out) {
    out->clear();
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('\\')) {
            *out += s[i];
            continue;
        }
        // A lone backslash at the end of a field counts as damage, as does an unknown escape
        // below.
        if (++i >= s.size()) return false;
        switch (s[i].toLatin1()) {
            case '\\': *out += QLatin1Char('\\'); break;
            case 't': *out += QLatin1Char('\t'); break;
            case 'n': *out += QLatin1Char('\n'); break;
            case 'r': *out += QLatin1Char('\r'); break;
            default: return false;
        }
    }
    return true;
}
}  // namespace

QString pathFor(const QString& projectFolder, const QString& folder, const QString& schedulePath) {
    QString base = QFileInfo(QString(schedulePath).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // Cuts at the first dot, not the last: anneal.v2.sch gives anneal_N.nts.
    base = base.section(QLatin1Char('.'), 0, 0);
    return projectFolder + QLatin1Char('/') + folder + QLatin1Char('/') + base + QStringLiteral("_N.nts");
}

// Heights are written unchecked, but decode rejects the whole file for one outside 1 to 1000, so
// callers must keep within that range.
QByteArray encode(const QList<ProfileNote>& notes) {
    QByteArray out = kMagic + "\r\n";
    for (const ProfileNote& n : notes)
        out += (escaped(n.stamp) + QLatin1Char('\t') + QString::number(n.height) + QLatin1Char('\t') + escaped(n.text))
                   .toUtf8() +
               "\r\n";
    return out;
}

bool decode(const QByteArray& bytes, QList<ProfileNote>* notes) {
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    // The last line's own line break leaves one empty piece after the split; a further blank line
    // would fail the field count.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty() || (lines[0] != kMagic && lines[0] != kLatin1Magic)) return false;
    const bool utf8 = lines[0] == kMagic;
    QList<ProfileNote> out;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = utf8 ? QString::fromUtf8(lines[i]) : QString::fromLatin1(lines[i]);
        // Invalid bytes decode to replacement characters, so encoding the line again no longer
        // gives the same bytes.
        if (utf8 && line.toUtf8() != lines[i]) return false;  // not UTF-8: damaged
        const QStringList f = line.split(QLatin1Char('\t'));
        bool ok = false;
        ProfileNote n;
        if (f.size() != 3 || !unescaped(f[0], &n.stamp) || !unescaped(f[2], &n.text)) return false;
        n.height = f[1].toInt(&ok);
        if (!ok || n.height < 1 || n.height > 1000) return false;
        out << n;
    }
    *notes = out;
    return true;
}

QString stampNow() {
    // One clock reading serves both parts, so date and time agree even at midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale l = QLocale::system();
    return l.toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" - ") + l.toString(now.time(), QLocale::ShortFormat);
}
}  // namespace profilenotes
