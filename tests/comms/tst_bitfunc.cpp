/*
 * Pins down how 16-bit and 32-bit register values are split, joined, tested bit by bit and turned
 * into text or bytes. The first tests call static helpers on literal tables and share no state;
 * inverse operations are mostly checked on the same rows, so a change to one side shows up against
 * the other. The sign bit is the recurring edge case, because words are signed while bytes and
 * unsigned readings must not come out negative. The last tests write a controller type and raw
 * register words into the services and read the schedule name back from them.
 */
#include "comms/bitFuncCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// Lets the tables write bytes as 0..255; the cast keeps the bit pattern where char is signed, so
// 255 is stored as the byte 0xFF.
QByteArray bytes(std::initializer_list<int> v) {
    QByteArray b;
    for (int x : v) b.append(static_cast<char>(x));
    return b;
}
}  // namespace

// Splitting and joining use the same rows: 4660 is 0x1234, so the low byte is 52, the high byte is
// 18, and joining them low byte first gives 4660 again.
TEST(BitFunc, BytesOfAWord) {
    struct Case { int16_t word; int lo, hi; };
    const Case cases[] = {{-1, 255, 255}, {4660, 0x34, 0x12}, {0, 0, 0}, {-32768, 0, 128}, {255, 255, 0}, {-256, 0, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(bitFuncCls::ByteLo(c.word), c.lo) << c.word;
        EXPECT_EQ(bitFuncCls::ByteHi(c.word), c.hi) << c.word;  // 0..255 also for a negative word
        EXPECT_EQ(bitFuncCls::MakeWord(static_cast<uint8_t>(c.lo), static_cast<uint8_t>(c.hi)), c.word) << c.word;
    }
    EXPECT_EQ(bitFuncCls::MakeWord(255, 255), -1);
    EXPECT_EQ(bitFuncCls::MakeWord(52, 18), 4660);
    EXPECT_EQ(bitFuncCls::MakeWord(0, 128), -32768);
    EXPECT_EQ(bitFuncCls::MakeWord(255, 127), 32767);
}

// The unsigned reading adds 65536 to a negative word, so -15536 reads as 50000, and the way back
// keeps the bits instead of clamping to 32767.
TEST(BitFunc, SignedAndUnsignedReadingsOfAWord) {
    struct Case { int16_t word; int32_t asLong; };
    const Case cases[] = {{-1, 65535}, {0, 0}, {32767, 32767}, {-32768, 32768}, {-15536, 50000}, {1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(bitFuncCls::intToLong(c.word), c.asLong) << c.word;
        EXPECT_EQ(bitFuncCls::longToInt(c.asLong), c.word) << c.asLong;
    }
    EXPECT_EQ(bitFuncCls::longToInt(65535), -1);
    EXPECT_EQ(bitFuncCls::longToInt(70000), 4464);  // the low 16 bits
    EXPECT_EQ(bitFuncCls::longToInt(32768), -32768);
    EXPECT_EQ(bitFuncCls::longToInt(-1), -1);
}

// The low word must be joined without its sign: -1 and 1 give 65535 + 65536 = 131071, while a
// sign-extended low word would spill into the high half.
TEST(BitFunc, WordsOfADoubleWord) {
    struct Case { int32_t d; int16_t lo, hi; int32_t loAsLong, hiAsLong; };
    const Case cases[] = {
        {65535, -1, 0, 65535, 0},        {-65536, 0, -1, 0, 65535},     {131071, -1, 1, 65535, 1},
        {-1, -1, -1, 65535, 65535},      {kMin32, 0, -32768, 0, 32768}, {kMax32, -1, 32767, 65535, 32767},
        {0x12345678, 0x5678, 0x1234, 0x5678, 0x1234},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitFuncCls::LoWord(c.d), c.lo) << c.d;
        EXPECT_EQ(bitFuncCls::HiWord(c.d), c.hi) << c.d;
        EXPECT_EQ(bitFuncCls::LoWordAsLong(c.d), c.loAsLong) << c.d;
        EXPECT_EQ(bitFuncCls::HiWordAsLong(c.d), c.hiAsLong) << c.d;
        EXPECT_EQ(bitFuncCls::MakeDWord(c.lo, c.hi), c.d) << c.d;
    }
    EXPECT_EQ(bitFuncCls::MakeDWord(-1, 1), 131071);
}

TEST(BitFunc, ExamineBits) {
    struct Case { int16_t word; int16_t bit; bool set; };
    const Case cases[] = {{-32768, 15, true}, {4, 2, true}, {4, 1, false}, {-1, 0, true}, {-1, 15, true},
                          {32767, 15, false}, {32767, 14, true}, {0, 0, false}, {1, 0, true}, {-2, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(bitFuncCls::ExamineBitInt(c.word, c.bit), c.set) << c.word << " bit " << c.bit;

    // Bits 15 and 16 are the border between the two words: 65536 has only bit 16 set and 32768
    // only bit 15.
    struct LongCase { int32_t d; int16_t bit; bool set; };
    const LongCase longCases[] = {{kMin32, 31, true}, {kMin32, 30, false}, {kMax32, 31, false}, {kMax32, 30, true},
                                  {-1, 31, true},     {-1, 16, true},      {65536, 16, true},   {65536, 15, false},
                                  {32768, 15, true},  {0, 0, false}};
    for (const LongCase& c : longCases)
        EXPECT_EQ(bitFuncCls::ExamineBitIntLong(c.d, c.bit), c.set) << c.d << " bit " << c.bit;
}

// Setting a set bit or clearing a clear one must change nothing, as in 5 with bit 0 set. Bit 15
// moves a word across zero: clearing it in -1 leaves 32767.
TEST(BitFunc, SetAndClearBits) {
    struct Case { int16_t word; int16_t bit; int16_t set, cleared; };
    const Case cases[] = {{0, 15, -32768, 0},       {-1, 15, -1, 32767},  {-32768, 15, -32768, 0},
                          {5, 0, 5, 4},             {0, 3, 8, 0},         {-1, 0, -1, -2},
                          {32767, 14, 32767, 16383}, {-32768, 0, -32767, -32768}};
    for (const Case& c : cases) {
        EXPECT_EQ(bitFuncCls::SetBitInt(c.word, c.bit), c.set) << c.word << " bit " << c.bit;
        EXPECT_EQ(bitFuncCls::ClearBitInt(c.word, c.bit), c.cleared) << c.word << " bit " << c.bit;
    }
    struct LongCase { int32_t d; int16_t bit; int32_t set, cleared; };
    const LongCase longCases[] = {{0, 31, kMin32, 0},       {-1, 31, -1, kMax32}, {0, 15, 32768, 0},
                                  {0, 16, 65536, 0},        {-1, 0, -1, -2},      {kMin32, 31, kMin32, 0},
                                  {65535, 16, 131071, 65535}};
    for (const LongCase& c : longCases) {
        EXPECT_EQ(bitFuncCls::SetBitLong(c.d, c.bit), c.set) << c.d << " bit " << c.bit;
        EXPECT_EQ(bitFuncCls::ClearBitLong(c.d, c.bit), c.cleared) << c.d << " bit " << c.bit;
    }
}

// 16961 is 0x4241, so the low byte 0x41 comes first and gives "AB". A zero byte turns into a
// blank, which keeps the result at two characters.
TEST(BitFunc, WordToTwoCharactersLowByteFirst) {
    struct Case { int16_t word; const char16_t* text; };
    const Case cases[] = {{16961, u"AB"}, {65, u"A "}, {0, u"  "}, {0x4100, u" A"}, {0x2020, u"  "},
                          {static_cast<int16_t>(0xC1E9), u"\u00e9\u00c1"}};  // Latin-1 above 127
    for (const Case& c : cases)
        EXPECT_EQ(bitFuncCls::wordToChrs(c.word).toStdU16String(), std::u16string(c.text)) << c.word;
}

// Digits are taken in pairs, and an odd last digit is a byte of its own, so "ABC" gives 171 and
// 12. A pair counts only up to its first non-hex character: "1G" is 1 and "G1" is 0, not an error.
TEST(BitFunc, HexTextAndBytes) {
    struct Case { const char* hex; QByteArray bytes; };
    const Case cases[] = {
        {"0AFF", bytes({10, 255})}, {"ABC", bytes({171, 12})}, {"7f", bytes({127})}, {"1G", bytes({1})},
        {"G1", bytes({0})},         {"", QByteArray()},        {"00", bytes({0})},   {"ff00Aa", bytes({255, 0, 170})},
        {"F", bytes({15})},
    };
    for (const Case& c : cases) EXPECT_EQ(bitFuncCls::HexToBinary(QString::fromLatin1(c.hex)), c.bytes) << c.hex;

    EXPECT_EQ(bitFuncCls::BinaryToHex(bytes({10, 255})).toStdString(), "0AFF");
    EXPECT_EQ(bitFuncCls::BinaryToHex(QByteArray()).toStdString(), "");
    // Every byte value goes through both directions; 512 characters prove that small values keep
    // their leading zero.
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString hex = bitFuncCls::BinaryToHex(all);
    EXPECT_EQ(hex.size(), 512);
    EXPECT_EQ(hex, hex.toUpper());
    EXPECT_EQ(bitFuncCls::HexToBinary(hex), all);
}

// The schedule name a controller keeps two characters per register, first character low.
class SchedNameTest : public StationTest {
protected:
    void load(int16_t device, int16_t type, int firstWord, std::vector<int16_t> words) {
        services->ctrlData->controllerType[device] = type;
        auto& raw = services->comms->rawRegisterImage[device];
        // With the surroundings filled, a read that starts too early or runs too long puts an X
        // into the name.
        raw.fill(0x5858);  // "XX" around the name words
        for (size_t k = 0; k < words.size(); ++k) raw[firstWord + k] = words[k];
    }
    std::string name(int16_t device) { return services->bitFunc->getSchedName(device).toStdString(); }
};

// Types 0 and 19 keep the name in five words from slot 18, type 18 in seven from slot 16; the
// other types listed give an empty name even with text in those slots. 25940 is 0x6554, "Te", and
// 29811 is 0x7473, "st".
TEST_F(SchedNameTest, NameByFamily) {
    struct Case { const char* what; int16_t type; int first; std::vector<int16_t> words; const char* name; };
    const Case cases[] = {
        {"Astrel-Vx", 0, 18, {25940, 29811, 0, 0, 0}, "Test"},
        {"Quillon SM", 19, 18, {25940, 29811, 0x2020, 0x2020, 0x2020}, "Test"},
        {"blank inside stays, both ends go", 0, 18, {0x4120, 0x4220, 0x4320, 0, 0x2000}, "A B C"},
        {"ten characters", 0, 18, {0x3130, 0x3332, 0x3534, 0x3736, 0x3938}, "0123456789"},
        {"Quillon SV, fourteen characters", 18, 16, {0x6261, 0x6463, 0x6665, 0x6867, 0x6a69, 0x6c6b, 0x6e6d}, "abcdefghijklmn"},
        {"single-loop family", 2, 18, {25940, 29811, 0, 0, 0}, ""},
        {"Not Used", 1, 18, {25940, 29811, 0, 0, 0}, ""},
        {"DQ module", 14, 18, {25940, 29811, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        load(7, c.type, c.first, c.words);
        EXPECT_EQ(name(7), c.name) << c.what;
    }
    // Indexes just outside the device table give an empty name.
    EXPECT_EQ(name(-1), "");
    EXPECT_EQ(name(128), "");
}

TEST_F(SchedNameTest, OnlyBlanksAreTrimmed) {
    // A tab or a Latin-1 no-break space at the end is part of the name, not a blank.
    load(3, 0, 18, {25940, 29811, 0x09, 0, 0});
    EXPECT_EQ(services->bitFunc->getSchedName(3).toStdU16String(), u"Test\t");
    // The low byte 0x41 is the A and the high byte 0xA0 the no-break space. QString::trimmed would
    // drop this space and the tab above, so it cannot replace the trimming of plain blanks.
    load(3, 0, 18, {static_cast<int16_t>(0xA041), 0, 0, 0, 0});
    EXPECT_EQ(services->bitFunc->getSchedName(3).toStdU16String(), u"A\u00a0");
}
