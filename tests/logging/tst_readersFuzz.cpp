// The readers of the options, data and signature files take any bytes without harm: random and
// damaged inputs give a bounded, consistent answer and never a record that opens.
#include "logging/logFormats.h"
#include "comms/logOptions.h"
#include "logging/signatureChain.h"
#include "platform/crypto/Cipher.h"
#include "platform/crypto/StationKey.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// Gives 0 to maxLen bytes. A pick of 0 to 6 out of 0 to 9 takes the byte from the alphabet, so
// about seven in ten look like parts of a record and the rest can be any value, NUL included.
QByteArray noise(std::mt19937& rng, int maxLen) {
    std::uniform_int_distribution<int> len(0, maxLen), byte(0, 255), pick(0, 9);
    // Commas and line feeds are repeated to come up more often, which makes fields and lines
    // likelier. sizeof counts the closing NUL, so the last usable index is sizeof - 2.
    static const char alphabet[] = "0123456789,,,\r\n\n-+. /AbF";
    QByteArray b;
    const int n = len(rng);
    for (int i = 0; i < n; ++i)
        b.append(pick(rng) < 7 ? alphabet[std::uniform_int_distribution<int>(0, sizeof alphabet - 2)(rng)] : char(byte(rng)));
    return b;
}

// Makes up to three edits, each overwriting a byte, removing one or inserting a comma. The result
// can equal the input, as an overwrite may draw the byte already there, so callers compare before
// they expect a refusal.
QByteArray damage(std::mt19937& rng, QByteArray b) {
    if (b.isEmpty()) return b;
    std::uniform_int_distribution<int> what(0, 2), byte(0, 255);
    for (int k = 0; k < 3; ++k) {
        // A position inside the bytes as they are now: a removal shortens them.
        const int p = std::uniform_int_distribution<int>(0, int(b.size()) - 1)(rng);
        switch (what(rng)) {
        case 0: b[p] = char(byte(rng)); break;
        case 1: b.remove(p, 1); break;
        default: b.insert(p, ','); break;
        }
        // With nothing left the next range would be 0 to -1, which uniform_int_distribution does
        // not allow.
        if (b.isEmpty()) break;
    }
    return b;
}
}  // namespace

TEST(LogReadersFuzz, OptionsFilesGiveConsistentAnswers) {
    std::mt19937 rng(20240307);
    std::array<logopts::DeviceOptions, 128> lines{};
    // The values differ from line to line, so a shifted or swapped line shows: d = 3 gives 1, 0,
    // 4, 5 and /logs/3/.
    for (int d = 0; d < 128; ++d) lines[d] = {int16_t(d % 2), int16_t((d + 1) % 2), int16_t(d + 1), int16_t(d + 2), QStringLiteral("/logs/%1/").arg(d)};
    const QByteArray devices = logopts::formatDevices(lines);
    const QByteArray system = logopts::formatSystem({60, 1, 0, QStringLiteral("/data/")});
    for (int i = 0; i < 3000; ++i) {
        // Odd rounds read pure noise, even rounds a good file with a few bytes changed, which gets
        // further into the reader.
        const QByteArray s = i % 2 ? noise(rng, 40) : damage(rng, system);
        const auto p = logopts::parseSystem(s);
        ASSERT_GE(p.fields, 0);
        ASSERT_LE(p.fields, 4);
        ASSERT_EQ(p.ok, p.fields == 4);
        const QByteArray d = i % 2 ? noise(rng, 400) : damage(rng, devices);
        const auto q = logopts::parseDevices(d);
        ASSERT_GE(q.linesRead, 0);
        ASSERT_LE(q.linesRead, 128);
        ASSERT_EQ(q.ok, q.linesRead == 128);
        if (q.ok) {
            // What is written back from a file that still reads whole reads back the same once more.
            const QByteArray once = logopts::formatDevices(q.lines);
            const auto again = logopts::parseDevices(once);
            ASSERT_TRUE(again.ok);
            ASSERT_EQ(logopts::formatDevices(again.lines), once);
        }
    }
    // The untouched file must still read whole, or a reader that refuses everything would pass the
    // loop.
    EXPECT_TRUE(logopts::parseDevices(devices).ok);
}

TEST(LogReadersFuzz, DataAndSignatureFilesNeverYieldAForgedRecord) {
    std::mt19937 rng(7);
    Cipher c;
    c.setPassPhrase(QStringLiteral("fuzz"));
    const QString name = QStringLiteral("Run.csv");
    const auto key = stationkey::Signer::load();
    ASSERT_TRUE(key);
    const QList<QByteArray> trusted{key->publicKey()};
    QStringList sealed;
    QByteArray previous;
    for (const QString& r : {sigchain::headerRecord(), QStringLiteral("3/7/24,9:05:12 AM,Ann,File Signed,File Stopped,AB")}) {
        // Each record is sealed with the signature of the one before it, the first with an empty
        // one, so the order of this loop matters.
        sealed << *sigchain::seal(c, *key, r, name, previous);
        previous = sigchain::signatureOf(sealed.last());
    }
    // Proves that the undamaged chain opens, so a refusal below comes from the damage.
    ASSERT_TRUE(sigchain::openAll(c, trusted, sealed, name)[1].ok);
    for (int i = 0; i < 2000; ++i) {
        const QByteArray text = noise(rng, 300);
        const logfmt::DataFile f = logfmt::parseDataFile(text);
        const qsizetype lines = logfmt::splitLines(text).size();
        // The first line is not counted as a row: three lines give two rows, and empty text gives
        // none rather than -1.
        ASSERT_EQ(f.rows.size(), lines > 0 ? lines - 1 : 0);
        QStringList damaged = sealed;
        const int which = i % 2;
        // Latin-1 maps each byte to one character and back, so no damaged byte is lost or merged
        // on the way.
        damaged[which] = QString::fromLatin1(damage(rng, sealed[which].toLatin1()));
        const auto opened = sigchain::openAll(c, trusted, damaged, name);
        ASSERT_EQ(opened.size(), 2);
        if (damaged[which] != sealed[which]) {
            ASSERT_FALSE(opened[which].ok) << damaged[which].toStdString();
        }
        ASSERT_FALSE(sigchain::openAll(c, trusted, {QString::fromLatin1(noise(rng, 200))}, name)[0].ok);
        // Whatever the reader accepts must be written back with exactly five commas, that is six
        // fields, like the record sealed above.
        if (const auto r = logfmt::parseSignatureRecord(QString::fromLatin1(text))) {
            ASSERT_EQ(logfmt::signatureRecordText(*r).count(QLatin1Char(',')), 5);
        }
    }
}

// Separators and control characters turn into underscores one for one, so a CR LF pair gives two,
// while dots stay. Signature paths swap only the last extension: a dot in the folder name or at
// the start of the file name does not count as one.
TEST(LogNames, ControllerNamesStayInsideTheirFolder) {
    struct Case {
        QString name, part;
    };
    const Case cases[] = {
        {QStringLiteral("Oven 3"), QStringLiteral("Oven 3")},
        {QStringLiteral("../x"), QStringLiteral(".._x")},
        {QStringLiteral("a\\b"), QStringLiteral("a_b")},
        {QStringLiteral("tab\there"), QStringLiteral("tab_here")},
        {QString(QChar(0)) + QStringLiteral("nul\x7f"), QStringLiteral("_nul_")},
        {QStringLiteral("line\r\nend"), QStringLiteral("line__end")},
    };
    for (const Case& c : cases) EXPECT_EQ(logfmt::safeNamePart(c.name), c.part) << c.name.toStdString();
    const struct {
        QString data, sif;
    } sigs[] = {
        {QStringLiteral("/l/Line.A_1.csv"), QStringLiteral("/l/Line.A_1.sif")},
        {QStringLiteral("/l.d/Run"), QStringLiteral("/l.d/Run.sif")},
        {QStringLiteral("/l/.hidden"), QStringLiteral("/l/.hidden.sif")},
    };
    for (const auto& s : sigs) EXPECT_EQ(logfmt::signaturePath(s.data), s.sif) << s.data.toStdString();
}
