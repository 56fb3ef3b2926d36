/*
 * Converts between date-times and day numbers, whose whole part counts days from a fixed date and
 * whose fraction is the time of day, and writes them out by a letter pattern. format goes through
 * fromDayNumber and then reads the pattern run by run, a run's length choosing the form of some
 * fields. timePartAt finds where such a pattern can be split into date and time.
 */
#include "platform/charts/ChartTime.h"

#include <cmath>

namespace charttime {
namespace {
const QDate kEpoch(1899, 12, 30);
}

double dayNumber(const QDateTime& t) {
    const qint64 days = kEpoch.daysTo(t.date());
    // Milliseconds are dropped here; noon on 1 January 1900 gives 2.5.
    const int secs = t.time().hour() * 3600 + t.time().minute() * 60 + t.time().second();
    return double(days) + double(secs) / 86400.0;
}

QDateTime fromDayNumber(double days) {
    if (!std::isfinite(days)) return {};
    // Rounding down keeps the time of day positive before the epoch: -0.25 is day -1 at 18:00.
    const double whole = std::floor(days);
    // May round up to a full day, which addMSecs carries into the next date.
    const qint64 ms = std::llround((days - whole) * 86400000.0);
    return QDateTime(kEpoch.addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

QString format(double days, const QString& fmt) {
    const QDateTime t = fromDayNumber(days);
    if (!t.isValid()) return {};
    const QDate d = t.date();
    const QTime tm = t.time();
    const bool twelve = fmt.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    QString out;
    const auto run = [&](int i, QChar c) {
        int n = 0;
        while (i + n < fmt.size() && fmt[i + n].toLower() == c) ++n;
        return n;
    };
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    for (int i = 0; i < fmt.size();) {
        const QChar c = fmt[i].toLower();
        // Tested before the single letters, or the m of the marker would be written as a month.
        if (fmt.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += tm.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        const int n = run(i, c);
        if (c == QLatin1Char('d')) {
            out += n >= 2 ? two(d.day()) : QString::number(d.day());
        } else if (c == QLatin1Char('m')) {
            if (n >= 3) out += QLocale::c().monthName(d.month(), QLocale::ShortFormat);
            else out += n == 2 ? two(d.month()) : QString::number(d.month());
        } else if (c == QLatin1Char('y')) {
            out += n >= 3 ? QString::number(d.year()) : two(d.year() % 100);
        } else if (c == QLatin1Char('h')) {
            int h = tm.hour();
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            if (twelve) h = h % 12 == 0 ? 12 : h % 12;
            out += n >= 2 ? two(h) : QString::number(h);
        } else if (c == QLatin1Char('n')) {
            out += two(tm.minute());
        } else if (c == QLatin1Char('s')) {
            out += two(tm.second());
        } else if (c == QLatin1Char('z')) {
            out += QStringLiteral("%1").arg(tm.msec(), 3, 10, QLatin1Char('0'));
        } else {
            // Separators and unknown letters are copied as they stand.
            out += fmt.mid(i, n);
        }
        i += n;
    }
    return out;
}

// Gives the index of the first time letter when a date letter came earlier and a space stands
// right before it, else -1: 7 for "m/d/yy h:nn", -1 for "h:nn m/d".
int timePartAt(const QString& fmt) {
    bool date = false;
    for (int i = 0; i < fmt.size(); ++i) {
        if (fmt.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            // The loop's own step adds the fifth character.
            i += 4;
            continue;
        }
        const QChar c = fmt[i].toLower();
        if (c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) date = true;
        if (c == QLatin1Char('h') || c == QLatin1Char('n') || c == QLatin1Char('s') || c == QLatin1Char('z'))
            return date && i > 0 && fmt[i - 1].isSpace() ? i : -1;
    }
    return -1;
}
}  // namespace charttime
