#include "core/Clock.h"

#include <QLocale>

namespace clockx {
namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> s;
    return s;
}
}  // namespace

QDateTime now() { return source() ? source()() : QDateTime::currentDateTime(); }

void setSource(std::function<QDateTime()> s) { source() = std::move(s); }

QString nowAtText() {
    const QDateTime t = now();
    return dateText(t.date()) + QStringLiteral(" at ") + timeText(t.time());
}

QString nowStampText() {
    const QDateTime t = now();
    return dateText(t.date()) + QStringLiteral(" - ") + timeText(t.time());
}

QString dateText(const QDate& d) { return QLocale::system().toString(d, QLocale::ShortFormat); }

QString timeText(const QTime& t) {
    // The long format carries the time zone on some systems; the station writes the time alone.
    QString fmt = QLocale::system().timeFormat(QLocale::LongFormat);
    fmt.remove(QLatin1Char('t'));
    fmt = fmt.trimmed();
    return t.toString(fmt);
}
}  // namespace clockx
