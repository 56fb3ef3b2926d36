/*
 * Checks how modserv turns the text of an ini file into SerialSettings, and how it finds that
 * file. Most tests hand text straight to modserv::parse, either literal or built by
 * configuratorFile, and compare the device and line parameters that come back. The environment
 * test goes through modserv::path and modserv::read instead, with a file in a temporary folder.
 * The last test reads the demo file from the source tree and holds it to the same 24-line layout.
 */
#include "platform/modbus/ModservIni.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct IniCase {
    const char* name;
    const char* text;
    const char* device;
    qint32 baud;
    QSerialPort::Parity parity;
    QSerialPort::DataBits dataBits;
    QSerialPort::StopBits stopBits;
};

// The configurator's 24-line file with line 6 "COM:=n"; our keys from line 7 on, inside the
// 24 lines that the configurator writes back.
QString configuratorFile(const QString& comLine, const QStringList& keys = {}) {
    QStringList l;
    for (int i = 1; i <= 24; ++i) {
        if (i == 6) l << comLine;
        else if (i >= 7 && i - 7 < keys.size()) l << keys[i - 7];
        else l << QStringLiteral("LINE%1:=x").arg(i);
    }
    // join puts CR LF only between lines, so the last one gets its own here, as in a file where
    // each line is ended.
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
}  // namespace

// Each case lists the full expected result, so a key that is absent or malformed must show up as
// its default: /dev/ttyS0, 19200 baud, no parity, 8 data bits, 1 stop bit.
TEST(ModservIni, KeysAndDefaults) {
    const IniCase cases[] = {
        {"empty", "", "/dev/ttyS0", 19200, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop},
        {"port wins", "COM:=3\nPORT:=/tmp/pty7\n", "/tmp/pty7", 19200, QSerialPort::NoParity, QSerialPort::Data8,
         QSerialPort::OneStop},
        {"all keys", "PORT:=/dev/ttyUSB0\r\nBAUD:=9600\r\nPARITY:=E\r\nDATABITS:=7\r\nSTOPBITS:=2\r\n", "/dev/ttyUSB0", 9600,
         QSerialPort::EvenParity, QSerialPort::Data7, QSerialPort::TwoStop},
        {"odd parity, blanks", " BAUD := 38400 \nPARITY:=o\n", "/dev/ttyS0", 38400, QSerialPort::OddParity,
         QSerialPort::Data8, QSerialPort::OneStop},
        {"malformed values keep defaults", "BAUD:=fast\nPARITY:=X\nDATABITS:=9\nSTOPBITS:=3\nCOM:=24\n", "/dev/ttyS0", 19200,
         QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop},
        {"empty port falls back to COM", "PORT:=\nCOM:=2\n", "/dev/ttyS2", 19200, QSerialPort::NoParity,
         QSerialPort::Data8, QSerialPort::OneStop},
    };
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SerialSettings s = modserv::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(s.device(), QString::fromLatin1(c.device));
        EXPECT_EQ(s.baud, c.baud);
        EXPECT_EQ(s.parity, c.parity);
        EXPECT_EQ(s.dataBits, c.dataBits);
        EXPECT_EQ(s.stopBits, c.stopBits);
    }
}

TEST(ModservIni, ConfiguratorFileGivesComPort) {
    EXPECT_EQ(modserv::parse(configuratorFile(QStringLiteral("COM:=4"))).device(), QStringLiteral("/dev/ttyS4"));
    // A negative COM number is not pasted into the name; the device falls back to /dev/ttyS0.
    EXPECT_EQ(modserv::parse(configuratorFile(QStringLiteral("COM:=-1"))).device(), QStringLiteral("/dev/ttyS0"));
    const SerialSettings s = modserv::parse(configuratorFile(QStringLiteral("COM:=1"), {QStringLiteral("PORT:=/dev/ttyACM0"), QStringLiteral("BAUD:=9600")}));
    EXPECT_EQ(s.device(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(s.baud, 9600);
}

TEST(ModservIni, EnvironmentNamesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Modserv.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(configuratorFile(QStringLiteral("COM:=1"), {QStringLiteral("PORT:=/tmp/station"), QStringLiteral("PARITY:=N")}).toLatin1());
    // Closing flushes the text to disk before modserv::read opens the same path.
    f.close();
    // Taken after the last ASSERT, so no early return can leave the variable changed for later
    // tests.
    const QByteArray old = qgetenv("KESTOVA_MODSERV_INI");
    qputenv("KESTOVA_MODSERV_INI", path.toLocal8Bit());
    EXPECT_EQ(modserv::path(), path);
    EXPECT_EQ(modserv::read().device(), QStringLiteral("/tmp/station"));
    qputenv("KESTOVA_MODSERV_INI", dir.filePath(QStringLiteral("missing.ini")).toLocal8Bit());
    EXPECT_EQ(modserv::read().device(), QStringLiteral("/dev/ttyS0"));
    // qgetenv gives an empty array for an unset variable and for an empty one, so both end up
    // unset.
    if (old.isEmpty()) qunsetenv("KESTOVA_MODSERV_INI");
    else qputenv("KESTOVA_MODSERV_INI", old);
}

TEST(ModservIni, DemoFileIsAConfiguratorFileForAPty) {
    QFile f(QStringLiteral(KESTOVA_SOURCE_DIR "/demo/Modserv.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 25);  // 24 lines, each ended by CR LF
    EXPECT_EQ(lines[5], QStringLiteral("COM:=0"));
    const SerialSettings s = modserv::parse(text);
    EXPECT_FALSE(s.port.isEmpty());
    EXPECT_EQ(s.parity, QSerialPort::NoParity);  // ptys refuse even parity
}
