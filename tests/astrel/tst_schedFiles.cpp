// Schedule files: the exact bytes written, the reader over damaged files, atomic saves.
#include "astrel/AstrelScheduleFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace astrel;

namespace {
// Checks the schedule file format at the level of bytes: a header line and 99 stage lines of 28
// comma-separated fields, ended by CR LF. Plain helpers read and write the files, so the schedule
// code is compared with bytes it did not produce itself. A refused load leaves model and path
// alone, and a save takes over the new name and path only if the file could be written. An empty
// string from `saveSchedule` means success, other text an error.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeBytes(const QString& path, const QByteArray& b) {
    QFile f(path);
    // ASSERT_TRUE returns from this helper only, so the calling test goes on after a failure here.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}
QString golden() { return QStringLiteral(KESTOVA_SOURCE_DIR "/tests/astrel/data/golden99.txt"); }
// Ten fields and eighteen zeros make 28. In the header the tenth field is the stage count, here 1,
// yet 99 stage lines are written whatever the count. In a stage line the tenth field is the
// recycle step, which starts at 1.
QByteArray defaultLines() {
    QByteArray want = "0,1,256,0,25924,24934,27765,8308,8224,1" + QByteArray(",0").repeated(18) + "\r\n";
    for (int s = 1; s <= 99; ++s) want += "0,0,0,0,0,0,0,0,0,1" + QByteArray(",0").repeated(18) + "\r\n";
    return want;
}
}  // namespace

TEST(ScheduleFiles, ANewScheduleSavedAsDefaultIsByteExact) {
    QTemporaryDir dir;
    profileCls m;
    m.clearProfArray();
    QString path;
    const QString file = dir.filePath(QStringLiteral("Default.txt"));
    ASSERT_EQ(saveSchedule(m, path, file), QString());
    EXPECT_EQ(readAll(file), defaultLines());
    EXPECT_EQ(path, file);
    // Saving also names the schedule after the file and pads it to ten characters: seven letters
    // and three spaces.
    EXPECT_EQ(m.scheduleName(), QStringLiteral("Default   "));
}

TEST(ScheduleFiles, GoldenScheduleOfNinetyNineStagesRoundTripsByteForByte) {
    const QByteArray bytes = readAll(golden());
    ASSERT_FALSE(bytes.isEmpty());
    const auto t = parseSchedule(bytes);
    ASSERT_TRUE(t);
    // Row 0 is the header and row s is stage s. The picked values include a negative word,
    // fractions and the last stage, so that fields or lines read out of place would show.
    EXPECT_EQ((*t)[0][hdr::StageCount], 99);
    EXPECT_EQ((*t)[0][10], -32768);
    EXPECT_EQ((*t)[0][12], 1.5);
    EXPECT_EQ((*t)[99][13], 73.75);
    EXPECT_EQ((*t)[50][12], -0.5);
    EXPECT_EQ(formatSchedule(*t), bytes);

    QTemporaryDir dir;
    profileCls m;
    QString path;
    ASSERT_TRUE(loadSchedule(m, path, golden()));
    // Saving writes the file's name into the header, so the copy has to be called Golden99 for the
    // bytes to stay the same.
    const QString copy = dir.filePath(QStringLiteral("Golden99.txt"));
    ASSERT_EQ(saveSchedule(m, path, copy), QString());
    EXPECT_EQ(readAll(copy), bytes);
}

TEST(ScheduleFiles, NumbersAreWrittenInTheCLocaleWithoutExponents) {
    // German uses a comma as decimal separator. If the default locale were used, 37.5 would come
    // out as 37,5 and split into two fields in a comma-separated file.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct { double v; const char* text; } cases[] = {
        {37.5, "37.5"}, {-32768, "-32768"}, {256, "256"}, {0.001, "0.001"}, {-0.0, "0"},
        {123456789012, "123456789012"}, {1.0 / 3, "0.333333333333333"}, {-12.25, "-12.25"},
    };
    // EXPECT lets the loop finish after a mismatch, so the default locale, which holds for the
    // whole process, is still set back for the tests that follow.
    for (const auto& c : cases) EXPECT_EQ(numberText(c.v), QByteArray(c.text)) << c.v;
    QLocale::setDefault(QLocale::c());
}

TEST(ScheduleFiles, DamagedFilesAreRefusedAndLeaveModelAndPathAsTheyWere) {
    const QByteArray good = defaultLines();
    auto withLine = [&good](int index, const QByteArray& line) {
        // Splitting at LF leaves the CR on the lines that are kept, so the new line gets its own
        // CR before joining. Index 0 is the header and index 3 is stage 3.
        QList<QByteArray> lines = good.split('\n');
        lines[index] = line + '\r';
        return lines.join('\n');
    };
    const QByteArray zeros = QByteArray(",0").repeated(18);
    const struct { const char* what; QByteArray text; } cases[] = {
        {"empty", QByteArray()},
        {"one line of 28 fields", good.left(good.indexOf('\n') + 1)},
        {"short: 50 lines", good.left(good.size() / 2)},
        {"long: an empty 101st line", good + "\r\n"},
        {"long: 101 lines", good + "0\r\n"},
        {"lines ended by LF alone", QByteArray(good).replace("\r\n", "\n")},
        {"27 fields in the header", withLine(0, "0,1,256,0,25924,24934,27765,8308,8224,1" + QByteArray(",0").repeated(17))},
        {"27 fields in the last stage", withLine(99, "0,0,0,0,0,0,0,0,0,1" + QByteArray(",0").repeated(17))},
        {"a word that is no number", withLine(3, "0,0,0,0,0,0,0,abc,0,1" + zeros)},
        {"an exponent", withLine(3, "0,0,0,0,0,0,0,1e3,0,1" + zeros)},
        {"a blank field", withLine(3, "0,0,0,0,0,0,0,,0,1" + zeros)},
        {"a comma as decimal separator", withLine(3, "0,0,0,0,0,0,0,\"1,5\",0,1" + zeros)},
        {"stage count 0", withLine(0, "0,1,256,0,25924,24934,27765,8308,8224,0" + zeros)},
        {"stage count 100", withLine(0, "0,1,256,0,25924,24934,27765,8308,8224,100" + zeros)},
        {"stage count 2.5", withLine(0, "0,1,256,0,25924,24934,27765,8308,8224,2.5" + zeros)},
        {"minutes/seconds of a stage in use beyond 16 bits", withLine(1, "0,70000,0,0,0,0,0,0,0,1" + zeros)},
        {"recycle step of a stage in use beyond 16 bits", withLine(1, "0,0,0,0,0,0,0,0,0,-40000" + zeros)},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(parseSchedule(c.text));
        const QString file = dir.filePath(QStringLiteral("Damaged.txt"));
        writeBytes(file, c.text);
        profileCls m;
        QString loaded;
        // The model is filled with 99 stages first, so a load that cleared or partly filled it
        // before failing would be noticed.
        ASSERT_TRUE(loadSchedule(m, loaded, golden()));
        const ScheduleTable before = m.table();
        QString path = QStringLiteral("/projects/Schedules/Golden99.txt");
        EXPECT_FALSE(loadSchedule(m, path, file));
        EXPECT_EQ(m.table(), before);
        EXPECT_EQ(path, QStringLiteral("/projects/Schedules/Golden99.txt"));
    }
    // Fields after the 28th are ignored; a stage beyond the count may hold any number.
    QByteArray wide = withLine(1, "0,0,0,0,0,0,0,0,0,1" + zeros + ",7,8");
    wide = withLine(50, "0,99999,0,0,0,0,0,0,0,1" + zeros);
    ASSERT_TRUE(parseSchedule(withLine(1, "0,0,0,0,0,0,0,0,0,1" + zeros + ",7,8")));
    // Stage 50 holds 99999 in the same field where 70000 is refused in stage 1. With a stage count
    // of 1 it is not in use, so the file passes.
    EXPECT_TRUE(parseSchedule(wide));
}

TEST(ScheduleFiles, BaseNameAndTheTenCharacterNameRule) {
    // The name ends at the first dot after the last slash, so the dot in the folder Sch.edules
    // does not count. A backslash stays in the base name and is left for the name rule below to
    // refuse.
    EXPECT_EQ(scheduleBaseName(QStringLiteral("/p/Schedules/Batch.A.txt")), QStringLiteral("Batch"));
    EXPECT_EQ(scheduleBaseName(QStringLiteral("/p/Schedules/Plain")), QStringLiteral("Plain"));
    EXPECT_EQ(scheduleBaseName(QStringLiteral("/p/Sch.edules/a\\b.txt")), QStringLiteral("a\\b"));
    const struct { const char* base; bool ok; } names[] = {
        {"TenLetters", true}, {"Eleven_Char", false}, {"", false}, {"a\\b", false}, {"a/b", false}, {"Soak 1", true},
    };
    for (const auto& n : names) EXPECT_EQ(scheduleNameAllowed(QString::fromLatin1(n.base)), n.ok) << n.base;
}

TEST(ScheduleFiles, AFailedSaveKeepsTheOldFileTheModelAndThePath) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Keep.txt"));
    writeBytes(file, "old contents\r\n");
    profileCls m;
    m.clearProfArray();
    QString path = file;
    // A folder in the file's place cannot be replaced.
    const QString blocked = dir.filePath(QStringLiteral("Blocked.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Blocked.txt")));
    // The save must report an error. The ten spaces checked below show that the model has not
    // taken the name Blocked from a file that was never written.
    EXPECT_NE(saveSchedule(m, path, blocked), QString());
    EXPECT_EQ(path, file);
    EXPECT_EQ(m.scheduleName(), QStringLiteral("          "));
    EXPECT_EQ(readAll(file), QByteArray("old contents\r\n"));
}
