/*
 * Checks how raw controller words become display text, and how scales, decimals, limits and
 * setpoint registers are looked up. The number formatting in numtext is tested directly. The
 * members of scalingCls are static but read the shared tag table by row, so a test first fills the
 * cells with setRow, then calls the member and compares. Register lookups depend on the controller
 * type held in ctrlDataCls instead. A result without a value means that no rule applied, which is
 * different from a text such as 0.
 */
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/numberText.h"
#include "comms/scalingCls.h"
#include "support/TestSupport.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {
// An invalid QVariant, not an empty string. In the case tables it also serves as an empty cell for
// a factor, type or limit.
const QVariant kEmpty;  // no text: the result when no rule applies

// Cells of one tagDatabase row that the scaling reads.
struct RowCells {
    QVariant factor;
    // The defaults allow a short list: setRow(kRow, {c.factor}) leaves the type and both limits
    // empty.
    QVariant type{};
    QVariant lo{};
    QVariant hi{};
};

class ScalingTest : public StationTest {
protected:
    // All four cells are written on each call, so nothing from the case before stays in the row.
    void setRow(int row, const RowCells& c) {
        commsCls& cm = *services->comms;
        cm.tag(tagcol::ScaleFactor, row) = c.factor;
        cm.tag(tagcol::DeviceType, row) = c.type;
        cm.tag(tagcol::LowLimit, row) = c.lo;
        cm.tag(tagcol::HighLimit, row) = c.hi;
    }
    static constexpr int kRow = 421;  // any row; device 7, offset 1
};

// An expected text, or kEmpty, against a format member's result.
void expectText(const QVariant& actual, const QVariant& expected, const QString& what) {
    SCOPED_TRACE(what.toStdString());
    // toString on an invalid variant gives an empty string, so a missing result must be told apart
    // by isValid before any text is compared.
    if (!expected.isValid()) {
        EXPECT_FALSE(actual.isValid()) << "got " << actual.toString().toStdString();
        return;
    }
    // toString would also turn a number into text, so the type is checked first: a result stored
    // as a double must not pass for formatted text.
    ASSERT_EQ(actual.typeId(), QMetaType::QString);
    EXPECT_EQ(actual.toString().toStdString(), expected.toString().toStdString());
}
}  // namespace

// The default locale is set to German to show that the output ignores it: 1234567.25 with one
// decimal must be 1234567.3, without a comma or grouping.
TEST(NumberText, FixedDecimalsHalvesAwayFromZeroNoGroupingPointAlways) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // comma and grouping there
    struct Case { double value; int decimals; const char* text; };
    // Halves are judged on the decimal number as written, not on its binary value. The double
    // nearest to 1.005 lies slightly below it and would round to 1.00, yet 1.01 is expected; 9.995
    // likewise has to carry up to 10.00.
    const Case cases[] = {
        {2.5, 0, "3"},        {-2.5, 0, "-3"},      {3.5, 0, "4"},          {0.5, 0, "1"},
        {1.005, 2, "1.01"},   {0.125, 2, "0.13"},   {-0.125, 2, "-0.13"},   {9.995, 2, "10.00"},
        {99.5, 0, "100"},     {0.0, 2, "0.00"},     {0.05, 1, "0.1"},       {0.04, 1, "0.0"},
        {1234567.5, 0, "1234568"}, {1234567.25, 1, "1234567.3"}, {1e20, 0, "100000000000000000000"},
        {12.002075702075702, 2, "12.00"}, {0.001, 3, "0.001"}, {7, 3, "7.000"},
        {-0.4, 0, "0"},  // a value that rounds to zero shows no sign
        {-0.0, 1, "0.0"},
    };
    for (const Case& c : cases) {
        const auto s = numtext::fixed(c.value, c.decimals);
        ASSERT_TRUE(s.has_value()) << c.value;
        EXPECT_EQ(*s, QString::fromLatin1(c.text)) << c.value << " with " << c.decimals;
    }
    // These values have no digits to show, so the optional comes back empty.
    EXPECT_FALSE(numtext::fixed(std::numeric_limits<double>::quiet_NaN(), 2));
    EXPECT_FALSE(numtext::fixed(std::numeric_limits<double>::infinity(), 0));
    QLocale::setDefault(QLocale::c());
}

TEST(NumberText, ExactDecimalOfAScaledWord) {
    struct Case { int64_t mantissa; int scale; int decimals; const char* text; };
    const Case cases[] = {
        {-125, 1, 1, "-12.5"}, {5, 3, 3, "0.005"}, {-5, 3, 3, "-0.005"}, {0, 2, 2, "0.00"},
        {-32768, 2, 2, "-327.68"}, {32767, 3, 3, "32.767"}, {125, 1, 0, "13"}, {-125, 1, 0, "-13"},
        {124, 1, 0, "12"}, {25, 1, 0, "3"}, {-25, 1, 0, "-3"}, {4, 1, 0, "0"}, {-4, 1, 0, "0"},
        {125, 1, 2, "12.50"}, {95, 1, 0, "10"}, {-999, 2, 1, "-10.0"}, {42, 0, 0, "42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numtext::fixedDecimal(c.mantissa, c.scale, c.decimals), QString::fromLatin1(c.text))
            << c.mantissa << "e-" << c.scale << " with " << c.decimals;
}

// scaleNone does not pass the word through: like scaleTen it divides by ten, but then it rounds to
// a whole number, so 24 is 2.4 and shows as 2.
TEST_F(ScalingTest, FixedScales) {
    EXPECT_EQ(scalingCls::scaleHun(1234), "12.34");
    EXPECT_EQ(scalingCls::scaleHun(5), "0.05");
    EXPECT_EQ(scalingCls::scaleHun(-5), "-0.05");
    EXPECT_EQ(scalingCls::scaleHun(-32768), "-327.68");
    EXPECT_EQ(scalingCls::scaleTen(-1), "-0.1");
    EXPECT_EQ(scalingCls::scaleTen(32767), "3276.7");
    EXPECT_EQ(scalingCls::scaleNone(25), "3");   // 2.5 rounds away from zero
    EXPECT_EQ(scalingCls::scaleNone(-25), "-3");
    EXPECT_EQ(scalingCls::scaleNone(24), "2");
}

// The factor rule of formatVals, shared by formatTLoopVals.
TEST_F(ScalingTest, FactorRuleOfFormatValsAndFormatTLoopVals) {
    // The factor sets both the value and the number of decimals: -125 at 0.01 is -1.25, and 0 at
    // 0.01 is 0.00. Only 1, 0.1, 0.01 and 0.001 give a text here; 0.5, 0 and 10 give none.
    struct Case { int16_t raw; QVariant factor; QVariant text; };
    const Case cases[] = {
        {-125, 0.1, "-12.5"}, {-125, 1.0, "-125"}, {-125, 0.01, "-1.25"}, {-125, kEmpty, kEmpty},
        {5, 0.001, "0.005"},  {-5, 0.001, "-0.005"}, {0, 0.01, "0.00"}, {0, 1.0, "0"},
        {32767, 0.001, "32.767"}, {-32768, 0.01, "-327.68"}, {250, 0.1, "25.0"},
        {5, 0.5, kEmpty}, {5, 0.0, kEmpty}, {5, 10.0, kEmpty},
        {5, QString("0.01"), "0.05"},  // a factor held as text is still compared as a number
        {5, QString(""), kEmpty}, {5, QString("abc"), kEmpty},
    };
    for (const Case& c : cases) {
        // The type cell stays empty, so both members must manage with the factor alone.
        setRow(kRow, {c.factor});
        const QString what = QString("raw %1 factor %2").arg(c.raw).arg(c.factor.toString());
        expectText(scalingCls::formatVals(c.raw, kRow), c.text, what);
        expectText(scalingCls::formatTLoopVals(c.raw, kRow), c.text, what);
    }
}

// The single-loop families' offset of 19999 and the temperature/analog split at factor 1.
TEST_F(ScalingTest, OffsetRuleOfFormatLoopVals) {
    // The value is raw - 19999, then scaled. For raw 20124 that is 125: at factor 1 the even types
    // 2 to 10 take it as tenths, 12.5, and show 13, while the odd types 3 to 11 show 125. Other
    // types give no text at factor 1. The raw word is an int32_t here because words above 32767
    // count as positive.
    struct Case { int32_t raw; QVariant factor; int type; QVariant text; };
    const Case cases[] = {
        {19999, 1.0, 2, "0"},    {19999, 1.0, 3, "0"},     {19999, 0.1, 2, "0.0"},
        {20124, 1.0, 2, "13"},   {20124, 1.0, 3, "125"},   {20249, 0.1, 2, "25.0"}, {20249, 1.0, 2, "25"},
        {20124, 1.0, 4, "13"},   {20124, 1.0, 6, "13"},    {20124, 1.0, 8, "13"},   {20124, 1.0, 10, "13"},
        {20124, 1.0, 5, "125"},  {20124, 1.0, 7, "125"},   {20124, 1.0, 9, "125"},  {20124, 1.0, 11, "125"},
        {20124, 1.0, 0, kEmpty}, {20124, 1.0, 12, kEmpty}, {20124, 1.0, 1, kEmpty}, {20124, 1.0, 18, kEmpty},
        {50000, 0.1, 4, "3000.1"},  // the word read as 0..65535, not as -15536
        {50000, 1.0, 4, "3000"},    {65535, 0.001, 5, "45.536"}, {0, 0.01, 5, "-199.99"},
        {0, 1.0, 3, "-19999"},      {0, 1.0, 2, "-2000"},
        // halves of tenths away from zero
        {20004, 1.0, 2, "1"}, {19994, 1.0, 2, "-1"}, {20014, 1.0, 2, "2"}, {20024, 1.0, 2, "3"},
        {19974, 1.0, 2, "-3"}, {19995, 1.0, 2, "0"},
        {20124, 0.01, 0, "1.25"},   // factors other than 1 do not look at the type
        {20124, 0.5, 2, kEmpty}, {20124, kEmpty, 2, kEmpty},
    };
    for (const Case& c : cases) {
        setRow(kRow, {c.factor, c.type});
        expectText(scalingCls::formatLoopVals(c.raw, kRow), c.text,
                   QString("raw %1 factor %2 type %3").arg(c.raw).arg(c.factor.toString()).arg(c.type));
    }
    // At factor 1 the type decides between tenths and whole units, so an empty type cell leaves no
    // rule to apply.
    setRow(kRow, {1.0, kEmpty});  // no type at all
    expectText(scalingCls::formatLoopVals(20124, kRow), kEmpty, "empty type");
}

// 12-bit analog inputs: LowLimit at 0 to HighLimit at 4095; the factor only picks the decimals.
TEST_F(ScalingTest, AnalogCardSpansTheLimits) {
    // The line is lo + (hi - lo) * raw / 4095. Raw 5000 on 4 to 20 gives 4 + 16 * 5000 / 4095 =
    // 23.54, shown as 23.5 at factor 0.1, so values past the ends are not clamped. Limits may run
    // downwards, as 100 to -100 does. An empty limit counts as 0, but one holding text that is no
    // number gives no result.
    struct Case { int32_t raw; QVariant factor; QVariant lo; QVariant hi; QVariant text; };
    const Case cases[] = {
        {0, 0.01, 4.0, 20.0, "4.00"},    {4095, 0.01, 4.0, 20.0, "20.00"}, {2048, 0.01, 4.0, 20.0, "12.00"},
        {2048, 0.001, 4.0, 20.0, "12.002"}, {4095, 1.0, 4.0, 20.0, "20"},  {0, 0.1, 4.0, 20.0, "4.0"},
        {5000, 0.1, 4.0, 20.0, "23.5"},  {-4095, 1.0, 4.0, 20.0, "-12"},   // extrapolated on the line
        {4095, 1.0, 100.0, -100.0, "-100"}, {4095, 0.1, 0.0, 10.0, "10.0"},
        {2048, 0.01, kEmpty, kEmpty, "0.00"},  // empty limits count as 0
        {4095, 0.1, kEmpty, 10.0, "10.0"},
        {5, 1.0, 0.0, 2047.5, "3"}, {-5, 1.0, 0.0, 2047.5, "-3"},  // 2.5 and -2.5: away from zero
        {2048, 0.5, 4.0, 20.0, kEmpty}, {2048, kEmpty, 4.0, 20.0, kEmpty},
        {2048, 0.01, QString("x"), 20.0, kEmpty},
    };
    for (const Case& c : cases) {
        setRow(kRow, {c.factor, 12, c.lo, c.hi});
        expectText(scalingCls::formatAnalogCard(c.raw, kRow), c.text,
                   QString("raw %1 factor %2 lo %3 hi %4")
                       .arg(c.raw).arg(c.factor.toString(), c.lo.toString(), c.hi.toString()));
    }
}

// Thermocouple and RTD inputs: tenths; two decimals for any factor but 1 and 0.1, never empty.
TEST_F(ScalingTest, TempCardTenthsWithTheFactorsDecimals) {
    // The factor does not multiply here: 125 stands for 12.5 in each case and only the digits
    // shown change, from 13 to 12.5 to 12.50.
    struct Case { int32_t raw; QVariant factor; const char* text; };
    const Case cases[] = {
        {125, 1.0, "13"},   {125, 0.1, "12.5"},  {125, 0.01, "12.50"}, {125, 0.001, "12.50"},
        {125, kEmpty, "12.50"}, {125, 0.5, "12.50"}, {125, QString("abc"), "12.50"},
        {-125, 1.0, "-13"}, {-5, 1.0, "-1"},     {4, 1.0, "0"},         {-32768, 0.1, "-3276.8"},
        {0, 0.1, "0.0"},
    };
    for (const Case& c : cases) {
        setRow(kRow, {c.factor, 14});
        EXPECT_EQ(scalingCls::formatTempCard(c.raw, kRow), QString::fromLatin1(c.text))
            << "raw " << c.raw << " factor " << c.factor.toString().toStdString();
    }
}

TEST_F(ScalingTest, UnknownScaleFactorGivesNoText) {
    // The last factor is off by 1e-12, which shows that factors are compared exactly, without a
    // tolerance.
    for (const QVariant& factor : {QVariant(0.5), QVariant(), QVariant(QString("abc")), QVariant(0.1 + 1e-12)}) {
        setRow(kRow, {factor, 2, 0.0, 100.0});
        const QString what = "factor " + factor.toString();
        expectText(scalingCls::formatVals(100, kRow), kEmpty, what);
        expectText(scalingCls::formatTLoopVals(100, kRow), kEmpty, what);
        expectText(scalingCls::formatLoopVals(20124, kRow), kEmpty, what);
        expectText(scalingCls::formatAnalogCard(100, kRow), kEmpty, what);
        // The temperature card is the exception: it falls back to two decimals, so 100 tenths
        // still show as 10.00.
        EXPECT_EQ(scalingCls::formatTempCard(100, kRow), "10.00") << what.toStdString();
    }
}

TEST_F(ScalingTest, RowsOutsideTheTableGiveTheStartingValue) {
    // One row before the table, the first row past its end, and the largest value of a 16-bit
    // index. The temperature card treats such a row like an unknown factor and still gives a text.
    for (int row : {-1, kTagRows, 32767}) {
        expectText(scalingCls::formatVals(1, row), kEmpty, QString::number(row));
        expectText(scalingCls::formatLoopVals(20000, row), kEmpty, QString::number(row));
        expectText(scalingCls::formatAnalogCard(1, row), kEmpty, QString::number(row));
        EXPECT_EQ(scalingCls::formatTempCard(125, row), "12.50");
    }
    // Devices run from 0 to 127, so -1 and 128 are the nearest numbers outside. The lookups answer
    // 0 for them.
    EXPECT_EQ(scalingCls::returnLoopWriteScale(-1), 0);
    EXPECT_EQ(scalingCls::returnLoopScaleFactor(128), 0);
    EXPECT_EQ(scalingCls::retSpReg(128, 0), 0);
    EXPECT_EQ(scalingCls::retAstrelLoopDpos(-1, 0), 0);
    EXPECT_EQ(scalingCls::retAstrelLoopSpLoLimit(128, 0), 0);
}

// An unknown factor gives 0 decimals, the same answer as factor 1, so a caller cannot tell the two
// apart from this result.
TEST(ScalingDecimals, DecimalsOfAFactorComparedExactly) {
    struct Case { double factor; int16_t decimals; };
    const Case cases[] = {{1, 0}, {0.1, 1}, {0.01, 2}, {0.001, 3}, {0.5, 0}, {0, 0}, {10, 0},
                          {0.1 * 3 - 0.2, 0} /* 0.10000000000000003, not 0.1 */, {-0.1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(scalingCls::retLoopDecPos(c.factor), c.decimals) << c.factor;
        EXPECT_EQ(scalingCls::retAstrelDecPos(c.factor), c.decimals) << c.factor;
    }
}

// The read and write scales of a single-loop device, from its first row.
TEST_F(ScalingTest, LoopDisplayAndWriteScales) {
    // The write scale is the inverse of the display scale: 0.01 to show, 100 to write. At factor 1
    // the type decides, with 0.1 and 10 for the even types 2 to 10, 1 and 1 for the odd types 3 to
    // 11, and 0 for the others. tWrite ignores the type, so factor 1 gives 1 throughout. An
    // unknown factor gives 0 for all three.
    struct Case { QVariant factor; int type; double display, write, tWrite; };
    const Case cases[] = {
        {1.0, 2, 0.1, 10, 1},  {1.0, 4, 0.1, 10, 1}, {1.0, 6, 0.1, 10, 1}, {1.0, 8, 0.1, 10, 1}, {1.0, 10, 0.1, 10, 1},
        {1.0, 3, 1, 1, 1},     {1.0, 5, 1, 1, 1},    {1.0, 7, 1, 1, 1},    {1.0, 9, 1, 1, 1},    {1.0, 11, 1, 1, 1},
        {1.0, 0, 0, 0, 1},     {1.0, 12, 0, 0, 1},   {1.0, 18, 0, 0, 1},
        {0.1, 3, 0.1, 10, 10}, {0.01, 2, 0.01, 100, 100}, {0.001, 0, 0.001, 1000, 1000},
        {0.5, 2, 0, 0, 0},     {kEmpty, 2, 0, 0, 0},
    };
    const int16_t device = 9;
    for (const Case& c : cases) {
        setRow(device * 60, {c.factor, c.type});
        setRow(device * 60 + 1, {0.001, 3});  // only the first row counts
        SCOPED_TRACE(QString("factor %1 type %2").arg(c.factor.toString()).arg(c.type).toStdString());
        EXPECT_DOUBLE_EQ(scalingCls::returnLoopScaleFactor(device), c.display);
        EXPECT_DOUBLE_EQ(scalingCls::returnLoopWriteScale(device), c.write);
        EXPECT_DOUBLE_EQ(scalingCls::returnTLoopWriteScale(device), c.tWrite);
    }
}

// Types 0 and 19 map a row to its offset in the device plus 60: row 121 of device 2 has offset 1
// and gives 61. For type 18 the setpoint rows at offsets 1 and 4 give 36 and 41, while the rows
// beside them give 0. The remaining types tested have no such register and return 0.
TEST_F(ScalingTest, SetpointRegisterByFamily) {
    struct Case { int16_t type; int16_t device; int row; int16_t result; };
    const Case cases[] = {
        {0, 2, 121, 61}, {19, 2, 121, 61}, {0, 2, 120, 60}, {0, 2, 179, 119}, {0, 0, 44, 104},
        {18, 2, 121, 36}, {18, 2, 124, 41}, {18, 2, 120, 0}, {18, 2, 122, 0},
        {2, 2, 121, 0}, {5, 2, 121, 0}, {8, 2, 121, 0}, {11, 2, 121, 0},
        {1, 2, 121, 0}, {12, 2, 170, 0}, {17, 2, 121, 0},
    };
    for (const Case& c : cases) {
        // The lookup takes the family from controllerType, not from the type column of the tag
        // table, so no row is filled here.
        services->ctrlData->controllerType[c.device] = c.type;
        EXPECT_EQ(scalingCls::retSpReg(c.device, c.row), c.result) << "type " << c.type << " row " << c.row;
    }
}

TEST_F(ScalingTest, AstrelLoopLookupsReadTheLoopsPvRow) {
    // A loop takes three rows from the start of its device, with the PV row first and the SP row
    // next.
    const int16_t device = 3, loop = 2;
    const int pvRow = device * 60 + loop * 3;  // 186
    setRow(pvRow, {0.01, 0, -50.0, 150.0});
    // If this row were read by mistake, the decimals would come out as 1 and the limits as -1 and
    // 1.
    setRow(pvRow + 1, {0.1, 0, -1.0, 1.0});  // the SP row is not read
    EXPECT_EQ(scalingCls::retAstrelLoopDpos(device, loop), 2);
    EXPECT_EQ(scalingCls::retAstrelLoopScaleFac(device, loop), 2);  // decimals, not a factor
    // The names run opposite to the columns.
    EXPECT_DOUBLE_EQ(scalingCls::retAstrelLoopSpHiLimit(device, loop), -50.0);
    EXPECT_DOUBLE_EQ(scalingCls::retAstrelLoopSpLoLimit(device, loop), 150.0);
    // This empties the limits along with the factor, and the lookups then return 0 rather than the
    // values stored before.
    setRow(pvRow, {kEmpty});
    EXPECT_EQ(scalingCls::retAstrelLoopDpos(device, loop), 0);
    EXPECT_DOUBLE_EQ(scalingCls::retAstrelLoopSpLoLimit(device, loop), 0.0);
}
