/*
 * Converts the system and device log options between their comma-separated text and structs,
 * without touching files or shared settings. The parsers stop at the first bad field or line and
 * report how far they got, so the caller can keep the good part. The formatters write the fields
 * in the order the parsers read them.
 */
#include "comms/logOptions.h"

#include "platform/files/TextFile.h"

#include <QStringList>

namespace logopts {
namespace {
// Whole numbers only: "10" but never "1e1" or "2.5".
// A folder cannot add fields or lines to its record.
QString folderField(QString s) {
    // Each character is replaced by a space, one for one, so "logs,a" becomes "logs a" and the
    // length stays the same.
    for (QChar& c : s)
        if (c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return s;
}

// A sign is accepted only in first place. The range is left to toInt16, whose empty result is
// passed on.
std::optional<int16_t> whole(const QString& s) {
    const QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!t[i].isDigit() && !(i == 0 && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))) return std::nullopt;
    return textfile::toInt16(t);
}
}  // namespace

// Only the first line counts. For "10,1,x,logs" the result has fields = 2 and ok = false, with
// interval and autoLog set.
SystemParse parseSystem(const QByteArray& text) {
    SystemParse p;
    const QStringList lines = textfile::splitLines(text);
    if (lines.isEmpty()) return p;
    const QStringList f = lines.first().split(QLatin1Char(','));
    int16_t* numbers[] = {&p.value.interval, &p.value.autoLog, &p.value.logOnStartup};
    for (int i = 0; i < 3; ++i) {
        const auto v = i < f.size() ? whole(f[i]) : std::nullopt;
        if (!v) return p;
        *numbers[i] = *v;
        p.fields = i + 1;
    }
    if (f.size() < 4) return p;
    p.value.folder = f[3];
    p.fields = 4;
    p.ok = true;
    return p;
}

DeviceParse parseDevices(const QByteArray& text) {
    DeviceParse p;
    const QStringList lines = textfile::splitLines(text);
    for (int n = 0; n < 128; ++n) {
        if (n >= lines.size()) return p;
        const QStringList f = lines[n].split(QLatin1Char(','));
        if (f.size() < 5) return p;
        // Filled apart and stored only when the whole line is good, so a bad line leaves no
        // half-set entry.
        DeviceOptions o;
        int16_t* numbers[] = {&o.logOnProf, &o.logOnDigital, &o.interval, &o.alarmInterval};
        for (int i = 0; i < 4; ++i) {
            const auto v = whole(f[i]);
            if (!v) return p;
            *numbers[i] = *v;
        }
        o.folder = f[4];
        p.lines[n] = o;
        p.linesRead = n + 1;
    }
    p.ok = true;
    return p;
}

QByteArray formatSystem(const SystemOptions& o) {
    // The folder is inserted last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("%1,%2,%3,%4\r\n").arg(o.interval).arg(o.autoLog).arg(o.logOnStartup).arg(folderField(o.folder)).toLatin1();
}

QByteArray formatDevices(const std::array<DeviceOptions, 128>& lines) {
    QByteArray out;
    for (const DeviceOptions& o : lines)
        out += QStringLiteral("%1,%2,%3,%4,%5\r\n")
                   .arg(o.logOnProf)
                   .arg(o.logOnDigital)
                   .arg(o.interval)
                   .arg(o.alarmInterval)
                   .arg(folderField(o.folder))
                   .toLatin1();
    return out;
}
}  // namespace logopts
