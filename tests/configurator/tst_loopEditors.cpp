/*
 * Checks how the loop editors and the tag table exchange values. Selecting a cell of the loop grid
 * stores the editors into the record selected before and then shows the new cell's record, so a
 * test types, selects another cell and only then looks at the table. A tab switch and a save store
 * the editors too. Record numbers follow from the cell: 60 records to an address, three to a loop,
 * and the monitor points after the loops.
 */
#include "ConfigFixture.h"

#include "platform/files/TextFile.h"

#include <QLocale>

using namespace tagcols;

class LoopEditorTest : public ConfigTest {
protected:
    // A failed ASSERT in here also keeps the test body from running, so no test works on a
    // half-prepared address 2.
    void SetUp() override {
        ConfigTest::SetUp();
        copyDemo();
        open();
        // Address 2 becomes an Astrel-Vx with three loops and two monitor points.
        ASSERT_TRUE(config->mainGrid.edit(1, 2, QStringLiteral("0")));
        ASSERT_TRUE(config->mainGrid.edit(2, 2, QStringLiteral("3")));
        ASSERT_TRUE(config->mainGrid.edit(3, 2, QStringLiteral("2")));
    }
    // Takes the whole record, so that a comparison also shows a write to a column the test did not
    // mean to touch.
    QStringList record(int r) const {
        QStringList out;
        for (int c = 0; c < TagTable::kColumns; ++c) out << config->tagTable.cell(c, r);
        return out;
    }
};

TEST_F(LoopEditorTest, LoopAtDecimalPositionTwoStoresFactorAndMultiplierInPvAndSpOnly) {
    // Record 68 is the output of loop 3. It is copied before any edit, to compare with afterwards.
    const QStringList out68 = record(68);
    config->selectLoopCell(3, 2);
    // Address 2 starts at record 60 and loop 3 six records later: PV in 66, SP in 67, output in
    // 68.
    EXPECT_EQ(config->curTagRecord, 66);
    EXPECT_EQ(config->infoText, QStringLiteral("Editing Adress #2 - Loop3"));
    EXPECT_EQ(config->editors.lowerLabel, QStringLiteral("SP Low Limit:"));
    EXPECT_TRUE(config->editors.loopShown);
    config->editors.pv = QStringLiteral("Zone3 PV");
    config->editors.sp = QStringLiteral("Zone3 SP");
    config->editors.out = QStringLiteral("Zone3 Out");
    config->setDecPos(2);
    // The largest value shrinks with the decimals: 32767 / 100 = 327.67.
    EXPECT_EQ(config->editors.limitMax, 327.67);
    config->setLowLimit(-12.5);
    config->setHighLimit(400);  // beyond the range of two decimals
    config->selectLoopCell(1, 1);
    // Leaving the cell has written scale and limits to both PV and SP. The multiplier is the
    // inverse of the factor, 1 / 0.01 = 100, and the 400 has come down to 327.67.
    for (int r : {66, 67}) {
        EXPECT_EQ(config->tagTable.cell(ScaleFactor, r), QStringLiteral("0.01"));
        EXPECT_EQ(config->tagTable.cell(WriteMultiplier, r), QStringLiteral("100"));
        EXPECT_EQ(config->tagTable.cell(LowLimit, r), QStringLiteral("-12.5"));
        EXPECT_EQ(config->tagTable.cell(HighLimit, r), QStringLiteral("327.67"));
    }
    EXPECT_EQ(config->tagTable.cell(TagName, 67), QStringLiteral("Zone3 SP"));
    // Only the name may differ in the output's record; its factor, multiplier and limits stay as
    // they were.
    QStringList expected68 = out68;
    expected68[TagName] = QStringLiteral("Zone3 Out");
    EXPECT_EQ(record(68), expected68);
    EXPECT_EQ(config->loopGrid.text(3, 2), QStringLiteral("Zone3 PV"));
    // Coming back shows what was stored, at its decimal position.
    config->selectLoopCell(3, 2);
    EXPECT_EQ(config->editors.decPos, 2);
    EXPECT_EQ(config->editors.low, -12.5);
    EXPECT_EQ(config->editors.out, QStringLiteral("Zone3 Out"));
}

TEST_F(LoopEditorTest, MonitorPointStoresItsFactorButNoMultiplier) {
    // Column 16 is the first monitor point: 15 loops of three records come before it, so 60 + 45 =
    // 105. From here on a column is one record, which puts column 17 at 106.
    config->selectLoopCell(16, 2);
    EXPECT_EQ(config->curTagRecord, 105);
    EXPECT_EQ(config->loopEditKind, 2);
    EXPECT_FALSE(config->editors.loopShown);
    EXPECT_FALSE(config->editors.limitsShown);  // an Astrel-Vx point has no scale
    const QString mult = config->tagTable.cell(WriteMultiplier, 105);
    config->editors.pv = QStringLiteral("Inlet");
    config->setDecPos(3);
    config->selectLoopCell(1, 2);
    EXPECT_EQ(config->tagTable.cell(TagName, 105), QStringLiteral("Inlet"));
    EXPECT_EQ(config->tagTable.cell(ScaleFactor, 105), QStringLiteral("0.001"));
    EXPECT_EQ(config->tagTable.cell(WriteMultiplier, 105), mult);
    EXPECT_EQ(config->loopGrid.text(16, 2), QStringLiteral("Inlet"));

    // The points of the analog input cards are scaled between the limits; others have none.
    for (const auto& [type, shown] : {std::pair{12, true}, {13, true}, {14, false}, {19, false}, {0, false}}) {
        config->mainGrid.edit(1, 2, QString::number(type));
        config->selectLoopCell(17, 2);
        EXPECT_EQ(config->editors.limitsShown, shown) << type;
        if (shown) {
            EXPECT_EQ(config->editors.lowerLabel, QStringLiteral("Min Scale:"));
            EXPECT_EQ(config->editors.upperLabel, QStringLiteral("Max Scale:"));
        }
    }
}

TEST_F(LoopEditorTest, WhatIsTypedForAGreyCellIsNotStored) {
    // Loop 5 starts at 60 + 4 * 3 = 72. The click does select that record, so it is the storing
    // that has to leave it alone.
    const QStringList before = record(72);
    config->selectLoopCell(5, 2);  // loop 5 of a device with three loops
    EXPECT_EQ(config->curTagRecord, 72);
    config->editors.pv = QStringLiteral("Ghost");
    config->setDecPos(3);
    config->selectLoopCell(1, 2);
    EXPECT_EQ(record(72), before);
    EXPECT_EQ(config->loopGrid.text(5, 2), before[TagName]);
}

TEST_F(LoopEditorTest, HeadClicksAndTabSwitchesStoreTheEditors) {
    // Column 0 and row 0 are the heads. A click there falls back to the first loop or the first
    // address: column 4 in row 0 is loop 4 of address 1, record 9.
    const struct { int col, row, record; QString info; } cases[] = {
        {0, 7, 360, "Editing Adress #7 - Loop1"},
        {4, 0, 9, "Editing Adress #1 - Loop4"},
        {0, 0, 0, "Editing Adress #1 - Loop1"},
        {17, 2, 106, "Editing Adress #2 - Monitor2"},
    };
    for (const auto& c : cases) {
        config->selectLoopCell(c.col, c.row);
        EXPECT_EQ(config->curTagRecord, c.record);
        EXPECT_EQ(config->infoText, c.info);
    }
    config->selectLoopCell(2, 1);
    config->editors.pv = QStringLiteral("Typed then left");
    // No other cell is selected here, so the tab switch alone has to store the name, in record 3
    // for loop 2 of address 1.
    config->tabShown(QStringLiteral("DO Tags"));
    EXPECT_EQ(config->infoText, QStringLiteral("Editing D0 Tagname Setup"));
    EXPECT_EQ(config->tagTable.cell(TagName, 3), QStringLiteral("Typed then left"));
    config->tabShown(QStringLiteral("Loop Setup"));
    EXPECT_EQ(config->infoText, QStringLiteral("Editing Adress #1 - Loop2"));
}

TEST_F(LoopEditorTest, NumbersAreWrittenInTheCLocaleWhateverTheUsersLocale) {
    const QLocale old;
    // German writes a decimal comma and groups thousands with a dot. Limits above 1000 would show
    // either one in the file.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    config->selectLoopCell(1, 2);
    config->setDecPos(1);
    config->setLowLimit(-1234.5);
    config->setHighLimit(3276.7);
    config->save();
    // The default locale belongs to the whole process, so it is put back before the checks and the
    // tests that follow.
    QLocale::setDefault(old);
    const QStringList l = *textfile::readLines(path(QStringLiteral("tags.tgn")));
    // The file holds 11 lines to a record, so the factor of record 60 is at index 60 * 11 + 7 =
    // 667.
    EXPECT_EQ(l[60 * 11 + 7], QStringLiteral("0.1"));
    EXPECT_EQ(l[60 * 11 + 9], QStringLiteral("-1234.5"));
    EXPECT_EQ(l[60 * 11 + 10], QStringLiteral("3276.7"));
}

// Built on ConfigTest directly, because the tags file has to be changed before open() reads it.
TEST_F(ConfigTest, ClickingThroughTheLoopsStoresOnlyWhatTheUserChanged) {
    copyDemo();
    // Address 2's loop as a save after a failed read leaves it: no factor and no limits.
    QStringList tags = QString::fromLatin1(fileBytes(path(QStringLiteral("tags.tgn")))).split(QStringLiteral("\r\n"));
    const int fields[] = {7, 8, 9, 10};  // ScaleFactor, WriteMultiplier, LowLimit, HighLimit as the file orders them
    for (int r : {60, 61})
        for (int f : fields) tags[r * 11 + f] = QString();
    writeBytes(path(QStringLiteral("tags.tgn")), tags.join(QStringLiteral("\r\n")).toLatin1());
    open();
    const QByteArray before = fileBytes(path(QStringLiteral("tags.tgn")));
    config->selectLoopCell(1, 1);  // -70 to 180 at one decimal
    // Going back and forth between a loop with limits and one without would show values of the
    // first leaking into the empty fields of the second.
    config->selectLoopCell(1, 2);
    config->selectLoopCell(2, 1);
    config->selectLoopCell(1, 2);
    config->selectLoopCell(1, 1);
    config->save();
    EXPECT_TRUE(fileBytes(path(QStringLiteral("tags.tgn"))) == before);

    // What the user sets is stored.
    config->selectLoopCell(1, 2);
    config->setHighLimit(250);
    config->selectLoopCell(1, 1);
    EXPECT_EQ(config->tagTable.cell(HighLimit, 60), QStringLiteral("250"));
    EXPECT_EQ(config->tagTable.cell(HighLimit, 61), QStringLiteral("250"));
    // Setting the high limit stores just that field, in PV and SP; the fields the user left alone
    // stay empty instead of taking a default.
    EXPECT_EQ(config->tagTable.cell(LowLimit, 60), QString());
    EXPECT_EQ(config->tagTable.cell(ScaleFactor, 60), QString());
}
