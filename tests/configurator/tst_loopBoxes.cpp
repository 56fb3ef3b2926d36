// The loop set-up's number boxes and the port list change only by typing, or by the wheel and
// the arrow keys once the user clicked into them; a loop's low limit above its high limit is
// refused with a note beside the box.
#include "ConfigFixture.h"

#include "configurator/frmHardwareConfig.h"
#include "platform/widgets/BoxNote.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

class LoopBoxTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        copyDemo();
        before = snapshot(folder(), modservPath());
        w = std::make_unique<frmHardwareConfig>();
        w->show();
        w->load(folder());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->setupTab->setCurrentIndex(1);
        // Loop 1 of address 1: one decimal, SP limits -70 to 180.
        const QModelIndex loop1 = w->loopGrid->model()->index(0, 0);
        QTest::mouseClick(w->loopGrid->viewport(), Qt::LeftButton, {}, w->loopGrid->visualRect(loop1).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->pvTagTxt->hasFocus(); }, 5000));
    }
    void TearDown() override {
        answers = {msg::Yes, msg::No};
        w.reset();
        ConfigTest::TearDown();
    }
    // Notches of the wheel over the middle of the box, delivered to the box itself: a wheel over
    // its text comes to it once the text part has passed it on.
    void wheel(QWidget* box, int notches) {
        const QPointF at = QPointF(box->rect().center());
        QWheelEvent e(at, box->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &e);
        QTest::qWait(1);
    }
    void clickInto(QWidget* box) {
        QWidget* edit = box->findChild<QLineEdit*>();
        QTest::mouseClick(edit ? edit : box, Qt::LeftButton, {}, QPoint(4, (edit ? edit : box)->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 5000));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        QTest::qWait(1);
    }
    // What the user sees in the three number boxes and the port list.
    QString shown() const {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(w->decPosX1->value())
            .arg(w->spLowerX1->value())
            .arg(w->spUpperX1->value())
            .arg(w->CommSelect->currentIndex());
    }
    void expectFilesAsBefore() {
        const auto after = snapshot(folder(), modservPath());
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();
    }
    QMap<QString, QByteArray> before;
    std::unique_ptr<frmHardwareConfig> w;
};

TEST_F(LoopBoxTest, TheWheelAndTheArrowsChangeNoBoxTheUserDidNotClickInto) {
    const QString start = shown();
    ASSERT_EQ(start, QStringLiteral("1 -70 180 0"));
    const QList<QWidget*> numberBoxes{w->decPosX1, w->spLowerX1, w->spUpperX1, w->CommSelect};
    // The wheel over each box, the focus elsewhere: nothing changes and the focus stays.
    for (QWidget* box : numberBoxes)
        for (int n : {1, -1, 3, -5}) wheel(box, n);
    EXPECT_EQ(shown(), start);
    EXPECT_TRUE(w->pvTagTxt->hasFocus());
    // Reached by the Enter and Tab walk, the boxes keep their values under the stepping keys and
    // the wheel, whatever the modifiers.
    const Qt::Key steps[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                          Qt::ControlModifier | Qt::ShiftModifier};
    for (const Qt::Key walkKey : {Qt::Key_Return, Qt::Key_Tab}) {
        w->pvTagTxt->setFocus();
        key(Qt::Key_Return);  // the decimal position
        for (QWidget* box : {static_cast<QWidget*>(w->decPosX1), static_cast<QWidget*>(w->spLowerX1),
                             static_cast<QWidget*>(w->spUpperX1)}) {
            SCOPED_TRACE(box->metaObject()->className());
            ASSERT_TRUE(box->hasFocus());
            for (const Qt::Key k : steps)
                for (const Qt::KeyboardModifiers m : mods) key(k, m);
            wheel(box, 1);
            wheel(box, -2);
            EXPECT_EQ(shown(), start);
            key(walkKey);
        }
    }
    // The port list, given the focus by the keyboard, likewise.
    w->CommSelect->setFocus(Qt::TabFocusReason);
    for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home})
        for (const Qt::KeyboardModifiers m : mods) key(k, m);
    wheel(w->CommSelect, -1);
    EXPECT_EQ(shown(), start);
    w->mnuSave->trigger();
    EXPECT_TRUE(boxes.isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    expectFilesAsBefore();
}

TEST_F(LoopBoxTest, AClickIntoABoxOrTypingInItLetsTheWheelAndTheArrowsStepIt) {
    clickInto(w->decPosX1);
    wheel(w->decPosX1, 1);
    EXPECT_EQ(w->decPosX1->value(), 2);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(w->decPosX1->value(), 0);
    // Left by Tab, it is a box the user did not click into again.
    key(Qt::Key_Tab);
    ASSERT_TRUE(w->spLowerX1->hasFocus());
    wheel(w->decPosX1, 1);
    EXPECT_EQ(w->decPosX1->value(), 0);
    // Typed into, the box takes the arrows.
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->spLowerX1, QStringLiteral("-50"));
    key(Qt::Key_Up);
    key(Qt::Key_Tab);
    EXPECT_EQ(w->config.editors.low, -49);
    w->mnuSave->trigger();
    EXPECT_EQ(w->config.tagTable.cell(tagcols::ScaleFactor, 0), QStringLiteral("1"));
    EXPECT_EQ(w->config.tagTable.cell(tagcols::LowLimit, 0), QStringLiteral("-49"));
}

TEST_F(LoopBoxTest, ALowLimitAboveTheHighLimitIsRefusedWithANote) {
    const struct {
        QDoubleSpinBox* box;
        QString typed;
        double low, high;  // what the editors hold afterwards
        QString note;      // empty: taken
    } cases[] = {
        {w->spLowerX1, "230", -70, 180, "The SP Low Limit cannot be above the SP High Limit (180.0)."},
        {w->spLowerX1, "180.1", -70, 180, "The SP Low Limit cannot be above the SP High Limit (180.0)."},
        {w->spUpperX1, "-80", -70, 180, "The SP High Limit cannot be below the SP Low Limit (-70.0)."},
        {w->spUpperX1, "-70.1", -70, 180, "The SP High Limit cannot be below the SP Low Limit (-70.0)."},
        {w->spLowerX1, "180", 180, 180, ""},  // equal limits are taken
        {w->spUpperX1, "179", 180, 180, "The SP High Limit cannot be below the SP Low Limit (180.0)."},
        {w->spUpperX1, "250", 180, 250, ""},
        {w->spLowerX1, "230", 230, 250, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        clickInto(c.box);
        key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(c.box, c.typed);
        key(Qt::Key_Return);
        EXPECT_EQ(w->config.editors.low, c.low);
        EXPECT_EQ(w->config.editors.high, c.high);
        EXPECT_EQ(c.box->value(), c.box == w->spLowerX1 ? c.low : c.high);  // a refused value is not left in the box
        if (c.note.isEmpty()) continue;
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxnote::shown() == c.note; }, 2000)) << boxnote::shown().toStdString();
    }
    // The arrows and the wheel cannot pass the other limit either.
    clickInto(w->spUpperX1);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->spUpperX1, QStringLiteral("231"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    wheel(w->spUpperX1, -3);
    EXPECT_EQ(w->config.editors.high, 230);
    EXPECT_EQ(w->spUpperX1->value(), 230);
    w->mnuSave->trigger();
    const QStringList tags = QString::fromLatin1(fileBytes(path(QStringLiteral("tags.tgn")))).split(QStringLiteral("\r\n"));
    for (int r : {0, 1}) {
        EXPECT_EQ(tags[r * 11 + 9], QStringLiteral("230"));
        EXPECT_EQ(tags[r * 11 + 10], QStringLiteral("230"));
    }
}

TEST_F(LoopBoxTest, ALimitTypedButNotYetEnteredIsTakenBySaveATabOrALoopClick) {
    clickInto(w->spUpperX1);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->spUpperX1, QStringLiteral("150"));
    // File, Save from the keyboard, the value still in its box.
    QTest::keyClick(w.get(), Qt::Key_F, Qt::AltModifier);
    QMenu* file = w->mnuSave->menu() ? w->mnuSave->menu() : qobject_cast<QMenu*>(w->mnuSave->parent());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 5000));
    QTest::keyClick(file, Qt::Key_S);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, 5000));
    QTest::qWait(10);
    const QStringList tags = QString::fromLatin1(fileBytes(path(QStringLiteral("tags.tgn")))).split(QStringLiteral("\r\n"));
    EXPECT_EQ(tags[10], QStringLiteral("150"));
    EXPECT_EQ(tags[11 + 10], QStringLiteral("150"));
    // So do a click on another tab, and one on another loop.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (const bool tab : {true, false}) {
        clickInto(w->spUpperX1);
        key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->spUpperX1, tab ? QStringLiteral("160") : QStringLiteral("170"));
        if (tab) {
            QTabBar* bar = w->setupTab->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        } else {
            const QModelIndex loop2 = w->loopGrid->model()->index(0, 1);
            QTest::mouseClick(w->loopGrid->viewport(), Qt::LeftButton, {}, w->loopGrid->visualRect(loop2).center());
        }
        EXPECT_EQ(w->config.tagTable.cell(tagcols::HighLimit, 0), tab ? QStringLiteral("160") : QStringLiteral("170"));
    }
}
