/*
 * Checks how one poll reply is spread over a device's raw register slots and turned into the
 * values its table rows show. Each table case fills the raw image and the rows with old markers,
 * sets the scale cells, decodes one reply and then compares every slot and the nearby rows, so a
 * stray write fails as surely as a missing one. The scale cells must be in place before decoding,
 * because the texts are formed from them at that moment. Further tests cover device indexes out of
 * range, replies arriving group by group and repeated replies, and the last one ties the request
 * lengths to the reply lengths decoded here.
 */
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/ControllerType.h"
#include "comms/replyDecoder.h"
#include "support/TestSupport.h"

#include <map>

namespace {
// No case sends this number as a reply word, so a slot that still holds it was not written.
constexpr int16_t kOldWord = -7777;  // every raw slot holds this before a decode
const QVariant kOldValue = QStringLiteral("old");  // every LiveValue row holds this before
const QVariant kEmpty;  // no text: the format member found no rule
constexpr int16_t kDevice = 5;  // rows 300..359; devices 4 and 6 must stay untouched

using SlotMap = std::map<int, int>;  // raw slot → reply word
// Pairs consecutive slots with consecutive words and keeps the extra pairs passed in m. span(0, 0,
// 5, {{5, 13}}) expects words 0..4 in slots 0..4 and word 13 in slot 5; words 5..12 are then
// expected nowhere.
SlotMap span(int firstSlot, int firstWord, int count, SlotMap m = {}) {
    for (int k = 0; k < count; ++k) m[firstSlot + k] = firstWord + k;
    return m;
}

using LiveMap = std::map<int, QVariant>;  // row offset → LiveValue
// Both ends are included, and entries in over replace the common value because they are applied
// last.
LiveMap fill(int from, int to, const QVariant& v, const LiveMap& over = {}) {
    LiveMap m;
    for (int k = from; k <= to; ++k) m[k] = v;
    for (const auto& [k, x] : over) m[k] = x;
    return m;
}

// Limits left out stay invalid, like an empty cell; only the cases of types 12 and 13 give them.
struct Cells {
    QVariant factor;
    QVariant lo{};
    QVariant hi{};
};
using RowMap = std::map<int, Cells>;
RowMap rows(int from, int to, const Cells& c, const RowMap& over = {}) {
    RowMap m;
    for (int k = from; k <= to; ++k) m[k] = c;
    for (const auto& [k, x] : over) m[k] = x;
    return m;
}

struct DecodeCase {
    const char* name;
    int16_t type;
    int16_t group;
    // The length is part of the check: type 2 accepts 14 words, while 13 or 15 leave slots and
    // rows untouched.
    int wordCount;                  // words in the reply
    std::map<int, int16_t> words;   // words other than the default 1000 + k
    // The factor also picks the number of decimals. Types 12 and 13 spread 0..4095 over low..high:
    // 2048 between 4 and 20 is 4 + 2048 / 4095 * 16, shown as 12.00 with factor 0.01.
    RowMap cells;                   // scale cells of the device's rows; others stay empty
    // For types 0 and 19 group g fills the 60 slots from 60 * g. Types 12 to 17 start at slot 45
    // instead, and their last expected word lands in slot 53.
    SlotMap raw;                    // expected raw slots; every other slot keeps kOldWord
    // For types 0 and 19 only group 1 writes rows, and a row without a factor becomes invalid
    // rather than keeping its old text. Halves round away from zero: -125 tenths with factor 1.0
    // show as -13.
    LiveMap live;                   // expected LiveValues; every other row keeps kOldValue
};

// Numbers and texts are kept apart because the stored type is compared too: row 2 of types 2 to 9
// holds a double in hundredths, 1234 giving 12.34, whatever its factor.
QVariant num(double v) { return QVariant(v); }
QVariant txt(const char* s) { return QVariant(QString::fromLatin1(s)); }

// Types 2 to 7, 10 and 11 send their value plus 19999, read as an unsigned word: 20249 is 250, and
// -15536 is 50000 - 19999 = 30001. The temperature types among them count tenths, so the factor
// only sets the decimals: 250 shows as 25.0 with 0.1 and as 25 with 1.0. The analog types
// multiply, so 30001 with 0.1 is 3000.1. Types 8 and 9 send plain signed words times the factor.
// In type 18 rows 2 and 5 are hundredths regardless of the factor, so -5 shows as -0.05.
const DecodeCase kCases[] = {
    {"Astrel-Vx group 0", 0, 0, 60, {}, {}, span(0, 0, 60), {}},
    {"Astrel-Vx group 1", 0, 1, 60, {{0, -125}, {1, -125}, {2, 1234}, {45, 5}, {59, -1}},
     {{0, {0.1}}, {1, {1.0}}, {2, {0.01}}, {45, {0.001}}, {59, {0.1}}}, span(60, 0, 60),
     fill(0, 59, kEmpty, {{0, txt("-12.5")}, {1, txt("-125")}, {2, txt("12.34")}, {45, txt("0.005")}, {59, txt("-0.1")}})},
    {"Astrel-Vx group 2", 0, 2, 60, {}, {}, span(120, 0, 60), {}},
    {"Quillon SM group 1", 19, 1, 60, {{10, 250}}, {{10, {0.1}}}, span(60, 0, 60), fill(0, 59, kEmpty, {{10, txt("25.0")}})},
    {"Quillon SM group 2", 19, 2, 60, {}, {}, span(120, 0, 60), {}},
    {"530 Series Temp", 2, 0, 14, {{0, 20249}, {1, 20124}, {2, 1234}, {13, 4242}}, {{0, {0.1}}, {1, {1.0}}},
     span(0, 0, 5, {{5, 13}}), {{0, txt("25.0")}, {1, txt("13")}, {2, num(12.34)}}},
    {"530 Series Temp, factor 1", 2, 0, 14, {{0, 20249}}, {{0, {1.0}}, {1, {kEmpty}}},
     span(0, 0, 5, {{5, 13}}), {{0, txt("25")}, {1, kEmpty}, {2, num(10.02)}}},
    {"530 Series Analog", 3, 0, 14, {{0, 20249}, {1, -15536}, {2, -250}}, {{0, {1.0}}, {1, {0.1}}, {2, {0.1}}},
     span(0, 0, 5, {{5, 13}}), {{0, txt("250")}, {1, txt("3000.1")}, {2, num(-2.5)}}},
    {"510 Series Temp", 4, 0, 7, {{0, -15536}, {1, 19999}, {2, 1234}}, {{0, {1.0}}, {1, {0.01}}},
     span(0, 0, 7), {{0, txt("3000")}, {1, txt("0.00")}, {2, num(12.34)}}},
    {"510 Series Analog", 5, 0, 7, {{0, 20124}, {1, 20124}, {2, 0}}, {{0, {1.0}}, {1, {0.001}}},
     span(0, 0, 7), {{0, txt("125")}, {1, txt("0.125")}, {2, num(0.0)}}},
    {"M Series Temp", 6, 0, 7, {{0, 0}, {1, -1}, {2, 10000}}, {{0, {0.1}}, {1, {1.0}}},
     span(0, 0, 7), {{0, txt("-1999.9")}, {1, txt("4554")}, {2, num(100.0)}}},
    {"M Series Analog", 7, 0, 7, {{0, 20000}, {1, 19999}, {2, 1}}, {{0, {kEmpty}}, {1, {1.0}}},
     span(0, 0, 7), {{0, kEmpty}, {1, txt("0")}, {2, num(0.01)}}},
    {"T Series Temp", 8, 0, 12, {{0, -50}, {1, 1234}, {2, 1234}}, {{0, {1.0}}, {1, {0.1}}},
     span(0, 0, 12), {{0, txt("-50")}, {1, txt("123.4")}, {2, num(12.34)}}},
    {"T Series Analog", 9, 0, 12, {{0, -32768}, {1, 5}, {2, -1}}, {{0, {0.01}}, {1, {0.001}}},
     span(0, 0, 12), {{0, txt("-327.68")}, {1, txt("0.005")}, {2, num(-0.01)}}},
    {"J72/J35 Temp", 10, 0, 5, {{0, 20249}, {1, 20249}, {2, 20249}, {3, 777}, {4, 4444}},
     {{0, {1.0}}, {1, {0.1}}, {2, {1.0}}}, span(0, 0, 3, {{3, 4}}),
     {{0, txt("25")}, {1, txt("25.0")}, {2, txt("25.0")}}},  // the output takes the SP row's decimals
    {"J72/J35 Analog", 11, 0, 5, {{0, 20249}, {1, 20000}, {2, 20100}}, {{0, {1.0}}, {1, {1.0}}, {2, {0.1}}},
     span(0, 0, 3, {{3, 4}}), {{0, txt("250")}, {1, txt("1")}, {2, txt("101")}}},
    {"DQ-44 (mA)", 12, 0, 9, {{0, 0}, {1, 4095}, {2, 2048}, {4, 4095}, {5, 100}, {6, 0}, {7, 4095}, {8, 9999}},
     rows(45, 52, {0.01, 4.0, 20.0},
          {{48, {kEmpty, 4.0, 20.0}}, {49, {1.0, 4.0, 20.0}}, {50, {0.1, 0.0, 4095.0}}, {51, {0.1, -40.0, 60.0}},
           {52, {0.001, 0.0, 10.0}}}),
     span(45, 0, 9),
     {{45, txt("4.00")}, {46, txt("20.00")}, {47, txt("12.00")}, {48, kEmpty}, {49, txt("20")}, {50, txt("100.0")},
      {51, txt("-40.0")}, {52, txt("10.000")}}},
    {"DQ-41 (V)", 13, 0, 9, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 4095}},
     rows(45, 52, {0.1, 0.0, 10.0}), span(45, 0, 9), fill(45, 52, txt("0.0"), {{52, txt("10.0")}})},
    {"DQ-42 (T/C-C)", 14, 0, 11, {{0, 125}, {1, -125}, {8, 8888}, {9, 9999}, {10, 1010}}, rows(45, 52, {1.0}),
     span(45, 0, 8, {{53, 9}}),  // words 8 and 10 are in no slot
     {{45, txt("13")}, {46, txt("-13")}, {47, txt("100")}, {48, txt("100")}, {49, txt("100")}, {50, txt("101")},
      {51, txt("101")}, {52, txt("101")}}},
    {"DQ-42 (T/C-F)", 15, 0, 11, {}, rows(45, 52, {0.1}, {{52, {0.01}}}), span(45, 0, 8, {{53, 9}}),
     {{45, txt("100.0")}, {46, txt("100.1")}, {47, txt("100.2")}, {48, txt("100.3")}, {49, txt("100.4")},
      {50, txt("100.5")}, {51, txt("100.6")}, {52, txt("100.70")}}},
    {"DQ-43 (RTD-C)", 16, 0, 7, {}, rows(45, 52, {0.1}), span(45, 0, 6, {{53, 6}}),
     {{45, txt("100.0")}, {46, txt("100.1")}, {47, txt("100.2")}, {48, txt("100.3")}, {49, txt("100.4")},
      {50, txt("100.5")}}},
    {"DQ-43 (RTD-F)", 17, 0, 7, {}, rows(45, 52, {1.0}), span(45, 0, 6, {{53, 6}}),
     fill(45, 50, txt("100"), {{50, txt("101")}})},
    {"Quillon SV", 18, 0, 57, {{35, 250}, {36, -125}, {37, 1234}, {40, 5}, {41, -32768}, {42, -5}},
     {{0, {0.1}}, {1, {1.0}}, {2, {1.0}}, {3, {0.001}}, {4, {0.01}}, {5, {1.0}}, {6, {0.1}}}, span(0, 0, 57),
     {{0, txt("25.0")}, {1, txt("-125")}, {2, txt("12.34")}, {3, txt("0.005")}, {4, txt("-327.68")}, {5, txt("-0.05")}}},
    // Nothing is written for these.
    {"Not Used", 1, 0, 14, {}, {}, {}, {}},
    {"type outside 0..19", 20, 0, 14, {}, {}, {}, {}},
    {"negative type", -1, 0, 60, {}, {}, {}, {}},
    {"Astrel-Vx group 3", 0, 3, 60, {}, {}, {}, {}},
    {"Astrel-Vx short reply", 0, 1, 57, {}, {}, {}, {}},
    {"530 Series short reply", 2, 0, 13, {}, {}, {}, {}},
    {"530 Series long reply", 2, 0, 15, {}, {}, {}, {}},
    {"Quillon SV empty reply", 18, 0, 0, {}, {}, {}, {}},
};

class DecodeTest : public StationTest {
protected:
    // Must run before each decode, since the cases share one fixture: without the reset, slots,
    // texts and scale cells of the previous case would count as results of the next.
    void prepare(const DecodeCase& c) {
        commsCls& cm = *services->comms;
        for (auto& dev : cm.rawRegisterImage) dev.fill(kOldWord);
        // Covers the device and both neighbours, rows 240..419, so that a write past either end of
        // the device's 60 rows is noticed.
        for (int row = (kDevice - 1) * 60; row < (kDevice + 2) * 60; ++row) {
            cm.tag(tagcol::LiveValue, row) = kOldValue;
            cm.tag(tagcol::DeviceType, row) = c.type;
            cm.tag(tagcol::ScaleFactor, row) = QVariant();
            cm.tag(tagcol::LowLimit, row) = QVariant();
            cm.tag(tagcol::HighLimit, row) = QVariant();
        }
        for (const auto& [k, cell] : c.cells) {
            const int row = kDevice * 60 + k;
            cm.tag(tagcol::ScaleFactor, row) = cell.factor;
            cm.tag(tagcol::LowLimit, row) = cell.lo;
            cm.tag(tagcol::HighLimit, row) = cell.hi;
        }
        // The decoder takes the type the request was sent for, never the device's current one.
        services->ctrlData->controllerType[kDevice] = c.type == 18 ? 2 : 18;
    }
};

void expectLive(const QVariant& actual, const QVariant& expected, int offset) {
    SCOPED_TRACE("row +" + std::to_string(offset));
    if (!expected.isValid()) {
        EXPECT_FALSE(actual.isValid()) << actual.toString().toStdString();
    } else if (expected.typeId() == QMetaType::Double) {
        // A failed ASSERT leaves only this function, so the caller goes on to check the remaining
        // rows.
        ASSERT_EQ(actual.typeId(), QMetaType::Double) << actual.toString().toStdString();
        EXPECT_DOUBLE_EQ(actual.toDouble(), expected.toDouble());
    } else {
        ASSERT_EQ(actual.typeId(), QMetaType::QString);
        EXPECT_EQ(actual.toString().toStdString(), expected.toString().toStdString());
    }
}
}  // namespace

TEST_F(DecodeTest, EveryFamilyPlacesItsWordsAndValues) {
    for (const DecodeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        prepare(c);
        QVector<int16_t> words(c.wordCount);
        // Different default values make a word that lands in the wrong slot visible.
        for (int k = 0; k < c.wordCount; ++k) words[k] = static_cast<int16_t>(1000 + k);
        for (const auto& [k, v] : c.words) words[k] = v;

        decodePollReply(kDevice, c.type, c.group, words);

        const commsCls& cm = *services->comms;
        for (int d = 0; d < kDevices; ++d) {
            for (int slot = 0; slot < kRawWords; ++slot) {
                // The case's slots apply to the decoded device alone; for the other devices the
                // lookup is skipped and the old word is expected everywhere.
                const auto it = d == kDevice ? c.raw.find(slot) : c.raw.end();
                const int16_t want = it != c.raw.end() ? words[it->second] : kOldWord;
                ASSERT_EQ(cm.rawRegisterImage[d][slot], want) << "device " << d << " slot " << slot;
            }
        }
        for (int row = (kDevice - 1) * 60; row < (kDevice + 2) * 60; ++row) {
            // Runs from -60 to 119; offsets outside 0..59 belong to the neighbours and must keep
            // the old value.
            const int offset = row - kDevice * 60;
            const auto it = offset >= 0 && offset < 60 ? c.live.find(offset) : c.live.end();
            expectLive(cm.tag(tagcol::LiveValue, row), it != c.live.end() ? it->second : kOldValue, offset);
        }
    }
}

TEST_F(DecodeTest, DeviceOutsideTheTableDecodesNothing) {
    prepare(kCases[0]);
    // Type 18 with 57 words is a complete reply, so the device index alone has to stop it.
    for (int16_t device : {int16_t(-1), int16_t(128), int16_t(32767)})
        decodePollReply(device, 18, 0, QVector<int16_t>(57, 1));
    for (const auto& dev : services->comms->rawRegisterImage)
        for (int16_t w : dev) ASSERT_EQ(w, kOldWord);
}

// The groups of types 0 and 19 arrive as separate replies, and the row texts are already formed
// from group 1: 22 with factor 0.1 shows as 2.2. Code that runs between groups 1 and 2 therefore
// sees new rows beside slots 120..179 from the earlier visit.
TEST_F(DecodeTest, AstrelRowsAreNewWhileTheThirdGroupStillHoldsThePreviousVisit) {
    prepare(kCases[0]);
    services->comms->tag(tagcol::ScaleFactor, kDevice * 60) = 0.1;
    decodePollReply(kDevice, 0, 0, QVector<int16_t>(60, 11));
    decodePollReply(kDevice, 0, 1, QVector<int16_t>(60, 22));
    const auto& raw = services->comms->rawRegisterImage[kDevice];
    EXPECT_EQ(raw[0], 11);
    EXPECT_EQ(raw[119], 22);
    EXPECT_EQ(raw[120], kOldWord);
    EXPECT_EQ(raw[179], kOldWord);
    EXPECT_EQ(services->comms->tag(tagcol::LiveValue, kDevice * 60).toString(), "2.2");
}

TEST_F(DecodeTest, AnUnchangedWordKeepsItsTextUntilItsFactorOrItsCellChanges) {
    // Repeated replies do not format a row again; what the row shows must still always be the
    // word with the row's factor.
    prepare(kCases[0]);
    commsCls& c = *services->comms;
    const int row = kDevice * 60 + 1;  // loop 1 SP, register 62
    c.tag(tagcol::ScaleFactor, row) = 0.1;
    QVector<int16_t> words(60, 250);
    // An invalid cell also reads as an empty text here, so the step without a factor checks
    // isValid instead.
    const auto live = [&] { return c.tag(tagcol::LiveValue, row).toString(); };
    decodePollReply(kDevice, 0, 1, words);
    EXPECT_EQ(live(), QStringLiteral("25.0"));
    decodePollReply(kDevice, 0, 1, words);
    EXPECT_EQ(live(), QStringLiteral("25.0"));
    c.tag(tagcol::ScaleFactor, row) = 0.01;  // the factor changes (Device Setup): the next reply shows it
    decodePollReply(kDevice, 0, 1, words);
    EXPECT_EQ(live(), QStringLiteral("2.50"));
    c.tag(tagcol::LiveValue, row) = QStringLiteral("2.50x");  // another writer (a completed write, simulation)
    decodePollReply(kDevice, 0, 1, words);
    EXPECT_EQ(live(), QStringLiteral("2.50"));
    c.tag(tagcol::LiveValue, row) = 17.0f;  // simulation's numbers
    decodePollReply(kDevice, 0, 1, words);
    EXPECT_EQ(live(), QStringLiteral("2.50"));
    // Word 1 of group 1 belongs to this row; with the factor still at 0.01, 251 must show as 2.51.
    words[1] = 251;
    decodePollReply(kDevice, 0, 1, words);
    EXPECT_EQ(live(), QStringLiteral("2.51"));
    c.tag(tagcol::ScaleFactor, row) = QVariant();  // no factor: no text, and none kept
    decodePollReply(kDevice, 0, 1, words);
    EXPECT_FALSE(c.tag(tagcol::LiveValue, row).isValid());
    // The word is still 251, so this also proves that a returning factor brings the text back
    // without a new value. The cell holds an int here, which must work like a double.
    c.tag(tagcol::ScaleFactor, row) = 1;
    decodePollReply(kDevice, 0, 1, words);
    EXPECT_EQ(live(), QStringLiteral("251"));
}

// The one read request per controller type, as the polling engine sends it.
TEST(PollRequestTable, OneRequestPerType) {
    struct Row { int16_t type, group, start, count; };
    // The counts must match the lengths the decoder accepts, such as 14 for type 2 and 57 for type
    // 18, or a good reply would be dropped; change both together. For types 0 and 19 group g
    // starts at register 60 * g + 1, so register 62 is raw slot 61.
    const Row table[] = {
        {0, 0, 1, 60},   {0, 1, 61, 60},   {0, 2, 121, 60},  {19, 0, 1, 60}, {19, 1, 61, 60}, {19, 2, 121, 60},
        {2, 0, 129, 14}, {3, 0, 129, 14},  {4, 0, 65, 7},    {5, 0, 65, 7},  {6, 0, 65, 7},   {7, 0, 65, 7},
        {8, 0, 129, 12}, {9, 0, 129, 12},  {10, 0, 129, 5},  {11, 0, 129, 5}, {12, 0, 2, 9},  {13, 0, 2, 9},
        {14, 0, 2, 11},  {15, 0, 2, 11},   {16, 0, 2, 7},    {17, 0, 2, 7},  {18, 0, 1, 57},
    };
    for (const Row& r : table) {
        const auto req = pollRequestFor(r.type, r.group);
        // Stops the test before the empty optional is dereferenced below.
        ASSERT_TRUE(req.has_value()) << r.type << "/" << r.group;
        EXPECT_EQ(req->startRegister, r.start) << r.type << "/" << r.group;
        EXPECT_EQ(req->registerCount, r.count) << r.type << "/" << r.group;
        EXPECT_EQ(pollGroupsFor(r.type), r.type == 0 || r.type == 19 ? 3 : 1);
    }
    // Type 1 and types outside 0..19 have no request, which matches the decoder writing nothing
    // for them; the same holds for groups outside 0..2.
    for (int16_t type : {int16_t(1), int16_t(20), int16_t(-1)}) EXPECT_FALSE(pollRequestFor(type, 0)) << type;
    EXPECT_FALSE(pollRequestFor(0, 3));
    EXPECT_FALSE(pollRequestFor(19, -1));
}
