// The readers take any text: damaged files end a read with its message, never a crash, and the
// writers still give whole files.
#include "configurator/CfgFiles.h"
#include "configurator/ConfigGrid.h"
#include "configurator/ModservFile.h"
#include "configurator/TagTable.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {
// Feeds random lines to the configurator's readers and checks what must hold whether or not a read
// succeeds: bounded results, and writers that still give files of full length. The second test
// uses a complete, numbered tag file instead, to pin each line to its cell. The generator is
// passed by reference and seeded with a fixed number, so a failing run repeats exactly.
QString randomLine(QRandomGenerator& g) {
    // There is no line feed here, so joining lines with one later keeps their number.
    static const QString alphabet = QStringLiteral("0123456789-.,,,eE TrueFalsx\t\r\xe9");
    QString s;
    const int n = g.bounded(0, 40);
    for (int i = 0; i < n; ++i) s += alphabet[g.bounded(alphabet.size())];
    return s;
}
QStringList randomLines(QRandomGenerator& g, int max) {
    QStringList l;
    const int n = g.bounded(0, max);
    for (int i = 0; i < n; ++i) l << randomLine(g);
    return l;
}
}  // namespace

TEST(ReaderFuzz, RandomTextNeverBreaksTheReadersOrTheWritersShape) {
    QRandomGenerator g(20);
    const struct { const char* name; int columns; } files[] = {
        {"ctrlNum", 8}, {"Options", 64}, {"OptionsEnable", 64}, {"diNames", 16}, {"doNames", 32}, {"procAlmNames", 30}};
    for (int round = 0; round < 200; ++round) {
        for (const auto& f : files) {
            ConfigGrid grid(128, f.columns);
            int rows = 0;
            const QStringList in = randomLines(g, 140);
            const bool ok = cfgfiles::fill(QString::fromLatin1(f.name), in, grid, [&](int) { ++rows; }, {});
            // Up to 139 lines come in, so both short and long input occurs. Fewer than 128 must
            // fail, and success must have reported all 128 rows.
            EXPECT_TRUE(in.size() >= 128 || !ok);
            EXPECT_TRUE(!ok || rows == 128);
            EXPECT_EQ(cfgfiles::lines(QString::fromLatin1(f.name), grid).size(), 128);
        }
        int items = 0;
        cfgfiles::readScreens(randomLines(g, 40), [&](const cfgfiles::ScreenItem&, bool) { ++items; });
        EXPECT_LE(items, 36);
        ModservFile m;
        int port = 0;
        QByteArray bytes = randomLines(g, 30).join(QLatin1Char('\n')).toLatin1();
        const bool ok = m.parse(bytes, port);
        EXPECT_TRUE(port >= -1 && port <= 23);
        // A failed parse must set the port to -1, not leave the 0 it was given.
        EXPECT_TRUE(ok || port == -1);
        EXPECT_GE(m.bytes().count('\n'), 24);
    }
    TagTable t;
    // At most 499 lines are far below the 7680 * 11 = 84480 needed, so the read is short every
    // time, yet the table still writes every record.
    EXPECT_EQ(t.parse(randomLines(g, 500)), TagTable::kShort);
    EXPECT_EQ(t.lines().size(), 7680 * 11);
}

TEST(TagTableLayout, ElevenLinesPerRecordWithoutTheLiveValue) {
    QStringList in;
    // Each line names its own record and position, so a shifted line shows up as a wrong text: 7.4
    // is record 7, fifth line.
    for (int r = 0; r < 7680; ++r)
        for (int c = 0; c < 11; ++c) in << QStringLiteral("%1.%2").arg(r).arg(c);
    TagTable t;
    ASSERT_EQ(t.parse(in + QStringList{QStringLiteral("after the last record")}), 0);
    EXPECT_EQ(t.cell(tagcols::DeviceType, 7), QStringLiteral("7.4"));
    EXPECT_EQ(t.cell(tagcols::LiveValue, 7), QString());
    EXPECT_EQ(t.cell(tagcols::DeviceLog, 7), QStringLiteral("7.6"));
    EXPECT_EQ(t.cell(tagcols::HighLimit, 7679), QStringLiteral("7679.10"));
    // The surplus line is dropped and the live value adds none, so the output equals the input.
    EXPECT_EQ(t.lines(), in);
}
