// Moving through the configurator's grids by keys and clicks changes nothing: after a walk
// through every tab and a save, every file is as it was, byte for byte. A cell changes only
// when the user picks or types a new value.
#include "ConfigFixture.h"

#include "configurator/frmHardwareConfig.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

namespace {
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods = {};
};

// Counts of the demo's rows 2 to 5 as earlier demos shipped them: above what their types allow.
const char* const kOverLimitRows[] = {"1,0,32,16,32,30,0", "1,0,32,16,32,30,0", "2,0,32,16,32,30,0", "0,8,32,16,32,30,0"};
}  // namespace

class NavigationTest : public ConfigTest {
protected:
    void openWindow() {
        w = std::make_unique<frmHardwareConfig>();
        w->show();
        w->load(folder());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override {
        // Closing asks; the answers let the window go without saving.
        answers = {msg::Yes, msg::No};
        w.reset();
        ConfigTest::TearDown();
    }
    void showTab(QWidget* page) {
        w->setupTab->setCurrentIndex(w->setupTab->indexOf(page));
        QTest::qWait(1);
    }
    void click(QAbstractItemView* view, int row, int col) {
        const QModelIndex i = view->model()->index(row, col);
        view->scrollTo(i);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).center());
        QTest::qWait(1);
    }
    // Keys go where the user's would: to the cell's open editor, else to the grid.
    void press(QAbstractItemView* view, std::initializer_list<Key> keys, int times = 1) {
        for (int n = 0; n < times; ++n)
            for (const Key& k : keys) {
                QWidget* target = QApplication::focusWidget();
                if (!target || !(target == view || view->isAncestorOf(target))) {
                    view->setFocus();
                    target = view;
                }
                QTest::keyClick(target, k.key, k.mods);
                QTest::qWait(1);
            }
    }
    void wheel(QAbstractItemView* view) {
        for (int dy : {-120, -120, 120}) {
            QWidget* target = QApplication::focusWidget();
            if (!target || !view->isAncestorOf(target)) return;
            const QPointF at = QPointF(target->rect().center());
            QWheelEvent e(at, target->mapToGlobal(at), {}, {0, dy}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &e);
            QTest::qWait(1);
        }
    }
    // Clicks, arrows, Tab and Shift+Tab, page keys and the wheel over a grid's cells.
    void walk(QAbstractItemView* view) {
        const int cols = view->model()->columnCount();
        click(view, 0, 0);
        press(view, {{Qt::Key_Down}}, 8);
        wheel(view);
        press(view, {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Up}, {Qt::Key_Up}, {Qt::Key_Up}});
        press(view, {{Qt::Key_Tab}}, 5);
        wheel(view);
        press(view, {{Qt::Key_Tab, Qt::ShiftModifier}}, 2);
        press(view, {{Qt::Key_PageDown}, {Qt::Key_PageUp}, {Qt::Key_Home}, {Qt::Key_End}, {Qt::Key_Left}});
        for (int row : {4, 3, 1, 0}) {
            for (int col : {0, 1, 2, cols - 1}) {
                click(view, row, std::min(col, cols - 1));
                wheel(view);
            }
            press(view, {{Qt::Key_Down}, {Qt::Key_Right}, {Qt::Key_Up}, {Qt::Key_Left}});
        }
    }
    // A key as the user's keyboard gives it: to the widget that has the focus. A list that the
    // key opened is closed again with Escape, which picks nothing.
    void keyAsUser(QAbstractItemView* view, Qt::Key key, Qt::KeyboardModifiers mods) {
        QWidget* target = QApplication::focusWidget();
        if (!target || !w->isAncestorOf(target)) target = view;
        QTest::keyClick(target, key, mods);
        QTest::qWait(0);
        for (QComboBox* list : w->findChildren<QComboBox*>())
            if (list->view()->isVisible()) {
                opened << list;
                QTest::keyClick(list->view(), Qt::Key_Escape);
                QTest::qWait(0);
            }
    }
    // Every tab's grid walked, then File, Save.
    void walkEveryTabAndSave() {
        showTab(w->mainGrid);
        // Down from the device type of address 6 and through the rows below it.
        click(w->mainGrid, 5, 0);
        press(w->mainGrid, {{Qt::Key_Down}}, 8);
        // "Max Sys Events" of address 4, then another cell.
        click(w->mainGrid, 3, 3);
        click(w->mainGrid, 0, 1);
        // Along the rows of addresses 2 to 5 with Tab.
        click(w->mainGrid, 1, 0);
        press(w->mainGrid, {{Qt::Key_Tab}}, 4 * 8);
        walk(w->mainGrid);
        showTab(w->loopGrid->parentWidget());
        walk(w->loopGrid);
        for (QTableView* grid : {w->eventGrid, w->diGrid, w->doGrid, w->almGrid}) {
            showTab(grid);
            walk(grid);
        }
        showTab(w->screenList->parentWidget());
        walk(w->screenList);
        showTab(w->mainGrid);
        w->mnuSave->trigger();
    }
    std::unique_ptr<frmHardwareConfig> w;
    QList<QComboBox*> opened;  // lists a key opened
};

TEST_F(NavigationTest, WalkingEveryGridAndSavingKeepsEveryFileByteForByte) {
    copyDemo();
    const auto before = snapshot(folder(), modservPath());
    openWindow();
    walkEveryTabAndSave();
    EXPECT_TRUE(boxes.isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    const auto after = snapshot(folder(), modservPath());
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();
}

TEST_F(NavigationTest, CountsAboveTheTypesLimitsAreShownAndKeptUntilEdited) {
    copyDemo();
    QStringList ctrl = QString::fromLatin1(fileBytes(path(QStringLiteral("ctrlNum.cfg")))).split(QStringLiteral("\r\n"));
    for (int k = 0; k < 4; ++k) ctrl[k + 1] = QString::fromLatin1(kOverLimitRows[k]);
    writeBytes(path(QStringLiteral("ctrlNum.cfg")), ctrl.join(QStringLiteral("\r\n")).toLatin1());
    const auto before = snapshot(folder(), modservPath());
    openWindow();
    // Address 4, a Quillon SV, holds 32 system events where its type allows 6: shown as read.
    EXPECT_EQ(w->config.mainGrid.maximum(4, 4), 6);
    click(w->mainGrid, 3, 3);
    auto* box = w->mainGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("32"));
    walkEveryTabAndSave();
    EXPECT_TRUE(boxes.isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    const auto after = snapshot(folder(), modservPath());
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();

    // Typed over, the count takes a new value within the type's limit; one above it is refused.
    const auto typeInto = [&](const QString& keys) {
        click(w->mainGrid, 3, 3);
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : w->mainGrid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) edit = e;
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, keys);
        click(w->mainGrid, 0, 1);
    };
    typeInto(QStringLiteral("9"));
    EXPECT_EQ(w->config.mainGrid.text(4, 4), QStringLiteral("32"));
    typeInto(QStringLiteral("4"));
    EXPECT_EQ(w->config.mainGrid.text(4, 4), QStringLiteral("4"));
    EXPECT_EQ(w->config.mainGrid.text(5, 4), QStringLiteral("16"));  // the next count is still as read
    EXPECT_EQ(w->config.mainGrid.text(6, 4), QStringLiteral("32"));
}

TEST_F(NavigationTest, ATypeChangesOnlyByAPickFromTheList) {
    copyDemo();
    openWindow();
    click(w->mainGrid, 5, 0);  // address 6, "Not Used"
    auto* list = w->mainGrid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    // Down moves to the next address and leaves the type alone.
    press(w->mainGrid, {{Qt::Key_Down}});
    EXPECT_EQ(w->mainGrid->currentIndex(), w->config.mainGrid.index(6, 0));
    EXPECT_EQ(w->config.mainGrid.text(1, 6), QStringLiteral("1"));
    // Opening the list and picking an item with the keys is a pick.
    list = nullptr;
    for (QComboBox* b : w->mainGrid->viewport()->findChildren<QComboBox*>())
        if (b->isVisible()) list = b;
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }, 5000));
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->config.mainGrid.text(1, 7) == QStringLiteral("2"); }, 5000));
    EXPECT_EQ(w->config.tagTable.cell(tagcols::DeviceType, 6 * 60), QStringLiteral("2"));
}

// From a cell of every kind in every grid (and, on the loop tab, from every editor the Enter key
// walks to), each navigation key pressed twice with each modifier, then File, Save: no file
// changes. Only Alt+Down opens a list, and Escape closes it without a pick.
TEST_F(NavigationTest, EveryNavigationKeyWithEveryModifierFromEveryKindOfCellChangesNoFile) {
    copyDemo();
    // Address 5 an analog input card, whose monitor points have a scale.
    QStringList tags = QString::fromLatin1(fileBytes(path(QStringLiteral("tags.tgn")))).split(QStringLiteral("\r\n"));
    for (int r = 240; r < 300; ++r) tags[r * 11 + 4] = QStringLiteral("12");
    writeBytes(path(QStringLiteral("tags.tgn")), tags.join(QStringLiteral("\r\n")).toLatin1());
    const auto before = snapshot(folder(), modservPath());
    openWindow();
    const Qt::Key keys[] = {Qt::Key_Up,   Qt::Key_Down,     Qt::Key_Left,     Qt::Key_Right, Qt::Key_Home,
                            Qt::Key_End,  Qt::Key_PageUp,   Qt::Key_PageDown, Qt::Key_Tab,   Qt::Key_Backtab,
                            Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                          Qt::ControlModifier | Qt::ShiftModifier};
    const struct Start {
        QAbstractItemView* view;
        int row, col;
        int enters;  // Enter pressed after the click: the loop editors' walk
        const char* kind;
    } starts[] = {
        {w->mainGrid, 1, 0, 0, "device type"},
        {w->mainGrid, 127, 0, 0, "device type, last address"},
        {w->mainGrid, 0, 7, 0, "hardware alarms, enabled"},
        {w->mainGrid, 5, 7, 0, "hardware alarms, disabled"},
        {w->mainGrid, 3, 3, 0, "count"},
        {w->mainGrid, 127, 6, 0, "count, last address"},
        {w->loopGrid, 0, 0, 0, "loop: PV name"},
        {w->loopGrid, 0, 0, 1, "loop: decimal position"},
        {w->loopGrid, 0, 0, 2, "loop: SP low limit"},
        {w->loopGrid, 0, 0, 3, "loop: SP high limit"},
        {w->loopGrid, 0, 0, 4, "loop: SP name"},
        {w->loopGrid, 0, 0, 5, "loop: %Out name"},
        {w->loopGrid, 4, 17, 0, "scaled monitor point"},
        {w->loopGrid, 4, 17, 2, "scaled monitor point: min scale"},
        {w->loopGrid, 1, 3, 1, "grey loop: decimal position"},
        {w->eventGrid, 0, 0, 0, "event enable"},
        {w->eventGrid, 0, 1, 0, "event name"},
        {w->eventGrid, 6, 63, 0, "grey event name"},
        {w->diGrid, 0, 0, 0, "DI name"},
        {w->doGrid, 127, 31, 0, "DO name, last cell"},
        {w->almGrid, 0, 29, 0, "alarm name"},
        {w->screenList, 0, 0, 0, "screen item"},
        {w->screenList, 35, 0, 0, "last screen item"},
    };
    // Nothing needs painting here: the keys are what counts.
    w->setUpdatesEnabled(false);
    for (const Start& s : starts) {
        SCOPED_TRACE(s.kind);
        for (const Qt::Key key : keys)
            for (const Qt::KeyboardModifiers m : mods) {
                for (int t = 0; t < w->setupTab->count(); ++t)
                    if (w->setupTab->widget(t)->isAncestorOf(s.view) || w->setupTab->widget(t) == s.view)
                        showTab(w->setupTab->widget(t));
                // From another cell, so that the click opens the cell afresh and no list of it.
                s.view->setCurrentIndex(s.view->model()->index(s.row == 0 ? 1 : 0, s.col));
                click(s.view, s.row, s.col);
                for (int e = 0; e < s.enters; ++e) keyAsUser(s.view, Qt::Key_Return, {});
                keyAsUser(s.view, key, m);
                keyAsUser(s.view, key, m);
            }
    }
    showTab(w->mainGrid);
    w->mnuSave->trigger();
    EXPECT_TRUE(boxes.isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    // Alt+Down opened the lists, and only it.
    EXPECT_FALSE(opened.isEmpty());
    const auto after = snapshot(folder(), modservPath());
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();
}
