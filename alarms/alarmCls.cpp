/*
 * Converts the software alarms between the lines of userAlarms.cfg and the softAlarms array, and
 * appends alarm lines to one log file per day. Parsing and formatting work on text alone, while
 * the alarmCls methods add the file access and the messages. An alarm is known by its line
 * position, so the formatter writes a line for every alarm, disabled ones too, and both sides must
 * keep the same order of seven fields.
 */
#include "alarms/alarmCls.h"

#include "core/Clock.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"

UserAlarmsParse parseUserAlarms(const QStringList& lines) {
    UserAlarmsParse out;
    for (int i = 0; i < kSoftAlarms; ++i) {
        // With three lines, alarms 0 to 2 are filled, the rest keep their defaults and complete
        // stays false. Lines beyond kSoftAlarms are not looked at.
        if (i >= lines.size()) return out;
        const QStringList f = lines[i].split(QLatin1Char(','));
        SoftAlarm& a = out.alarms[i];
        // Each field is kept as soon as it converts, as the file is read.
        const auto i16 = [&](int k, int16_t& to) {
            // The target is assigned only after a successful conversion, so a missing or bad field
            // leaves the default in place.
            if (k >= f.size()) return false;
            const auto v = textfile::toInt16(f[k]);
            if (!v) return false;
            to = *v;
            return true;
        };
        const auto dbl = [&](int k, double& to) {
            if (k >= f.size()) return false;
            const auto v = textfile::toDouble(f[k]);
            if (!v) return false;
            to = *v;
            return true;
        };
        // The chain stops at the first field that fails: "1,5,x" keeps almEnabled 1 and
        // almArrayPos 5, while almType and what follows stay 0.
        if (!i16(0, a.almEnabled) || !i16(1, a.almArrayPos) || !i16(2, a.almType) || !dbl(3, a.almSP) || !dbl(4, a.almDb))
            return out;
        if (f.size() < 6) return out;
        a.almMess = f[5];
        if (!i16(6, a.almTagIndex)) return out;
    }
    out.complete = true;
    return out;
}

QStringList formatUserAlarms(const std::array<SoftAlarm, kSoftAlarms>& alarms) {
    QStringList lines;
    lines.reserve(kSoftAlarms);
    for (const SoftAlarm& a : alarms) {
        // A comma or line break in a message would shift the fields of its line.
        const QString mess = textfile::recordField(a.almMess);
        lines << QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                     .arg(a.almEnabled)
                     .arg(a.almArrayPos)
                     .arg(a.almType)
                     .arg(textfile::fromDouble(a.almSP), textfile::fromDouble(a.almDb), mess)
                     .arg(a.almTagIndex);
    }
    return lines;
}

// Month and day are not padded, the year is filled to four digits: month 3, day 5 of year 987
// gives "3-5-0987 AlmLog.alf".
QString alfFileName(const QDate& day) {
    return QStringLiteral("%1-%2-%3 AlmLog.alf").arg(day.month()).arg(day.day()).arg(day.year(), 4, 10, QLatin1Char('0'));
}

void alarmCls::writeAlmLog(const QString& almString, const QString& theAction) {
    if (!almLogActive) return;
    // The name is worked out on every call, so the first line after midnight goes to the new day's
    // file.
    const QString path = svc().fileIo->projectPath(QStringLiteral("\\Alarm Logs\\") + alfFileName(clockx::now().date()));
    if (!textfile::appendLine(path, almString + QLatin1Char(',') + theAction))
        svc().error->writeErrorLog(QStringLiteral("alarmCls - writeAlmLog"), failure::PathNotFound, QStringLiteral("Path not found"));
}

void alarmCls::readUserAlarms() {
    const auto lines = textfile::readLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\userAlarms.cfg")),
                                           textfile::capFor(kSoftAlarms, 6 * (textfile::numberChars + 1) + textfile::nameChars));
    const UserAlarmsParse p = parseUserAlarms(lines.value_or(QStringList()));
    // The array is replaced even when the file is missing or damaged: an unreadable file sets
    // every alarm back to its defaults, a damaged one keeps the entries before the fault.
    softAlarms = p.alarms;
    if (!lines || !p.complete)
        msg::box(QStringLiteral("The application has encountered an error while reading file\r\nuserAlarms.cfg. The file is damaged or missing."),
                 msg::OKOnly);
}

bool alarmCls::writeUserAlarms() {
    if (textfile::writeLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\userAlarms.cfg")), formatUserAlarms(softAlarms)))
        return true;
    msg::box(QStringLiteral("Error 75 = Path/File access error. Error writing user alarm setu to file! Please Contact\r\nfactory with this error."),
             msg::Critical | msg::OKOnly);
    return false;
}
