// Schedule files: byte-exact against golden files written by an independent script, and the
// reader's verdict on damaged and odd files.
#include "profilers/ScheduleFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>

namespace {
// Gives an empty array when the file can't be opened, so a wrong path shows up as a byte mismatch
// and not as an open error. The path is joined at compile time, so KESTOVA_SOURCE_DIR has to be a
// string literal.
QByteArray golden(const char* name) {
    QFile f(QStringLiteral(KESTOVA_SOURCE_DIR "/tests/profilers/golden/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The low limits are set before clear(), because clear() fills the stages from them. Three stages
// are in use, but the file holds lines for all 64, so the cleared values of the other 61 are part
// of the golden bytes too.
StageProfile tProfile() {
    StageProfile p(ProfilerFamily::TSeries);
    p.setLowLimits(-50, 0);
    p.clear();
    p.setTotalStages(3);
    // In order: hold back, start setpoint, ramp units, dwell units. The total is not among them; a
    // T-Series file has it on a line of its own.
    p.header = {1, 25, 0, 0};
    p.stages[0] = {0, 0, 100, 1.3, 1, 0, 0, 0, 1, 77};  // a Ramp's End SP is not kept
    p.stages[1] = {9, 1, 100, 0, 0, 0, 2, 0, 1, 0};     // its number is put right
    // Type 3 is an End stage, and here word 9 does count. The negative value with a fraction
    // checks sign and decimal point in one go.
    p.stages[2] = {2, 3, 100, 0, 0, 0, 0, 0, 1, -50.5};
    return p;
}

// Words are set one at a time, so that the rest of the 14-word header stays as clear() left it.
// setTotalStages() puts the 2 in header[6], and the name words from header[7] on are filled when
// the file is written.
StageProfile svProfile() {
    StageProfile p(ProfilerFamily::QuillonSV);
    p.setLowLimits(-40, 10);
    p.clear();
    p.header[0] = 5;
    p.header[1] = 3;
    p.header[2] = 1;
    p.setTotalStages(2);
    p.stages[0] = {0, 0, 55.5, 1.3, 5, 1, 0, 0, 1, 12, 60, 3, 2, 13};
    p.stages[1] = {1, 3, 55.5, 0, 0, 0, 0, 0, 1, 20, 60, 0, 0, 65};
    return p;
}

// Sets both the Qt default locale and the C library's numeric locale, since code may format
// numbers through either one. The destructor goes back to the C locale in both, not to whatever
// was set before. Where de_DE.UTF-8 is not installed, setlocale() changes nothing and only the Qt
// half applies.
struct LocaleGuard {
    LocaleGuard() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); std::setlocale(LC_NUMERIC, "C"); }
};
}  // namespace

TEST(ScheduleFiles, TSeriesFileIsByteExact) {
    LocaleGuard commaDecimals;
    StageProfile p = tProfile();
    // write() takes the profile by reference and corrects it while writing. That is why p is a
    // named variable here and is looked at again afterwards.
    const QByteArray bytes = schedulefile::write(p, QStringLiteral("Kiln"));
    EXPECT_EQ(bytes, golden("tseries_3stage.txt"));
    // Word 9 of the Ramp went in as 77 and must come back as 0; the second stage went in numbered
    // 9 and must come back as 1, its index.
    EXPECT_EQ(p.stages[0][9], 0) << "the editor agrees with the file";
    EXPECT_EQ(p.stages[1][0], 1);
}

TEST(ScheduleFiles, QuillonFileIsByteExactWithItsNameInTheHeader) {
    LocaleGuard commaDecimals;
    StageProfile p = svProfile();
    EXPECT_EQ(schedulefile::write(p, QStringLiteral("Oven1")), golden("sv_2stage.txt"));
    // The name given to write() ends up in the profile's own header words, so the profile answers
    // with it afterwards.
    EXPECT_EQ(p.profileName(), QStringLiteral("Oven1"));
}

TEST(ScheduleFiles, ReadingBackUnderACommaLocaleGivesTheSameProfile) {
    LocaleGuard commaDecimals;
    StageProfile current(ProfilerFamily::TSeries);
    const auto r = schedulefile::read(golden("tseries_3stage.txt"), current);
    ASSERT_EQ(r.outcome, schedulefile::ReadResult::Loaded);
    EXPECT_EQ(r.profile.totalStages(), 3);
    EXPECT_EQ(r.profile.header[1], 25);
    // Exact comparison of doubles holds here because parsing the text 1.3 gives the same nearest
    // double as the literal. Under a comma locale, a locale-dependent parser would not read the
    // fraction.
    EXPECT_EQ(r.profile.stages[0][3], 1.3);
    EXPECT_EQ(r.profile.stages[2][9], -50.5);
    // A copy is needed since r is const and write() changes its argument.
    StageProfile again = r.profile;
    // The empty name gives the same bytes as "Kiln" did above, so the name has no part in a
    // T-Series file.
    EXPECT_EQ(schedulefile::write(again, QString()), golden("tseries_3stage.txt"));
}

// A file made from a golden one by a change, and what opening it does.
struct ReaderCase {
    // Shown when a case fails, and also read by the runner: a name ending in "LF line ends" gets
    // its file written with bare line feeds.
    const char* name;
    bool sv;
    // Gets the golden file's lines without their line ends and returns the lines to write. It may
    // drop or add lines as well as alter them.
    std::function<QList<QByteArray>(QList<QByteArray>)> change;
    schedulefile::ReadResult::Outcome outcome;
    // Optional. It is run for Loaded cases, after the outcome itself has been compared.
    std::function<bool(const StageProfile&)> check = {};
};

namespace {
using O = schedulefile::ReadResult::Outcome;
// Line and field count from 0, and both must exist in the golden file. A comma inside v makes
// extra fields: "1,3" in field 9 of a ten-field stage line leaves "1" there and a field 10 holding
// "3".
QList<QByteArray> setField(QList<QByteArray> l, int line, int field, const QByteArray& v) {
    QList<QByteArray> f = l[line].split(',');
    f[field] = v;
    l[line] = f.join(',');
    return l;
}
// Brings one line to exactly n fields by cutting from the end or adding "0". The Quillon header
// line has 15 fields, so 13 and 14 cut it and 16 pads it.
QList<QByteArray> fields(QList<QByteArray> l, int line, int n) {
    QList<QByteArray> f = l[line].split(',');
    while (f.size() > n) f.removeLast();
    while (f.size() < n) f << "0";
    l[line] = f.join(',');
    return l;
}
const std::vector<ReaderCase>& readerCases() {
    static const std::vector<ReaderCase> cases = {
        {"sv header of 13 fields", true, [](auto l) { return fields(l, 0, 13); }, O::Reset},
        {"sv header of 14 fields", true, [](auto l) { return fields(l, 0, 14); }, O::Loaded},
        {"sv header of 15 fields", true, [](auto l) { return l; }, O::Loaded},
        {"sv header of 16 fields", true, [](auto l) { return fields(l, 0, 16); }, O::Unchanged},
        {"sv one line", true, [](auto l) { return l.mid(0, 1); }, O::Reset},
        {"t one line", false, [](auto l) { return l.mid(0, 1); }, O::Unchanged},
        {"sv empty", true, [](auto) { return QList<QByteArray>{}; }, O::Reset},
        {"t empty", false, [](auto) { return QList<QByteArray>{}; }, O::Reset},
        {"t 67 lines", false, [](auto l) { return l << "trailing"; }, O::Loaded},
        {"t 68 lines", false, [](auto l) { return l << "a" << "b"; }, O::Unchanged},
        {"t header of 5 fields", false, [](auto l) { return fields(l, 1, 5); }, O::Unchanged},
        {"t header of 3 fields", false, [](auto l) { return fields(l, 1, 3); }, O::Reset},
        {"t stage word not a number", false, [](auto l) { return setField(l, 10, 2, "abc"); }, O::Reset},
        {"t total not a number", false, [](auto l) { return setField(l, 0, 0, "x"); }, O::Reset},
        {"t total 65", false, [](auto l) { return setField(l, 0, 0, "65"); }, O::Unchanged},
        {"t total 0", false, [](auto l) { return setField(l, 0, 0, "0"); }, O::Unchanged},
        {"sv total 65", true, [](auto l) { return setField(l, 0, 6, "65"); }, O::Unchanged},
        {"t hold back 1.5", false, [](auto l) { return setField(l, 1, 0, "1.5"); }, O::Loaded,
         [](const StageProfile& p) { return p.header[0] == 2; }},
        {"t hold back 2.5", false, [](auto l) { return setField(l, 1, 0, "2.5"); }, O::Loaded,
         [](const StageProfile& p) { return p.header[0] == 2 && p.header[1] == 25; }},
        {"t start SP keeps its fraction", false, [](auto l) { return setField(l, 1, 1, "25.3"); }, O::Loaded,
         [](const StageProfile& p) { return p.header[1] == 25.3; }},
        {"sv hold back 2.5", true, [](auto l) { return setField(l, 0, 0, "2.5"); }, O::Loaded,
         [](const StageProfile& p) { return p.header[0] == 2; }},
        {"t ramp units 4", false, [](auto l) { return setField(l, 1, 2, "4"); }, O::Reset},
        {"t dwell units 2", false, [](auto l) { return setField(l, 1, 3, "2"); }, O::Reset},
        {"sv ramp units 3", true, [](auto l) { return setField(l, 0, 2, "3"); }, O::Loaded},
        {"sv header word out of 16 bits", true, [](auto l) { return setField(l, 0, 4, "40000"); }, O::Reset},
        {"t comma decimal", false, [](auto l) { return setField(l, 2, 9, "1,3"); }, O::Loaded,
         [](const StageProfile& p) { return p.stages[0][9] == 1; }},  // the last word; the field after it is left over
        {"t LF line ends", false, [](auto l) { return l; }, O::Loaded},
        {"t extra stage fields", false, [](auto l) { l[4] += ",5,6"; return l; }, O::Loaded},
        // Every word inside the range its entry or grid cell allows, setpoints aside (their
        // limits are the target loop's, checked by the download); the neighbours of each bound.
        {"t hold back 0", false, [](auto l) { return setField(l, 1, 0, "0"); }, O::Loaded},
        {"t hold back 555", false, [](auto l) { return setField(l, 1, 0, "555"); }, O::Loaded},
        {"t hold back 556", false, [](auto l) { return setField(l, 1, 0, "556"); }, O::Reset},
        {"t hold back -1", false, [](auto l) { return setField(l, 1, 0, "-1"); }, O::Reset},
        {"t ramp units -1, a list without a choice", false, [](auto l) { return setField(l, 1, 2, "-1"); }, O::Loaded},
        {"t dwell units -1", false, [](auto l) { return setField(l, 1, 3, "-1"); }, O::Loaded},
        {"t ramp units -2", false, [](auto l) { return setField(l, 1, 2, "-2"); }, O::Reset},
        {"t start SP far outside any loop", false, [](auto l) { return setField(l, 1, 1, "500.25"); }, O::Loaded},
        {"t stage number 63", false, [](auto l) { return setField(l, 2, 0, "63"); }, O::Loaded},
        {"t stage number 64", false, [](auto l) { return setField(l, 2, 0, "64"); }, O::Reset},
        {"t stage type 3", false, [](auto l) { return setField(l, 2, 1, "3"); }, O::Loaded},
        {"t stage type 4", false, [](auto l) { return setField(l, 2, 1, "4"); }, O::Reset},
        {"t stage type 7", false, [](auto l) { return setField(l, 2, 1, "7"); }, O::Reset},
        {"t stage type -1", false, [](auto l) { return setField(l, 2, 1, "-1"); }, O::Reset},
        {"t stage type 1.5", false, [](auto l) { return setField(l, 2, 1, "1.5"); }, O::Reset},
        {"t ramp 59.99", false, [](auto l) { return setField(l, 2, 3, "59.99"); }, O::Loaded},
        {"t ramp 60", false, [](auto l) { return setField(l, 2, 3, "60"); }, O::Reset},
        {"t ramp -0.01", false, [](auto l) { return setField(l, 2, 3, "-0.01"); }, O::Reset},
        {"t rate 5999", false, [](auto l) { return setField(setField(l, 1, 2, "2"), 2, 3, "5999"); }, O::Loaded},
        {"t rate 6000", false, [](auto l) { return setField(setField(l, 1, 2, "3"), 2, 3, "6000"); }, O::Reset},
        {"t events 15", false, [](auto l) { return setField(l, 2, 4, "15"); }, O::Loaded},
        {"t events 16", false, [](auto l) { return setField(l, 2, 4, "16"); }, O::Reset},
        {"t hold-back type 3", false, [](auto l) { return setField(l, 2, 5, "3"); }, O::Loaded},
        {"t hold-back type -3", false, [](auto l) { return setField(l, 2, 5, "-3"); }, O::Reset},
        {"t hold-back type 4", false, [](auto l) { return setField(l, 2, 5, "4"); }, O::Reset},
        {"t dwell 99.59", false, [](auto l) { return setField(l, 3, 6, "99.59"); }, O::Loaded},
        {"t dwell 99.6", false, [](auto l) { return setField(l, 3, 6, "99.6"); }, O::Reset},
        {"t dwell -1", false, [](auto l) { return setField(l, 3, 6, "-1"); }, O::Reset},
        {"t jump-to 63", false, [](auto l) { return setField(l, 2, 7, "63"); }, O::Loaded},
        {"t jump-to 64", false, [](auto l) { return setField(l, 2, 7, "64"); }, O::Reset},
        {"t jump-to 500", false, [](auto l) { return setField(l, 2, 7, "500"); }, O::Reset},
        {"t jump-to -1", false, [](auto l) { return setField(l, 2, 7, "-1"); }, O::Reset},
        {"t jump-to 0.5", false, [](auto l) { return setField(l, 2, 7, "0.5"); }, O::Reset},
        {"t jump cycles 1", false, [](auto l) { return setField(l, 2, 8, "1"); }, O::Loaded},
        {"t jump cycles 10000", false, [](auto l) { return setField(l, 2, 8, "10000"); }, O::Loaded},
        {"t jump cycles 10001", false, [](auto l) { return setField(l, 2, 8, "10001"); }, O::Reset},
        {"t jump cycles 0", false, [](auto l) { return setField(l, 2, 8, "0"); }, O::Reset},
        {"t stage type 7 beyond the total", false, [](auto l) { return setField(l, 42, 1, "7"); }, O::Reset},
        {"t jump cycles 0 in the last stage", false, [](auto l) { return setField(l, 65, 8, "0"); }, O::Reset},
        {"t stage type 7, hold-back type -3, jump-to 500", false, [](auto l) { return setField(setField(setField(l, 2, 1, "7"), 2, 5, "-3"), 2, 7, "500"); }, O::Reset},
        {"sv loop-1 hold back 1", true, [](auto l) { return setField(l, 0, 0, "1"); }, O::Loaded},
        {"sv loop-1 hold back 0", true, [](auto l) { return setField(l, 0, 0, "0"); }, O::Reset},
        {"sv loop-1 hold back 556", true, [](auto l) { return setField(l, 0, 0, "556"); }, O::Reset},
        {"sv loop-2 hold back 0", true, [](auto l) { return setField(l, 0, 1, "0"); }, O::Loaded},
        {"sv loop-2 hold back 556", true, [](auto l) { return setField(l, 0, 1, "556"); }, O::Reset},
        {"sv ramp units 4", true, [](auto l) { return setField(l, 0, 2, "4"); }, O::Reset},
        {"sv dwell units 2", true, [](auto l) { return setField(l, 0, 3, "2"); }, O::Reset},
        {"sv word 4 any register value", true, [](auto l) { return setField(setField(l, 0, 4, "-32768"), 0, 5, "32767"); }, O::Loaded},
        {"sv stage type 7", true, [](auto l) { return setField(l, 1, 1, "7"); }, O::Reset},
        {"sv events 1..3 value 7", true, [](auto l) { return setField(l, 1, 4, "7"); }, O::Loaded},
        {"sv events 1..3 value 8", true, [](auto l) { return setField(l, 1, 4, "8"); }, O::Reset},
        {"sv events 4..6 value 8", true, [](auto l) { return setField(l, 1, 11, "8"); }, O::Reset},
        {"sv loop-2 hold-back type 3", true, [](auto l) { return setField(l, 1, 12, "3"); }, O::Loaded},
        {"sv loop-2 hold-back type 4", true, [](auto l) { return setField(l, 1, 12, "4"); }, O::Reset},
        {"sv jump cycles 9999", true, [](auto l) { return setField(l, 1, 8, "9999"); }, O::Loaded},
        {"sv jump cycles 10000", true, [](auto l) { return setField(l, 1, 8, "10000"); }, O::Reset},
        {"sv jump-to 500", true, [](auto l) { return setField(l, 1, 7, "500"); }, O::Reset},
        {"sv loop-2 SP far outside", true, [](auto l) { return setField(l, 1, 10, "1000"); }, O::Loaded},
    };
    return cases;
}
}  // namespace

// The parameter is an index into readerCases(), so a row's place in the table is its test number
// and a new row in the middle renumbers those after it.
class ScheduleReader : public ::testing::TestWithParam<size_t> {};

TEST_P(ScheduleReader, OpensOrRefusesAndKeepsTheFileNameHonest) {
    const ReaderCase& c = readerCases()[GetParam()];
    SCOPED_TRACE(c.name);
    QList<QByteArray> lines = golden(c.sv ? "sv_2stage.txt" : "tseries_3stage.txt").split('\n');
    // The golden file ends in a line end, so split() gives one empty piece after it. Left in, it
    // would count as an extra line and upset the cases about the number of lines.
    lines.removeLast();
    for (QByteArray& l : lines) l.chop(1);  // drop the CR
    lines = c.change(lines);
    const QByteArray eol = QByteArray(c.name).endsWith("LF line ends") ? "\n" : "\r\n";
    QByteArray bytes;
    // The last line gets its line end too, as in the golden files.
    for (const QByteArray& l : lines) bytes += l + eol;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("case.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing writes out the buffered bytes before openInto() opens the same path.
    f.close();

    StageProfile profile(c.sv ? ProfilerFamily::QuillonSV : ProfilerFamily::TSeries);
    // These limits differ from the -50 and -40 of the golden profiles, so values from a reset
    // can't be mistaken for values from the file.
    profile.setLowLimits(-7, -8);
    profile.clear();
    // Index 30 lies beyond the totals of both golden profiles (3 and 2). The marker survives an
    // Unchanged outcome and is gone after Reset and Loaded.
    profile.stages[30][2] = 4242;  // an edit the reset would undo
    QString fileName = QStringLiteral("/previous/Open.txt");
    const O got = schedulefile::openInto(path, profile, fileName);
    EXPECT_EQ(got, c.outcome);
    switch (c.outcome) {
        case O::Unchanged:
            EXPECT_EQ(profile.stages[30][2], 4242);
            EXPECT_EQ(fileName, QStringLiteral("/previous/Open.txt"));
            break;
        case O::Reset: {
            EXPECT_TRUE(fileName.isEmpty());
            // Built by the same steps as the profile before the open, so a reset has to keep the
            // low limits and restore everything else.
            StageProfile fresh(profile.family());
            fresh.setLowLimits(-7, -8);
            fresh.clear();
            EXPECT_EQ(profile.header, fresh.header) << "nothing of the refused file";
            EXPECT_EQ(profile.totalStages(), 1);
            for (int n = 0; n < StageProfile::kStages; ++n) ASSERT_EQ(profile.stages[n], fresh.stages[n]) << "stage " << n;
            break;
        }
        case O::Loaded:
            EXPECT_EQ(fileName, path);
            EXPECT_NE(profile.stages[30][2], 4242);
            // Calling an empty std::function throws, so cases without a check have to skip this.
            if (c.check) {
                EXPECT_TRUE(c.check(profile));
            }
            break;
    }
}

// The end is exclusive, so this runs rows 0 to 85. It has to change together with the number of
// rows.
INSTANTIATE_TEST_SUITE_P(Table, ScheduleReader, ::testing::Range<size_t>(0, 86));

// Ties the table to the range above: rows added without a new range would not run, and with rows
// removed the last indexes would point past the end.
TEST(ScheduleFiles, ReaderTableIsWhole) { EXPECT_EQ(readerCases().size(), 86u); }

TEST(ScheduleFiles, SaveReplacesTheFileWholeOrReportsTheFailure) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("A.txt"));
    QString error;
    ASSERT_TRUE(schedulefile::save(path, "one\r\n", &error));
    // The folder "missing" does not exist, so this save has to fail and fill in the error text.
    // The first file is read afterwards to see that it still has its content.
    EXPECT_FALSE(schedulefile::save(dir.filePath(QStringLiteral("missing/B.txt")), "x", &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error Number "))) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("one\r\n"));
}
