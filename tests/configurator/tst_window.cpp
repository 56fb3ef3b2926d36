/*
 * Drives the configurator's window with clicks and key presses and checks what arrives in its
 * config object, its grids and the saved files. Each test starts with the window shown and the
 * demo project loaded. Entries pass from an editor widget into the grid or tag table behind it,
 * and cell editors commit through the event loop, so tests wait for a condition instead of reading
 * at once. Grid views count rows and columns from zero, while the config's text and edit calls
 * take the column first and count from one.
 */
#include "platform/widgets/Twips.h"
#include "ConfigFixture.h"

#include "configurator/frmHardwareConfig.h"
#include "platform/widgets/Latin1Guard.h"
#include "support/CornerHeading.h"
#include "support/TypeText.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QMenuBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

class WindowTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // The demo has to be in the folder before load reads it.
        copyDemo();
        w = std::make_unique<frmHardwareConfig>();
        w->show();
        w->load(folder());
    }
    void TearDown() override {
        // Closing asks; the answers let the window go without saving.
        answers = {msg::Yes, msg::No};
        // The window goes before the base teardown, because the questions it asks on closing are
        // answered from the base fixture.
        w.reset();
        ConfigTest::TearDown();
    }
    // Clicks the centre of a cell, with row and column from zero. The view's tab must be in front
    // and the cell scrolled into sight, since the click goes to a point in the viewport.
    void clickCell(QTableView* view, int row, int col) {
        const QRect r = view->visualRect(view->model()->index(row, col));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Hides the base fixture's member of the same name, so tests here reach the window's own
    // model. The pointer is good for as long as w holds the window.
    HardwareConfig* config() { return &w->config; }
    std::unique_ptr<frmHardwareConfig> w;
};

TEST_F(WindowTest, CaptionTabsMenuAndPort) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Kestova Configurator"));
    QStringList tabs;
    for (int i = 0; i < w->setupTab->count(); ++i) tabs << w->setupTab->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Main", "Loop Setup", "Event Tags", "DI Tags", "DO Tags", "Alarm Tags", "Screen Config"}));
    const QList<QAction*> menus = w->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    QStringList items;
    // A separator has no text of its own, so it is listed as a dash to check its place.
    for (QAction* a : menus[0]->menu()->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"&Save", "&Restore", "-", "&Exit"}));
    EXPECT_EQ(w->minimumSize(), QSize(twips::toPx(10950), twips::toPx(6255)));
    EXPECT_GE(w->width(), twips::toPx(10950));
    ASSERT_EQ(w->CommSelect->count(), 24);
    // Items count from zero and captions from one: item 23 is Comm 24, and the item's index is the
    // number saved.
    EXPECT_EQ(w->CommSelect->itemText(23), QStringLiteral("Comm 24"));
    EXPECT_EQ(w->CommSelect->currentIndex(), 0);  // the demo's COM:=0
    EXPECT_EQ(w->infoLab->text(), QStringLiteral("Editing Main Device Setup"));
    EXPECT_EQ(w->screenList->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Select runtime items to show or hide."));
    EXPECT_EQ(w->screenList->model()->rowCount(), 36);
    EXPECT_TRUE(boxes.isEmpty());
    // A port picked in the list is the port saved.
    w->CommSelect->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which a user's pick does, so the pick is completed
    // by hand.
    emit w->CommSelect->activated(2);
    w->config.save();
    // The line ends on both sides make this match the whole line; COM:=2 alone would also be found
    // in COM:=23.
    EXPECT_TRUE(fileBytes(modservPath()).contains("\r\nCOM:=2\r\n"));
}

TEST_F(WindowTest, LoopGridClickLoadsTheEditorsAndTypedNamesReachTheTable) {
    w->setupTab->setCurrentIndex(1);
    EXPECT_EQ(w->infoLab->text(), QStringLiteral("Editing Adress #1 - Loop1"));
    EXPECT_EQ(w->pvTagTxt->text(), QStringLiteral("Loop1 PV"));
    EXPECT_EQ(w->spLowerX1->decimals(), 1);
    EXPECT_EQ(w->spLowerX1->value(), -70);
    clickCell(w->loopGrid, 0, 1);  // loop 2 of address 1
    // Loop 1 takes records 0 to 2, so loop 2 starts at record 3.
    EXPECT_EQ(w->config.curTagRecord, 3);
    EXPECT_EQ(w->infoLab->text(), QStringLiteral("Editing Adress #1 - Loop2"));
    w->pvTagTxt->selectAll();
    // Names end up in comma-separated files, where a comma would split one name into two fields.
    // The key is dropped and the rest of the typing goes on.
    QTest::keyClicks(w->pvTagTxt, QStringLiteral("Oven, top"));
    EXPECT_EQ(w->pvTagTxt->text(), QStringLiteral("Oven top"));
    w->decPosX1->setValue(3);
    EXPECT_EQ(w->spUpperX1->decimals(), 3);
    // The largest signed 16-bit value, 32767, at three decimals is 32.767.
    EXPECT_EQ(w->spUpperX1->maximum(), 32.767);
    // The tab is left without pressing Enter; by then the name and the scale must be in record 3.
    w->setupTab->setCurrentIndex(3);
    EXPECT_EQ(w->infoLab->text(), QStringLiteral("Editing DI Tagname Setup"));
    EXPECT_EQ(w->config.tagTable.cell(tagcols::TagName, 3), QStringLiteral("Oven top"));
    EXPECT_EQ(w->config.tagTable.cell(tagcols::ScaleFactor, 3), QStringLiteral("0.001"));
    EXPECT_EQ(w->config.loopGrid.text(2, 1), QStringLiteral("Oven top"));

    // A monitor point hides the SP and %Out names.
    w->setupTab->setCurrentIndex(1);
    clickCell(w->loopGrid, 0, 15);
    EXPECT_FALSE(w->spTagTxt->isVisible());
    EXPECT_TRUE(w->pvTagTxt->isVisible());
}

TEST_F(WindowTest, NameCellClickEditsAtOnceAndRefusesCommas) {
    w->setupTab->setCurrentIndex(3);
    clickCell(w->diGrid, 0, 0);
    // The cell's name box is open without a second click.
    auto* editor = w->diGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Door,1"));
    EXPECT_EQ(editor->text(), QStringLiteral("Door1"));
    QTest::keyClick(editor, Qt::Key_Return);  // the view commits on its next turn
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->config.diGrid.text(1, 1) == QStringLiteral("Door1"); }, 5000));
}

TEST_F(WindowTest, NamesRefuseCharactersOutsideLatin1WithANote) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // A DI name in its grid, then a PV name in the loop editors.
    w->setupTab->setCurrentIndex(3);
    clickCell(w->diGrid, 0, 0);
    auto* editor = w->diGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    typeText(editor, QStringLiteral("Tür Ω2"));
    // Just the Ω is dropped; ü is within Latin-1 and stays.
    EXPECT_EQ(editor->text(), QStringLiteral("Tür 2"));
    EXPECT_TRUE(QTest::qWaitFor([] { return latin1::shownNote() == latin1::refusalText(QStringLiteral("Ω")); }, 2000));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->config.diGrid.text(1, 1) == QStringLiteral("Tür 2"); }, 5000));

    w->setupTab->setCurrentIndex(1);
    clickCell(w->loopGrid, 0, 0);
    w->pvTagTxt->selectAll();
    typeText(w->pvTagTxt, QStringLiteral("Zone 1 \u2013 top"));  // an en dash
    // Both spaces around the refused dash remain, hence two in a row.
    EXPECT_EQ(w->pvTagTxt->text(), QStringLiteral("Zone 1  top"));
    EXPECT_TRUE(QTest::qWaitFor([] { return latin1::shownNote() == latin1::refusalText(QStringLiteral("\u2013")); }, 2000));
    // Text that reaches a grid by no box is refused all the same, never stored as "?".
    EXPECT_FALSE(w->config.diGrid.edit(2, 1, QStringLiteral("Ω")));
    w->config.save();
    // ü is the single byte FC in Latin-1, where UTF-8 would take two. DI 2 behind it shows that
    // the refused edit left the second name alone.
    EXPECT_TRUE(fileBytes(path(QStringLiteral("diNames.cfg"))).startsWith("T\xfcr 2,DI 2,"));
}

TEST_F(WindowTest, CloseAsksTwiceAndNoKeepsTheWindow) {
    answers = {msg::No};
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Quit Configurator?")});
    // The answers are consumed by one closing, so the second attempt needs its own pair.
    answers = {msg::Yes, msg::Yes};
    w->mnuExit->trigger();
    EXPECT_FALSE(w->isVisible());
    // A plain save does not write loopDec.cfg, so its presence shows that the save on leaving took
    // place.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("loopDec.cfg"))));
}

TEST_F(WindowTest, RestoreFollowsTheTabShown) {
    w->setupTab->setCurrentIndex(0);
    w->mnuRestore->trigger();
    EXPECT_TRUE(boxes.isEmpty());
    // Tab 5 from zero is Alarm Tags; the Main tab before it asked nothing and restored nothing.
    w->setupTab->setCurrentIndex(5);
    answers = {msg::Yes};
    w->mnuRestore->trigger();
    EXPECT_EQ(texts(), (QStringList{"Restore Default Alarm Tags?", "Alarm Tagname defaults have been restored."}));
}

TEST_F(WindowTest, TypePickedFromTheListIsStoredAndAListClosedWithoutAPickIsNot) {
    const QModelIndex typeCell = config()->mainGrid.index(1, 0);  // address 2
    // Making the cell current is enough to open its list; no click is needed.
    w->mainGrid->setCurrentIndex(typeCell);
    auto* list = w->mainGrid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 20);
    EXPECT_EQ(list->currentIndex(), 2);  // the demo's 530 Series
    list->setCurrentIndex(18);
    // This signal makes it a pick. The second half of the test moves the index without it and
    // expects nothing to be stored.
    emit list->activated(18);
    // Device types lie one record per address: address 2 at 119, address 3 at 120.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->config.tagTable.cell(tagcols::DeviceType, 119) == QStringLiteral("18"); }, 5000));
    EXPECT_EQ(w->config.mainGrid.text(2, 2), QStringLiteral("0"));

    // Leaving the cell with another item shown but not picked changes nothing.
    w->mainGrid->setCurrentIndex(config()->mainGrid.index(2, 0));
    list = nullptr;
    for (QComboBox* b : w->mainGrid->viewport()->findChildren<QComboBox*>())
        if (b->isVisible()) list = b;  // editors closed earlier are hidden until deleted
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), 8);
    list->setCurrentIndex(4);
    w->mainGrid->setCurrentIndex(config()->mainGrid.index(2, 1));
    // Lets the event loop run once, so that a commit made by mistake would arrive before the
    // check.
    QTest::qWait(0);
    EXPECT_EQ(w->config.tagTable.cell(tagcols::DeviceType, 120), QStringLiteral("8"));

    // A count cell takes values up to the row type's maximum.
    w->mainGrid->setCurrentIndex(config()->mainGrid.index(0, 4));  // "Max Digi In" of the Astrel-Vx
    QLineEdit* count = nullptr;
    for (QLineEdit* b : w->mainGrid->viewport()->findChildren<QLineEdit*>())
        if (b->isVisible()) count = b;  // editors closed earlier are hidden until deleted
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("16"));
    count->clear();
    // The 1 is taken, but the 7 would make 17, over the limit of 16, so that key is refused and 1
    // remains.
    QTest::keyClicks(count, QStringLiteral("17"));
    EXPECT_EQ(count->text(), QStringLiteral("1"));  // 17 is past the most an Astrel-Vx takes
}

TEST_F(WindowTest, EnterWalksTheLoopEditors) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->setupTab->setCurrentIndex(1);
    clickCell(w->loopGrid, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->pvTagTxt->hasFocus(); }, 5000));
    // The order Enter must follow from the PV name; the last step leads back to where it began.
    const QList<QWidget*> walk = {w->decPosX1, w->spLowerX1, w->spUpperX1, w->spTagTxt, w->outTagTxt, w->pvTagTxt};
    for (QWidget* next : walk) {
        // The focus is looked up anew in each round, so Enter goes to the editor the previous one
        // reached.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }, 5000)) << next->objectName().toStdString();
    }
    // On a scaled monitor point, Tab in the upper limit stays there (no SP name shown).
    w->config.mainGrid.edit(1, 1, QStringLiteral("12"));
    clickCell(w->loopGrid, 0, 15);
    w->spUpperX1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->spUpperX1->hasFocus(); }, 5000));
    QTest::keyClick(w->spUpperX1, Qt::Key_Tab);
    QTest::qWait(0);
    EXPECT_TRUE(w->spUpperX1->hasFocus());
}

// Every grid heads its row-head column (the node addresses) in its corner cell, whole.
TEST_F(WindowTest, TheGridsHeadTheirAddressColumn) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Listed in tab order, so that t serves as the tab's index as well. The seventh tab, Screen
    // Config, is not among them.
    const QList<QTableView*> grids{w->mainGrid, w->loopGrid, w->eventGrid, w->diGrid, w->doGrid, w->almGrid};
    for (int t = 0; t < grids.size(); ++t) {
        w->setupTab->setCurrentIndex(t);
        EXPECT_EQ(cornerHeading(grids[t]), QStringLiteral("Add#")) << w->setupTab->tabText(t).toStdString();
    }
}
