/*
 * Checks the line cipher and file hash of fileIoCls by round trip and against outside tools run as
 * processes, Python's cryptography package and sha256sum. Text goes through encryptData to
 * upper-case hex and back through decryptData, which gives an empty string for a damaged line.
 * Failures surface in two ways: a bad line goes to the error log with no message box, while
 * hashing a missing file raises one.
 */
#include "comms/bitFuncCls.h"
#include "core/fileIoCls.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

TEST_F(StationTest, CipherRoundTripAndHexForm) {
    const fileIoCls& f = *services->fileIo;
    // The degree literal is split because C would otherwise be read as a further digit of the hex
    // escape.
    const QStringList texts = {QString(), QStringLiteral("a"), QStringLiteral("admin,Ada Lovelace,secret,3,True,12/1/2026,False"),
                               QString::fromLatin1("caf\xe9, \xb0" "C and ,,,"), QString(300, QLatin1Char('x'))};
    // The + demands at least one byte, so even the empty text must seal to something.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-F]{2})+$"));
    for (const QString& t : texts) {
        const QString sealed = f.encryptData(t);
        EXPECT_TRUE(hex.match(sealed).hasMatch()) << sealed.toStdString();
        EXPECT_EQ(f.decryptData(sealed), t);
        EXPECT_NE(f.encryptData(t), sealed);  // a fresh nonce every line
    }
}

TEST_F(StationTest, DamagedLinesDecipherToEmptyAndAreLogged) {
    const fileIoCls& f = *services->fileIo;
    const QString sealed = f.encryptData(QStringLiteral("operator,Op One,pw,1"));
    QString flipped = sealed;
    // Digit 30 lies in byte 15, past the 12 nonce bytes, so the ciphertext is hit; the swap always
    // changes the digit and keeps it valid hex.
    flipped[30] = flipped[30] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    for (const QString& bad : {flipped, sealed.left(sealed.size() - 2), QStringLiteral("XYZ"), sealed + QStringLiteral("0"), QString()})
        EXPECT_EQ(f.decryptData(bad), QString()) << bad.toStdString();
    QFile log(projectPath(QStringLiteral("errorLog.csv")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("in function fileIoCls - clsFileIO.decryptData occurred."));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(StationTest, LinesDecipherWithAnIndependentImplementation) {
    const QString sealed = services->fileIo->encryptData(QStringLiteral("line, with commas"));
    // Fixes the line layout: 12 nonce bytes, then ciphertext with its tag, no associated data. A
    // change to layout or key derivation must be made here too.
    const char* script =
        "import sys,hashlib\n"
        "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
        "k=hashlib.pbkdf2_hmac('sha256',b'quart',b'BRK Kestova line cipher',100000,16)\n"
        "b=bytes.fromhex(sys.argv[1])\n"
        "print(AESGCM(k).decrypt(b[:12],b[12:],None).decode('latin-1'),end='')\n";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), sealed});
    ASSERT_TRUE(p.waitForFinished(30000));
    if (p.exitCode() != 0 && p.readAllStandardError().contains("No module named 'cryptography'")) GTEST_SKIP() << "python3-cryptography missing";
    EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput()), QStringLiteral("line, with commas"));
}

TEST_F(StationTest, HashFileMatchesSha256sum) {
    QByteArray data;
    // Since 7 is odd, the bytes run through all 256 values, NUL and line ends included.
    for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 7);
    writeProjectFile(QStringLiteral("data.csv"), data);
    const QString path = projectPath(QStringLiteral("data.csv"));
    const QString h = services->fileIo->hashFile(path);
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {path});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(h, QString::fromLatin1(p.readAllStandardOutput().left(64)).toUpper());
    EXPECT_EQ(h.size(), 64);
    EXPECT_EQ(services->fileIo->hashFile(path), h);
    // One flipped bit at unchanged length must alter the hash.
    data[100] = static_cast<char>(data[100] ^ 1);
    writeProjectFile(QStringLiteral("data.csv"), data);
    EXPECT_NE(services->fileIo->hashFile(path), h);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(StationTest, HashOfMissingFileReportsSignatureError) {
    EXPECT_EQ(services->fileIo->hashFile(projectPath(QStringLiteral("gone.csv"))), QString());
    // Asserted, as boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error during system signature of data file.\r\nData file on disk could be corrupted."));
    EXPECT_EQ(boxes[0].style, msg::Critical);
}
