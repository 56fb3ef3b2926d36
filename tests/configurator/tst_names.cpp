/*
 * Checks the names a user can enter and the files they are kept in. The rules for refused
 * characters are tried first on their own and in a line edit, then through the grids. The
 * remaining tests write altered files into a copy of the demo, open it, and compare the grids, the
 * message boxes and the saved files. The files have one line per address with comma-separated
 * fields, which is why a comma inside a name would shift the fields after it. Grid text() and
 * edit() take column then row, counted from 1, while index() takes row then column, counted from
 * 0.
 */
#include "ConfigFixture.h"

#include "configurator/NameRules.h"
#include "platform/files/TextFile.h"

#include <QLineEdit>
#include <QTest>

TEST(NameRules, RefusedKeys) {
    for (char c : QByteArray("*,./:<>\\|")) {
        if (c) {
            EXPECT_TRUE(names::isRestrictedKey(c)) << c;
        }
    }
    // The question mark and the double quote are allowed, though they look like candidates for
    // refusal.
    for (char c : QByteArray("?\"aZ09 -_#%()")) {
        if (c) {
            EXPECT_FALSE(names::isRestrictedKey(c)) << c;
        }
    }
}

TEST(NameRules, TypedAndPastedTextLosesRefusedCharactersAndLineBreaks) {
    QLineEdit edit;
    edit.setMaxLength(20);
    // The line edit is the validator's parent and deletes it.
    edit.setValidator(new names::NameValidator(&edit));
    // The keys arrive one by one: comma, dot and slash are dropped while the typing goes on, and
    // the space stays.
    QTest::keyClicks(&edit, QStringLiteral("Zone, 1.a/b"));
    EXPECT_EQ(edit.text(), QStringLiteral("Zone 1ab"));
    edit.clear();
    // insert() brings the text in as one piece, as a paste does, so the validator has to clean a
    // whole string with several refused characters in it.
    edit.insert(QStringLiteral("Pasted:\r\nname|<x>"));
    EXPECT_EQ(edit.text(), QStringLiteral("Pastednamex"));
    // Cleaning comes before cutting. Cut to two characters first, "a,b" would leave only "a".
    EXPECT_EQ(names::clean(QStringLiteral("a,b\nc"), 2), QStringLiteral("ab"));
}

TEST_F(ConfigTest, GridNamesAreCleanedAndCutToTheirLength) {
    copyDemo();
    open();
    // The line break goes without a space in its place, so "open" and "now" run together.
    ASSERT_TRUE(config->diGrid.edit(1, 1, QStringLiteral("Door, open\r\nnow")));
    EXPECT_EQ(config->diGrid.text(1, 1), QStringLiteral("Door opennow"));
    // One character over the limit of 30 for DI names; event names end at 17.
    config->diGrid.edit(2, 1, QString(31, QLatin1Char('d')));
    EXPECT_EQ(config->diGrid.text(2, 1).size(), 30);
    config->eventGrid.edit(2, 1, QString(20, QLatin1Char('e')));
    EXPECT_EQ(config->eventGrid.text(2, 1).size(), 17);
    config->diGrid.edit(3, 1, QStringLiteral("Temp\u00e9rature"));
    config->save();
    // One byte for the accented letter; UTF-8 would take two. The hex escape ends at the "r",
    // which is no hex digit.
    EXPECT_TRUE(fileBytes(path(QStringLiteral("diNames.cfg"))).contains("Temp\xe9rature,"));  // Latin-1
    // Still 16 fields on the line: the station takes it.
    const QStringList l = *textfile::readLines(path(QStringLiteral("diNames.cfg")));
    EXPECT_EQ(l[0].split(QLatin1Char(',')).size(), 16);
}

TEST_F(ConfigTest, PerDeviceReadersKeepFieldsApart) {
    copyDemo();
    QStringList di = *textfile::readLines(path(QStringLiteral("diNames.cfg")));
    // Four names more than the 16 an address has. They must neither spill into address 4 nor come
    // back with the save.
    di[2] = QStringLiteral("a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t");  // 20 names
    di[3] = QStringLiteral("only");
    textfile::writeLines(path(QStringLiteral("diNames.cfg")), di);
    QStringList en = *textfile::readLines(path(QStringLiteral("OptionsEnable.cfg")));
    // The 2 checks how a number other than 0 and 1 is read: it counts as enabled and is saved as
    // 1.
    en[0] = QStringLiteral("2,0,1");
    textfile::writeLines(path(QStringLiteral("OptionsEnable.cfg")), en);
    QStringList ctrl = *textfile::readLines(path(QStringLiteral("ctrlNum.cfg")));
    // Index 6 is address 7. The seven fields fill columns 2 to 8 of the main grid, so the 30 lands
    // in column 7 and the last field in column 8.
    ctrl[6] = QStringLiteral("15,15,32,16,32,30,1");
    ctrl[7] = QStringLiteral("1,0,0,0,0,0,0");
    textfile::writeLines(path(QStringLiteral("ctrlNum.cfg")), ctrl);
    open();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(config->diGrid.text(16, 3), QStringLiteral("p"));
    EXPECT_EQ(config->diGrid.text(1, 4), QStringLiteral("only"));
    EXPECT_EQ(config->diGrid.text(2, 4), QString());  // no field: the cell keeps what it held
    // Enables and names take turns in the event grid, so the second enable of the file is column
    // 3.
    EXPECT_EQ(config->eventGrid.text(1, 1), QStringLiteral("1"));
    EXPECT_EQ(config->eventGrid.text(3, 1), QStringLiteral("0"));
    EXPECT_EQ(config->eventGrid.data(config->eventGrid.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    // The last field works in reverse: 1 in the file shows as "Disabled" and 0, at address 8, as
    // "Enabled".
    EXPECT_EQ(config->mainGrid.data(config->mainGrid.index(6, 7), Qt::DisplayRole).toString(), QStringLiteral("Disabled"));
    EXPECT_EQ(config->mainGrid.text(7, 7), QStringLiteral("30"));
    EXPECT_EQ(config->mainGrid.data(config->mainGrid.index(7, 7), Qt::DisplayRole).toString(), QStringLiteral("Enabled"));
    config->save();
    const QStringList savedDi = *textfile::readLines(path(QStringLiteral("diNames.cfg")));
    EXPECT_EQ(savedDi[2], QStringLiteral("a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p"));
    // Enables only from the check boxes, names only from the name columns.
    const QStringList savedEn = *textfile::readLines(path(QStringLiteral("OptionsEnable.cfg")));
    // The first three enables come from the file; the ones it did not give are saved as empty
    // fields.
    EXPECT_TRUE(savedEn[0].startsWith(QStringLiteral("1,0,1,,")));
    EXPECT_FALSE(fileBytes(path(QStringLiteral("Options.cfg"))).split('\n')[0].contains(",1,"));

    // A field that is not a number ends that reading with its message.
    en[0] = QStringLiteral("1,x");
    textfile::writeLines(path(QStringLiteral("OptionsEnable.cfg")), en);
    // Only the last field of address 10 is bad. The two messages below come in the order the files
    // are read, ctrlNum before OptionsEnable.
    ctrl[9] = QStringLiteral("1,0,0,0,0,0,x");
    textfile::writeLines(path(QStringLiteral("ctrlNum.cfg")), ctrl);
    boxes.clear();
    open();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Configurator has encountered and error while reading file\r\n"
                                                   "ctrlNum. The file is damaged or missing."),
                                    QStringLiteral("Configurator has encountered and error while reading file\r\n"
                                                   "OptionsEnable. The file is damaged or missing.")}));
    EXPECT_EQ(config->mainGrid.text(2, 7), QStringLiteral("15"));  // rows before the bad one stay
    EXPECT_EQ(config->mainGrid.text(8, 10), QString());
}

TEST_F(ConfigTest, RestoreReadsTheFactoryNamesOfTheTabShown) {
    copyDemo();
    QStringList def = *textfile::readLines(path(QStringLiteral("diNamesDef.cfg")));
    // The comma belongs to the search text, so that a name such as "DI 11" is not changed as well.
    def[0].replace(QStringLiteral("DI 1,"), QStringLiteral("Factory 1,"));
    textfile::writeLines(path(QStringLiteral("diNamesDef.cfg")), def);
    open();
    config->diGrid.edit(1, 1, QStringLiteral("Edited"));
    // These two tabs have no names to restore: no question is asked and no box appears.
    config->restore(QStringLiteral("Main"));
    config->restore(QStringLiteral("Screen Config"));
    EXPECT_TRUE(boxes.isEmpty());
    answers = {msg::No};
    config->restore(QStringLiteral("DI Tags"));
    EXPECT_EQ(config->diGrid.text(1, 1), QStringLiteral("Edited"));
    answers = {msg::Yes};
    config->restore(QStringLiteral("DI Tags"));
    EXPECT_EQ(config->diGrid.text(1, 1), QStringLiteral("Factory 1"));
    // Box 0 is the question answered with No, which ends there. Boxes 1 and 2 are the question
    // answered with Yes and the closing message.
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Restore Default DI Tags?"));
    EXPECT_EQ(boxes[1].title, QStringLiteral("Tags Restore"));
    EXPECT_EQ(boxes[1].style, msg::YesNo | msg::Information);
    EXPECT_EQ(boxes[2].text, QStringLiteral("DI Tagname defaults have been restored."));
    EXPECT_EQ(boxes[2].title, QStringLiteral("Restore Defaults"));
    EXPECT_FALSE(config->restoreDefaults);

    // A missing factory file: its reader's message, then the tab's; the grid keeps its names.
    QFile::remove(path(QStringLiteral("diNamesDef.cfg")));
    config->diGrid.edit(1, 1, QStringLiteral("Kept"));
    boxes.clear();
    answers = {msg::Yes};
    config->restore(QStringLiteral("DI Tags"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Restore Default DI Tags?"),
                                    QStringLiteral("Configurator has encountered and error while reading file\r\n"
                                                   "diNames. The file is damaged or missing."),
                                    QStringLiteral("DI Tagname defaults have been restored.")}));
    EXPECT_EQ(config->diGrid.text(1, 1), QStringLiteral("Kept"));
    // Restored names reach the disk only with a save.
    EXPECT_TRUE(fileBytes(path(QStringLiteral("diNames.cfg"))).startsWith("DI 1,"));
}

TEST_F(ConfigTest, ScreenItemsFollowTheirChecks) {
    copyDemo();
    open();
    ASSERT_EQ(config->screenList.rowCount(), 36);
    EXPECT_EQ(config->screenList.item(6)->text(), QStringLiteral("T-Series Profiler"));
    // Item 6, counted from 0, is the seventh line of screens.cfg. The line before it is checked
    // too, to show that the neighbour keeps its state.
    config->screenList.item(6)->setCheckState(Qt::Unchecked);
    config->save();
    const QStringList l = *textfile::readLines(path(QStringLiteral("screens.cfg")));
    EXPECT_EQ(l[6], QStringLiteral("T-Series Profiler,False"));
    EXPECT_EQ(l[5], QStringLiteral("Astrel IO Monitor,True"));

    // A line without a comma ends the reading; the items before it stay.
    QStringList bad = l;
    bad[3] = QStringLiteral("no comma");
    textfile::writeLines(path(QStringLiteral("screens.cfg")), bad);
    boxes.clear();
    open();
    // The bad line has index 3, so items 0 to 2 remain.
    EXPECT_EQ(config->screenList.rowCount(), 3);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Configurator has encountered and error while reading file\r\n"
                                                  "screens.cfg. The file is damaged or missing.")});

    QFile::remove(path(QStringLiteral("screens.cfg")));
    boxes.clear();
    open();
    EXPECT_EQ(config->screenList.rowCount(), 0);
    config->save();
    // A save writes 36 lines whatever the list holds. Without items, each line is an empty name
    // and an empty state around the comma.
    EXPECT_EQ(fileBytes(path(QStringLiteral("screens.cfg"))), QByteArray(",\r\n").repeated(36));
}
