/*
 * Turns the driver's settings text into a SerialSettings value. read() locates the file through
 * path(), fetches its bytes with readFile() and hands them to parse(), which lays the accepted
 * values over the defaults. Damage is reported beside the settings, never instead of them, so a
 * caller that ignores the flag still gets a filled-in value. Nothing is cached: the environment is
 * looked at on each call.
 */
#include "platform/modbus/ModservIni.h"

#include "platform/files/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

QString SerialSettings::device() const {
    if (!port.isEmpty()) return port;
    return QStringLiteral("/dev/ttyS%1").arg(com);
}

namespace modserv {
namespace {
constexpr int kLines = 24, kPortLine = 5;  // the configurator's file: 24 lines, line 6 "COM:=n"
}

QString path() {
    const QString env = qEnvironmentVariable("KESTOVA_MODSERV_INI");
    if (!env.isEmpty()) return env;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/Modserv.ini");
}

SerialSettings parse(const QString& text, bool* damaged) {
    SerialSettings s;
    QStringList lines = text.split(QLatin1Char('\n'));
    // Without this, 23 ended lines would split into 24 pieces and pass the count below.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // the final line end
    bool bad = lines.size() < kLines;
    if (!bad) {
        // Line 6 as the configurator reads it: the two characters after the key are the port.
        const QString portLine = lines[kPortLine].trimmed();
        bool ok = false;
        const int n = portLine.mid(5, 2).toInt(&ok);
        // Stricter than the loop below, which takes the key in any case and with spaces before
        // ":=". "COM:=123" passes here as 12, but the loop reads 123 and marks the text damaged.
        bad = !portLine.startsWith(QLatin1String("COM:=")) || !ok || n < -1 || n > 23;
    }
    for (QString line : lines) {
        line = line.trimmed();
        const int eq = line.indexOf(QStringLiteral(":="));
        // A line without ":=", or with nothing before it, is skipped and is no damage.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 2).trimmed();
        bool ok = true;
        if (key == QLatin1String("COM")) {
            const int n = value.toInt(&ok);
            ok = ok && n >= -1 && n <= 23;
            // -1 is accepted but leaves com as it was, 0 by default.
            if (ok && n >= 0) s.com = n;
        } else if (key == QLatin1String("PORT")) {
            s.port = value;
        } else if (key == QLatin1String("BAUD")) {
            const int b = value.toInt(&ok);
            ok = ok && b > 0;
            if (ok) s.baud = b;
        } else if (key == QLatin1String("PARITY")) {
            const QString p = value.toUpper();
            if (p == QLatin1String("N")) s.parity = QSerialPort::NoParity;
            else if (p == QLatin1String("E")) s.parity = QSerialPort::EvenParity;
            else if (p == QLatin1String("O")) s.parity = QSerialPort::OddParity;
            else ok = false;
        } else if (key == QLatin1String("DATABITS")) {
            const int d = value.toInt(&ok);
            ok = ok && d >= 5 && d <= 8;
            // The enum's values equal the bit counts, 5 to 8, so the checked number can be cast.
            if (ok) s.dataBits = static_cast<QSerialPort::DataBits>(d);
        } else if (key == QLatin1String("STOPBITS")) {
            const int b = value.toInt(&ok);
            ok = ok && (b == 1 || b == 2);
            if (ok) s.stopBits = b == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
        }
        // An unknown key leaves ok true and is ignored. A refused value keeps the earlier setting,
        // and a repeated key takes its last accepted value.
        bad = bad || !ok;
    }
    if (damaged) *damaged = bad;
    return s;
}

qint64 maxBytes() { return textfile::capFor(kLines, textfile::pathChars); }

std::optional<QByteArray> readFile() { return textfile::readAll(path(), maxBytes()); }

SerialSettings read(bool* damaged) {
    if (damaged) *damaged = false;
    const QFileInfo info(path());
    // exists() follows links, so a dangling link looks missing; isSymLink() sends it on to
    // readFile() instead of quietly giving the defaults.
    if (!info.exists() && !info.isSymLink()) return SerialSettings{};
    const auto bytes = readFile();
    if (!bytes) {
        if (damaged) *damaged = true;
        return SerialSettings{};
    }
    return parse(QString::fromLatin1(*bytes), damaged);
}

QString damagedNote() {
    if (qEnvironmentVariable("KESTOVA_MODSERV_INI").isEmpty()) return QString();
    return QStringLiteral("\r\n\r\n") + QDir::toNativeSeparators(path());
}

}  // namespace modserv
