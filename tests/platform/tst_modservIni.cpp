#include "platform/ModservIni.h"

#include <QTemporaryDir>
#include <QFile>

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

// The configurator's 24-line file with line 6 "COM:=n"; our keys may follow.
QString configuratorFile(const QString& comLine, const QString& extra = {}) {
    QStringList l;
    for (int i = 1; i <= 24; ++i) l << (i == 6 ? comLine : QStringLiteral("LINE%1:=x").arg(i));
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + extra;
}
}  // namespace

TEST(ModservIni, KeysAndDefaults) {
    const IniCase cases[] = {
        {"empty", "", "/dev/ttyS0", 19200, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop},
        {"port wins", "COM:=3\nPORT:=/tmp/pty7\n", "/tmp/pty7", 19200, QSerialPort::NoParity, QSerialPort::Data8,
         QSerialPort::OneStop},
        {"all keys", "PORT:=/dev/ttyUSB0\r\nBAUD:=9600\r\nPARITY:=E\r\nDATABITS:=7\r\nSTOPBITS:=2\r\n", "/dev/ttyUSB0", 9600,
         QSerialPort::EvenParity, QSerialPort::Data7, QSerialPort::TwoStop},
        {"odd parity, blanks", " BAUD := 38400 \nPARITY:=o\n", "/dev/ttyS0", 38400, QSerialPort::OddParity,
         QSerialPort::Data8, QSerialPort::OneStop},
        {"malformed values keep defaults", "BAUD:=fast\nPARITY:=X\nDATABITS:=9\nSTOPBITS:=3\nCOM:=0\n", "/dev/ttyS0", 19200,
         QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop},
        {"empty port falls back to COM", "PORT:=\nCOM:=2\n", "/dev/ttyS1", 19200, QSerialPort::NoParity,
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
    EXPECT_EQ(modserv::parse(configuratorFile(QStringLiteral("COM:=4"))).device(), QStringLiteral("/dev/ttyS3"));
    const SerialSettings s = modserv::parse(configuratorFile(QStringLiteral("COM:=1"), QStringLiteral("PORT:=/dev/ttyACM0\r\nBAUD:=9600\r\n")));
    EXPECT_EQ(s.device(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(s.baud, 9600);
}

TEST(ModservIni, EnvironmentNamesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Modserv.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(configuratorFile(QStringLiteral("COM:=1"), QStringLiteral("PORT:=/tmp/station\r\nPARITY:=N\r\n")).toLatin1());
    f.close();
    const QByteArray old = qgetenv("KESTOVA_MODSERV_INI");
    qputenv("KESTOVA_MODSERV_INI", path.toLocal8Bit());
    EXPECT_EQ(modserv::path(), path);
    EXPECT_EQ(modserv::read().device(), QStringLiteral("/tmp/station"));
    qputenv("KESTOVA_MODSERV_INI", dir.filePath(QStringLiteral("missing.ini")).toLocal8Bit());
    EXPECT_EQ(modserv::read().device(), QStringLiteral("/dev/ttyS0"));
    if (old.isEmpty()) qunsetenv("KESTOVA_MODSERV_INI");
    else qputenv("KESTOVA_MODSERV_INI", old);
}
