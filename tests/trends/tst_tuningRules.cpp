// Tuning register map, value encoding and tuning files, without a window.
#include "trends/loopTuningMap.h"
#include "trends/tuneFile.h"

#include "core/fileIoCls.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using tuning::Group;

namespace {
// A value is multiplied by 10 when written and by 0.1 when read, which carries one decimal through
// a whole-number register.
const tuning::Scales kTemp{1, 0.1, 10, 1};       // type 2/4/6 with factor 1
const tuning::Scales kTOneDecimal{0.1, 0.1, 10, 10};  // T-Series with factor 0.1
}  // namespace

TEST(TuningMap, GroupsAndBlocks) {
    // Types without a tuning group give no value, so callers must test the result before asking
    // for a layout.
    EXPECT_FALSE(tuning::groupOf(1).has_value());
    EXPECT_FALSE(tuning::groupOf(10).has_value());
    EXPECT_EQ(tuning::groupOf(3), Group::S530);
    EXPECT_EQ(tuning::groupOf(7), Group::S510M);
    EXPECT_EQ(tuning::groupOf(9), Group::T);
    const auto& t = tuning::layout(Group::T);
    EXPECT_EQ(t.readStart, 25);
    EXPECT_EQ(t.readCount, 14);
    // Word numbers count from the start of the reply, not from register 0. Words 12 and 13 are the
    // last two of the 14 read from 25, that is registers 37 and 38.
    EXPECT_EQ(t.word[tuning::CoolPB], 12);
    EXPECT_EQ(t.word[tuning::DeadBand], 13);
    EXPECT_EQ(tuning::layout(Group::S510M).reg, (std::array<int16_t, 5>{15, 16, 17, 32, 33}));
}

TEST(TuningMap, DecodesA530Reply) {
    // The dead band is stored with 19999 added so that it can be negative: 20019 - 19999 = 20,
    // times 0.1 is 2.0.
    const auto v = tuning::decode(Group::S530, {123, 240, 35, 5, 20019}, kTemp);
    EXPECT_DOUBLE_EQ(*v[tuning::PB], 12.3);
    EXPECT_EQ(*v[tuning::Reset], 240);
    EXPECT_DOUBLE_EQ(*v[tuning::Rate], 3.5);
    EXPECT_EQ(*v[tuning::CoolPB], 5);
    EXPECT_DOUBLE_EQ(*v[tuning::DeadBand], 2.0);
}

TEST(TuningMap, DeadBandThatOverflowsIsLeftOut) {
    // -20000 - 19999 = -39999 is below the 16-bit range. Only this value is dropped; the other
    // four are still decoded.
    const auto v = tuning::decode(Group::S530, {1, 2, 3, 4, -20000}, kTemp);
    EXPECT_FALSE(v[tuning::DeadBand].has_value());
    EXPECT_TRUE(v[tuning::CoolPB].has_value());
}

TEST(TuningMap, DeadBandReadsBackWhatWasWritten) {
    for (const auto& [g, s] : {std::pair{Group::S530, kTemp}, std::pair{Group::T, kTOneDecimal},
                               std::pair{Group::S510M, tuning::Scales{1, 1, 1, 1}}}) {
        const auto raw = tuning::encode(g, {1, 2, 3, 4, -12.4}, s);
        QVector<int16_t> words(tuning::layout(g).readCount, 0);
        // The reply is built from the layout with zeros elsewhere, so this also shows that encode
        // and decode agree on where the dead band sits.
        words[tuning::layout(g).word[tuning::DeadBand]] = *raw[tuning::DeadBand];
        // With a write factor of 1 there is no room for the decimal: -12.4 is stored as -12. A
        // factor of 10 keeps it.
        EXPECT_DOUBLE_EQ(*tuning::decode(g, words, s)[tuning::DeadBand], s.loopWrite == 1 ? -12 : -12.4);
    }
}

TEST(TuningMap, EncodingAndWhatDoesNotFit) {
    auto raw = tuning::encode(Group::S530, {12.3, 240, 3.5, 5, 2}, kTemp);
    EXPECT_EQ(*raw[tuning::PB], 123);
    EXPECT_EQ(*raw[tuning::Rate], 35);
    EXPECT_EQ(*raw[tuning::DeadBand], 20019);
    // 3276.8 times 10 is 32768, one more than a signed 16-bit register holds. The proportional
    // band is left out and not wrapped to a negative number.
    raw = tuning::encode(Group::S510M, {3276.8, 0, 0, 1, 0}, kTemp);
    EXPECT_FALSE(raw[tuning::PB].has_value());
    EXPECT_TRUE(raw[tuning::Reset].has_value());
    // Halves go to the even neighbour, so 2.5 and 3.5 do not both round up.
    EXPECT_EQ(*tuning::nearest16(2.5), 2);
    EXPECT_EQ(*tuning::nearest16(3.5), 4);
    EXPECT_EQ(tuning::encodeSetpoint(Group::S530, 100.0, kTemp), int16_t(20999));
    EXPECT_EQ(tuning::encodeSetpoint(Group::T, 100.0, {1, 0, 0, 1}), int16_t(100));
    // 12768 + 19999 is exactly 32767, the largest value that fits; a tenth more is refused. The T
    // group above adds no offset.
    EXPECT_EQ(tuning::encodeSetpoint(Group::S530, 1276.8, kTemp), int16_t(32767));
    EXPECT_FALSE(tuning::encodeSetpoint(Group::S530, 1276.9, kTemp).has_value());
}

TEST(TuningMap, AutotuneLampAndClick) {
    std::array<int16_t, 180> raw{};
    raw[5] = 2;
    EXPECT_TRUE(tuning::autotuneShownOn(Group::S530, raw));
    EXPECT_TRUE(tuning::autotuneClickStops(Group::S530, raw));
    // The lamp compares the whole word, while the click tests the bit, so the two can differ for
    // the same reading.
    raw[6] = 513;  // bit 9 set, but not exactly 512
    EXPECT_FALSE(tuning::autotuneShownOn(Group::S510M, raw));
    EXPECT_TRUE(tuning::autotuneClickStops(Group::S510M, raw));
    raw[4] = 4;
    EXPECT_FALSE(tuning::autotuneShownOn(Group::T, raw));
    // Words 5 and 6 still hold their earlier values; the T group goes by word 4.
    raw[4] = 12;
    EXPECT_TRUE(tuning::autotuneClickStops(Group::T, raw));
}

// Supplies the station's own encryption to the tuning file functions. The lambdas look up the
// services when they are called, not when they are made, since member initialisers run before
// SetUp.
class TuneFileTest : public StationTest {
protected:
    tunefile::Cipher enc = [this](const QString& t) { return services->fileIo->encryptData(t); };
    tunefile::Cipher dec = [this](const QString& t) { return services->fileIo->decryptData(t); };
};

TEST_F(TuneFileTest, NineEncipheredLinesReadBack) {
    const std::array<double, 9> v{12.3, 240, 3.5, 5, -2, 100, 0.00694444444444444, 0, 1000};
    const QStringList lines = tunefile::write(v, enc);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_FALSE(lines[0].contains(QStringLiteral("12.3")));
    const auto r = tunefile::read(lines, dec);
    ASSERT_TRUE(r.ok());
    // Compared exactly, so the text in the file must carry enough digits to rebuild
    // 0.00694444444444444.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(*r.values[size_t(i)], v[size_t(i)]) << i;
}

TEST_F(TuneFileTest, DamagedFilesKeepWhatCameBefore) {
    const std::array<double, 9> v{1, 2, 3, 4, 5, 6, 7, 8, 1000};
    const QStringList lines = tunefile::write(v, enc);
    // A short file fails, but the eight values it holds are still delivered.
    auto r = tunefile::read(lines.mid(0, 8), dec);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.count, 8);
    // 9 + 4 = 13 lines is over the limit, and then not even the good first nine are used.
    r = tunefile::read(lines + QStringList{lines[0], lines[0], lines[0], lines[0]}, dec);
    EXPECT_EQ(r.count, 0) << "13 lines: nothing applied";
    QStringList bad = lines;
    bad[3] = QStringLiteral("00FF");
    r = tunefile::read(bad, dec);
    EXPECT_EQ(r.count, 3);
    bad = lines;
    // This line deciphers correctly but is no number. Reading stops at index 6, so six values
    // remain.
    bad[6] = enc(QStringLiteral("seven"));
    EXPECT_EQ(tunefile::read(bad, dec).count, 6);
}

TEST(TuneFile, NoiseIsReadUpToItsFirstBadLine) {
    const tunefile::Cipher plain = [](const QString& t) { return t; };
    const QStringList pool = {QStringLiteral("1"), QStringLiteral(" 2.5 "), QString(), QStringLiteral("x"),
                              QStringLiteral("1e400"), QStringLiteral("-0"), QStringLiteral("3000000000")};
    quint32 seed = 11;
    // Unsigned arithmetic wraps, and the seed is fixed, so a failing run repeats exactly.
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int whole = 0;
    for (int run = 0; run < 3000; ++run) {
        QStringList lines;
        // 0 to 13 lines, which covers empty, short, complete and overlong files.
        const int n = int(next() % 14);
        for (int i = 0; i < n; ++i) lines << pool[int(next() % quint32(pool.size()))];
        const auto r = tunefile::read(lines, plain);
        ASSERT_LE(r.count, tunefile::kLines);
        for (int i = 0; i < r.count; ++i) ASSERT_TRUE(r.values[size_t(i)].has_value());
        // Leaves the cases where a line itself stopped the reading; files that merely ended early
        // or were too long are passed over.
        if (r.count < tunefile::kLines && n <= tunefile::kMaxLines && r.count < n) {
            const QString bad = lines[r.count].trimmed();
            EXPECT_TRUE(bad.isEmpty() || bad == QLatin1String("x") || bad == QLatin1String("1e400") ||
                        (r.count == 8 && bad == QLatin1String("3000000000")))
                << "stopped at a good line: " << bad.toStdString();
        }
        whole += r.ok();
    }
    // Makes sure that some runs were good throughout, or the loop would have tested refusals
    // alone.
    EXPECT_GT(whole, 0);
}
