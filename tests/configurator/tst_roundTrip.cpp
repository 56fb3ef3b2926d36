/*
 * Opens and saves copies of the demo project and compares the files on disk byte for byte, along
 * with the messages shown. Each test copies the demo, may change its files, then calls open, which
 * has to come before a save or a close. Messages gather in boxes until a test clears them, and
 * answers holds the replies, so it must be set before the call that asks.
 */
#include "ConfigFixture.h"

#include "platform/files/TextFile.h"


TEST_F(ConfigTest, OpenAndSaveUnchangedKeepsEveryFileByteForByte) {
    copyDemo();
    const auto before = snapshot(folder(), modservPath());
    open();
    EXPECT_TRUE(boxes.isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    config->save();
    EXPECT_TRUE(boxes.isEmpty());
    const auto after = snapshot(folder(), modservPath());
    EXPECT_EQ(after.keys(), before.keys());  // Save writes no loopDec.cfg
    // A file gone after the save is caught here too, since value() then gives an empty array.
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();

    // Leaving with a save writes the loop names as well, and nothing else differs.
    answers = {msg::Yes, msg::Yes};
    EXPECT_TRUE(config->confirmClose());
    const auto atExit = snapshot(folder(), modservPath());
    ASSERT_TRUE(atExit.contains(QStringLiteral("loopDec.cfg")));
    // Walks the files of the first snapshot, which leaves out loopDec.cfg; its content is checked
    // below.
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_TRUE(atExit.value(it.key()) == it.value()) << it.key().toStdString();
    const QStringList loopDec = QString::fromLatin1(atExit.value(QStringLiteral("loopDec.cfg"))).split(QStringLiteral("\r\n"));
    // The split leaves an empty piece after the last CR LF, hence 128 + 1.
    ASSERT_EQ(loopDec.size(), 129);  // 128 lines, each ended by CR LF
    const QStringList row1 = loopDec[0].split(QLatin1Char(','));
    ASSERT_EQ(row1.size(), 30);
    EXPECT_EQ(row1[0], QStringLiteral("Loop1 PV"));
    // A loop takes three tag records, so column 1 comes from record 3 and column 15 from record
    // 45.
    EXPECT_EQ(row1[1], config->tagTable.cell(tagcols::TagName, 3));
    EXPECT_EQ(row1[15], config->tagTable.cell(tagcols::TagName, 45));
}

TEST_F(ConfigTest, QuitAnsweredNoOrSaveAnsweredNoWritesNothing) {
    copyDemo();
    const auto before = snapshot(folder(), modservPath());
    open();
    // Two unsaved changes, in different files, that a wrongly made save would put on disk.
    config->commSelect(4);
    config->mainGrid.edit(5, 1, QStringLiteral("3"));
    answers = {msg::No};
    EXPECT_FALSE(config->confirmClose());
    ASSERT_EQ(boxes.size(), 1);  // the second question is not asked
    EXPECT_EQ(boxes[0].text, QStringLiteral("Quit Configurator?"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Exit App"));
    EXPECT_EQ(boxes[0].style, msg::YesNo | msg::Information);
    answers = {msg::Yes, msg::No};
    // True means the configurator may close, not that anything was saved.
    EXPECT_TRUE(config->confirmClose());
    // The one box from before and two new ones.
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[2].text, QStringLiteral("Save changes on exit?"));
    EXPECT_EQ(snapshot(folder(), modservPath()), before);
}

TEST_F(ConfigTest, MissingProjectFileIsReportedOnceAndTheRestIsRead) {
    copyDemo();
    QFile::remove(path(QStringLiteral("diNames.cfg")));
    open();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Configurator has encountered and error while reading file\r\ndiNames. The file is damaged or missing."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("BRK Kestova Config"));
    EXPECT_EQ(boxes[0].style, msg::OKOnly);
    // Text is asked for by column, then row, both from one: this is column 32 of address 128.
    EXPECT_EQ(config->doGrid.text(32, 128), QStringLiteral("DO 32"));
    EXPECT_EQ(config->screenList.rowCount(), 36);
}

TEST_F(ConfigTest, FailedTagReadNeverSilentlyWritesRecordsTheStationRefuses) {
    copyDemo();
    const QStringList full = *textfile::readLines(path(QStringLiteral("tags.tgn")));
    // At 11 lines a record, 100 lines hold nine whole records and one line of a tenth, so the file
    // ends inside a record.
    const QByteArray shortFile = (full.mid(0, 100).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
    writeBytes(path(QStringLiteral("tags.tgn")), shortFile);
    open();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Configurator has encountered and error while reading file\r\n"
                                            "Tags.tgn. The file is damaged or missing. - 62"));
    EXPECT_EQ(config->tagTable.cell(tagcols::TagName, 2), QStringLiteral("Loop1 %OUT"));  // records read stay
    boxes.clear();
    answers = {msg::No};
    config->save();
    ASSERT_GE(boxes.size(), 1);
    // The mask drops the other style bits; the second button is the preselected one.
    EXPECT_EQ(boxes[0].style & msg::DefaultButton2, msg::DefaultButton2);
    EXPECT_EQ(fileBytes(path(QStringLiteral("tags.tgn"))), shortFile);
    EXPECT_EQ(boxes.size(), 1);  // the other files were written without a message

    // Asked again on the next save; a Yes writes the whole table.
    boxes.clear();
    answers = {msg::Yes};
    config->save();
    EXPECT_EQ(boxes.size(), 1);
    // A Yes replaces the short file with the full 84480 lines, whatever was read.
    EXPECT_EQ(textfile::readLines(path(QStringLiteral("tags.tgn")))->size(), 7680 * 11);
}

TEST_F(ConfigTest, MissingTagFileGivesTheFailureNumberAndEmptyTable) {
    copyDemo();
    QFile::remove(path(QStringLiteral("tags.tgn")));
    open();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes[0].text, QStringLiteral("Configurator has encountered and error while reading file\r\n"
                                            "Tags.tgn. The file is damaged or missing. - 53"));
    EXPECT_EQ(config->loopGrid.text(1, 1), QString());
    answers = {msg::No};
    config->save();
    // After a No the save must not create the file either.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("tags.tgn"))));
}

TEST_F(ConfigTest, FailedWriteIsReportedAndTheNextFileIsStillWritten) {
    copyDemo();
    open();
    // A folder in the file's place: the file cannot be replaced.
    QFile::remove(path(QStringLiteral("ctrlNum.cfg")));
    QDir().mkpath(path(QStringLiteral("ctrlNum.cfg")));
    // Removed so that finding it after the save proves it was written then, and is not the demo's
    // copy.
    QFile::remove(path(QStringLiteral("diNames.cfg")));
    config->save();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Configurator has encountered and error while writing file\r\n"
                                                  "ctrlNum. The file is damaged or missing.")});
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("diNames.cfg"))));
}
