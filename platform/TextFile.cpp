#include "platform/TextFile.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace textfile {
std::optional<QStringList> readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray all = f.readAll();
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = all.size();
    // A final line break starts no further line: "a\n" gives one line, "a\n\n" gives two, and an
    // unterminated last line still counts.
    while (start < n) {
        qsizetype end = all.indexOf('\n', start);
        const bool last = end < 0;
        if (last) end = n;
        qsizetype stop = end;
        // Drops one CR before the break; stop > start keeps an empty line from looking back past
        // its own start.
        if (stop > start && all.at(stop - 1) == '\r') --stop;
        lines.append(QString::fromLatin1(all.constData() + start, stop - start));
        start = end + 1;
    }
    return lines;
}

std::optional<QByteArray> readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the old contents in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool writeLines(const QString& path, const QStringList& lines, const char* eol) {
    QByteArray out;
    const QByteArray e(eol);
    for (const QString& l : lines) {
        out += l.toLatin1();
        out += e;
    }
    return writeAll(path, out);
}

bool appendLine(const QString& path, const QString& line, const char* eol) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray b = line.toLatin1() + QByteArray(eol);
    const bool ok = f.write(b) == b.size();
    // flush() comes first so that it runs even after a short write, and its own failure is
    // reported as well.
    return f.flush() && ok;
}

std::optional<qint16> toInt16(const QString& s) {
    const auto d = toDouble(s);
    if (!d) return std::nullopt;
    // Whole numbers in range; a fraction rounds half to even as the old conversion did.
    const double r = std::nearbyint(*d);
    // The range is checked after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768
    // and is refused.
    if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max()) return std::nullopt;
    return static_cast<qint16>(r);
}

std::optional<double> toDouble(const QString& s) {
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);  // QString::toDouble is always the C locale
    // Text such as "inf" or "nan" parses as a number but is refused here, so callers get finite
    // values.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Any number other than zero is on: "-1" gives true, "0.0" false, and "yes" nullopt, which
// switchOn() then takes as off.
std::optional<bool> toSwitch(const QString& s) {
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    if (const auto d = toDouble(t)) return *d != 0;
    return std::nullopt;
}

bool switchOn(const QString& s) { return toSwitch(s).value_or(false); }

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
QString fromDouble(double v) { return QString::number(v, 'g', 15); }

// Negative zero also equals 0 and so prints without a sign.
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
        // Types not listed keep their own text; a bool gives "true" or "false".
        default:
            return v.toString();
    }
}
// The result holds no comma and no line break: commas vanish, so "1,5" becomes "15", and each
// control character or separator becomes one space, so CR LF leaves two.
QString recordField(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == QLatin1Char(',')) continue;
        out += (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) ? QLatin1Char(' ') : c;
    }
    return out;
}

// Splits by the same rules as readLines(), for bytes already in memory; a change to one loop
// belongs in the other.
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
