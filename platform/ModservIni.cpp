/*
 * Reads the serial settings: read() opens the file that path() names and hands its text to
 * parse(), which starts from the defaults and overwrites a field when a line supplies an accepted
 * value. A repeated key therefore ends with its last accepted value, and a rejected number or
 * parity letter leaves the field as it was.
 */
#include "platform/ModservIni.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

QString SerialSettings::device() const {
    if (!port.isEmpty()) return port;
    return QStringLiteral("/dev/ttyS%1").arg(com);
}

namespace modserv {

QString path() {
    const QString env = qEnvironmentVariable("KESTOVA_MODSERV_INI");
    if (!env.isEmpty()) return env;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/Modserv.ini");
}

SerialSettings parse(const QString& text) {
    SerialSettings s;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        const int eq = line.indexOf(QStringLiteral(":="));
        // Skips lines without ":=" and lines with nothing before it. Trimming and upper-casing
        // make " com := 3" the same as "COM:=3", and a trailing CR goes with the trim.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 2).trimmed();
        bool ok = false;
        if (key == QLatin1String("COM")) {
            const int n = value.toInt(&ok);
            if (ok && n >= 0 && n <= 23) s.com = n;
        } else if (key == QLatin1String("PORT")) {
            // Taken unchecked; an empty value clears the port, and device() then goes back to the
            // COM number.
            s.port = value;
        } else if (key == QLatin1String("BAUD")) {
            const int b = value.toInt(&ok);
            if (ok && b > 0) s.baud = b;
        } else if (key == QLatin1String("PARITY")) {
            const QString p = value.toUpper();
            if (p == QLatin1String("N")) s.parity = QSerialPort::NoParity;
            else if (p == QLatin1String("E")) s.parity = QSerialPort::EvenParity;
            else if (p == QLatin1String("O")) s.parity = QSerialPort::OddParity;
        } else if (key == QLatin1String("DATABITS")) {
            const int d = value.toInt(&ok);
            if (ok && d >= 5 && d <= 8) s.dataBits = static_cast<QSerialPort::DataBits>(d);
        } else if (key == QLatin1String("STOPBITS")) {
            const int b = value.toInt(&ok);
            if (ok && b == 1) s.stopBits = QSerialPort::OneStop;
            else if (ok && b == 2) s.stopBits = QSerialPort::TwoStop;
        }
    }
    return s;
}

SerialSettings read() {
    QFile f(path());
    // A file that exists but cannot be opened gives the defaults too, without telling the caller.
    if (!f.open(QIODevice::ReadOnly)) return SerialSettings{};
    return parse(QString::fromLatin1(f.readAll()));
}

}  // namespace modserv
