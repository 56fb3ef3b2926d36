// Thumbnail bank windows in the main window: the menu, set-up, tag choice, closing, the
// refresh tick, the buttons and the setpoint entry.
#include "ThumbFixture.h"
#include "support/MainWindowFixture.h"

#include "core/guiCls.h"
#include "logging/frmDeviceLogSetup.h"
#include "logging/loggingCls.h"
#include "platform/files/Settings.h"
#include "platform/widgets/Twips.h"
#include "security/securityCls.h"
#include "thumbnails/ClickLabel.h"
#include "thumbnails/SetpointEntry.h"
#include "thumbnails/frmMainDisplay.h"
#include "thumbnails/frmNotes.h"

#include <QTemporaryDir>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>

using thumbfix::Tag;

// Bank 1 shows devices 0 to 3, one on each panel, and the set-up gives each a different case. The
// tests open it through the menu, run the refresh by calling onGuiTick themselves, and read the
// panel's widgets.
class BankTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Bank 1: an Astrel oven, a switched-off device, a DQ module and a 530 Series loop.
        thumbfix::device(0, 0, QStringLiteral("Oven 1"));
        // The values are name, scale, write multiplier, low limit, high limit and live value. A
        // loop's setpoint sits in the row after its process value, here offsets 0 and 1.
        thumbfix::tag(0, 0, {"Zone 1", 0.1, 10, -100, 500, QStringLiteral("20.5")});
        thumbfix::tag(0, 1, {"Zone 1 SP", 0.1, 10, -100, 500, 30.25});
        thumbfix::tag(0, 3, {"Zone 2", 1, 1, 0, 100, 1});
        thumbfix::tag(0, 6, {"Zone 3", 1, 1, 0, 100, 2});
        thumbfix::tag(0, 7, {"Zone 3 SP", 0.01, 100, -50, 60, 3.5});
        thumbfix::tag(0, 45, {"Door temp", 1, 1, 0, 100, 21});
        // It directly follows Door temp, so the tests can tell which row a monitor point's hidden
        // setpoint label reads.
        thumbfix::tag(0, 46, {"Spare", 1, 1, 0, 100, 22});
        // A row with a live value but no name, which the panel's list must leave out.
        thumbfix::tag(0, 50, {"", 1, 1, 0, 100, 23});
        // This is a table row, not a device number: row 3 is device 0, offset 3. The rest of the
        // oven stays on.
        services->comms->tag(tagcol::DeviceOn, 3) = 0;  // Zone 2 is switched off
        thumbfix::device(1, 0, QStringLiteral("Off"), false);
        // A named tag on the switched-off device, so that an empty list there comes from the
        // device being off and not from a lack of tags.
        thumbfix::tag(1, 0, {"Hidden", 1, 1});
        thumbfix::device(2, 12, QStringLiteral("DQ"));
        thumbfix::tag(2, 0, {"Input 1"});
        thumbfix::device(3, 3, QStringLiteral("Bath"));
        thumbfix::tag(3, 0, {"Bath", 0.1, 1, 0, 100, 25});
        thumbfix::tag(3, 1, {"Bath SP", 0.1, 1, 0, 100, 30});
        useUnreachableWriteControl();  // writes go out but reach no controller
    }
    // Goes through the menu item, so rights and the item's enabled state take part. Returns null
    // when no window came up.
    frmMainDisplay* open(int n) {
        main->item(QStringLiteral("mnuAddBank%1").arg(n))->trigger();
        return bank(n);
    }
    // Finds a window by its first device number, 4 * (n - 1): bank 2 starts at device 4 and bank
    // 32 at 124. Null when that bank is not open.
    frmMainDisplay* bank(int n) {
        for (QMdiSubWindow* w : main->mdiArea->subWindowList())
            if (auto* b = qobject_cast<frmMainDisplay*>(w); b && b->controllerBank == 4 * (n - 1)) return b;
        return nullptr;
    }
    QStringList items(frmMainDisplay* w, int k) {
        QStringList out;
        for (int i = 0; i < w->DeviceSelect[k]->count(); ++i) out << w->DeviceSelect[k]->itemText(i);
        return out;
    }
    // Answers the next modal window (the dialogs the buttons open) by closing it after a look.
    void closeNextModal(const std::function<void(QWidget*)>& look) {
        // Call this before the click. The modal dialog holds up the test inside the click, and
        // this timer then fires from the dialog's own event loop. As a child of the main window,
        // it goes with it if no dialog appears.
        auto* t = new QTimer(main);
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, look] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                // Stopped before look and close run, so that events handled inside them cannot
                // enter this handler again.
                t->stop();
                t->deleteLater();
                look(w);
                w->close();
            }
        });
        t->start();
    }
    // Takes one right from the current user. The tests use 66 for opening a bank and 27 for the
    // log button.
    void restrictTo(int right) {
        securityCls& s = *services->security;
        s.Enable21Cfr = true;
        s.CurUserLevel = 1;
        s.setOperArray(right, false);
    }
};

TEST_F(BankTest, MenuOpensEachBankOnceAndItsPlaceIsKeptOnClose) {
    frmMainDisplay* w = open(32);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->metaObject()->className(), "frmMainDisplay");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Device Thumbnail - Bank 32"));
    EXPECT_EQ(w->controllerBank, 124);
    // The item is disabled while its bank is open, which keeps a second window of the same bank
    // from being opened.
    EXPECT_FALSE(main->item(QStringLiteral("mnuAddBank32"))->isEnabled());
    const QSize client = main->mdiArea->viewport()->size();
    // Centred, and inside the area where it is larger than the area.
    EXPECT_NEAR(w->x(), std::max(0, (client.width() - w->width()) / 2), 1);
    EXPECT_NEAR(w->y(), std::max(0, (client.height() - w->height()) / 2), 1);
    EXPECT_TRUE(main->displayWindowsOpen());

    w->move(40, 30);
    ASSERT_TRUE(w->close());
    // Lets the events left by the close run before the window is looked for.
    QTest::qWait(0);
    EXPECT_EQ(bank(32), nullptr);
    EXPECT_TRUE(main->item(QStringLiteral("mnuAddBank32"))->isEnabled());
    // Twips, as many per pixel as the font's size asks.
    EXPECT_NEAR(settings::text(QStringLiteral("ControlBanks\\Bank 124"), QStringLiteral("MainLeft")).toDouble(), twips::fromPx(40), 0.5);  // stored in whole twips
    EXPECT_NEAR(settings::text(QStringLiteral("ControlBanks\\Bank 124"), QStringLiteral("MainTop")).toDouble(), twips::fromPx(30), 0.5);  // stored in whole twips
    // Only the place is stored; the width has no entry.
    EXPECT_TRUE(settings::text(QStringLiteral("ControlBanks\\Bank 124"), QStringLiteral("MainWidth")).isEmpty());

    w = open(32);
    ASSERT_NE(w, nullptr);
    // The new window takes its place from the settings just checked, not from the centring seen at
    // the first opening.
    EXPECT_EQ(w->pos(), QPoint(40, 30));
    frmMainDisplay* other = open(2);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->windowTitle(), QStringLiteral("Device Thumbnail - Bank 2"));
    EXPECT_EQ(other->controllerBank, 4);
}

TEST_F(BankTest, RefusedRightOpensNothingAndKeepsTheItem) {
    restrictTo(66);
    main->item(QStringLiteral("mnuAddBank5"))->trigger();
    EXPECT_EQ(bank(5), nullptr);
    // The item stays enabled, so the user can try again once the right is granted.
    EXPECT_TRUE(main->item(QStringLiteral("mnuAddBank5"))->isEnabled());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Access denied to operator level security!")});
}

TEST_F(BankTest, PanelsListLoopsAndMonitorPointsOfSwitchedOnDevices) {
    frmMainDisplay* w = open(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Clabel[0]->text(), QStringLiteral("Oven 1"));
    // Offsets 1 and 7 are missing because they are the setpoints of Zone 1 and Zone 3, offset 3
    // because its row is off, and offset 50 because it has no name.
    EXPECT_EQ(items(w, 0), (QStringList{"Zone 1", "Zone 3", "Door temp", "Spare"}));
    // The item data leads back to the tag: the second entry is Zone 3 at 6, although its place in
    // the list is 1.
    EXPECT_EQ(w->DeviceSelect[0]->itemData(1).toInt(), 6);
    EXPECT_EQ(w->selectedRow(0), 0);

    EXPECT_EQ(w->Clabel[1]->text(), QStringLiteral("Device Not Enabled"));
    EXPECT_TRUE(items(w, 1).isEmpty());
    EXPECT_TRUE(w->schedCaption[1]->isHidden());
    EXPECT_TRUE(w->segCaption[1]->isHidden());
    EXPECT_TRUE(w->currSeg[1]->isHidden());

    // Hidden for the DQ module at opening, while the loop on panel 3 keeps its setpoint.
    EXPECT_TRUE(w->tempSP[2]->isHidden());  // DQ module
    EXPECT_TRUE(w->spCaption[2]->isHidden());
    EXPECT_FALSE(w->tempSP[3]->isHidden());

    // True when all five are visible. Its negation would pass with a single one hidden, so the
    // monitor point check below spells out each widget.
    auto shown = [&](int k) {
        return !w->spCaption[k]->isHidden() && !w->tempSP[k]->isHidden() && !w->schedCaption[k]->isHidden() &&
               !w->segCaption[k]->isHidden() && !w->currSeg[k]->isHidden();
    };
    w->DeviceSelect[0]->setCurrentIndex(2);  // a monitor point
    EXPECT_TRUE(w->spCaption[0]->isHidden() && w->tempSP[0]->isHidden() && w->schedCaption[0]->isHidden() &&
                w->segCaption[0]->isHidden() && w->currSeg[0]->isHidden());
    w->DeviceSelect[0]->setCurrentIndex(1);
    EXPECT_TRUE(shown(0));
    // Emitted by hand, because setting a combo box to the index it already has emits nothing.
    emit w->DeviceSelect[2]->activated(0);  // choosing a loop later shows the setpoint for any type
    EXPECT_TRUE(shown(2));
}

TEST_F(BankTest, RefreshTickWritesValuesScheduleLinesAndLogColour) {
    frmMainDisplay* w = open(1);
    ASSERT_NE(w, nullptr);
    // Traced to the texts below: word 29 gives stage 3, word 30 the 1 and the high byte of word 31
    // the 10 of "1:10". Words 18 and 19 hold "Soak", two characters each with the first in the low
    // byte.
    thumbfix::raw(0, {{15, 8}, {29, 3}, {30, 1}, {31, 10 << 8}, {18, 'S' | ('o' << 8)}, {19, 'a' | ('k' << 8)}});
    // Running logs with files of their own: a log row falling due while the tick yields is written
    // and the log goes on.
    QTemporaryDir logs;
    // Device 1 gets an active log as well, so its unchanged button colour below shows that the
    // refresh passes over a switched-off device.
    for (int d : {0, 1}) {
        services->logging->deviceLogFileName[d] = logs.filePath(QStringLiteral("bank%1.csv").arg(d));
        services->logging->deviceLogActive[d] = true;
    }
    // The plain button colour, taken before the tick can change it.
    const QColor face = w->logBtn[1]->palette().color(QPalette::Button);
    main->onGuiTick();
    // The tick must clear its own mark again; a close is refused while a refresh runs.
    EXPECT_FALSE(services->gui->updateInProgress);
    // The live value is shown as it stands: scale 0.1 is not applied to 20.5 a second time.
    EXPECT_EQ(w->tempPV[0]->text(), QStringLiteral("20.5"));
    EXPECT_EQ(w->tempSP[0]->text(), QStringLiteral("30.25"));
    EXPECT_EQ(w->schedCaption[0]->text(), QStringLiteral("Sched is: Soak"));
    EXPECT_EQ(w->segCaption[0]->text(), QStringLiteral("Run Stage #3"));
    EXPECT_EQ(w->currSeg[0]->text(), QStringLiteral("1:10 H:M"));
    EXPECT_EQ(w->logBtn[0]->palette().color(QPalette::Button), QColor(0, 255, 0));
    // A switched-off device keeps its design texts and colour.
    EXPECT_EQ(w->tempPV[1]->text(), QStringLiteral("N/A"));
    EXPECT_EQ(w->schedCaption[1]->text(), QStringLiteral("Sched is:"));
    EXPECT_EQ(w->logBtn[1]->palette().color(QPalette::Button), face);
    // Families without schedule lines keep theirs.
    EXPECT_EQ(w->currSeg[3]->text(), QStringLiteral("End"));
    EXPECT_EQ(w->tempSP[3]->text(), QStringLiteral("30"));

    // Replaces word 15 alone; the stage and time words from the first call are still there.
    thumbfix::raw(0, {{15, 3}});  // a state without lines keeps the last ones
    services->logging->deviceLogActive[0] = false;
    // Index 2 is Door temp at offset 45 with the value 21. The setpoint label takes the next row,
    // Spare, with 22.
    w->DeviceSelect[0]->setCurrentIndex(2);  // the monitor point still updates the hidden setpoint
    main->onGuiTick();
    EXPECT_EQ(w->segCaption[0]->text(), QStringLiteral("Run Stage #3"));
    EXPECT_EQ(w->tempPV[0]->text(), QStringLiteral("21"));
    EXPECT_EQ(w->tempSP[0]->text(), QStringLiteral("22"));
    // With the log switched off, the green goes back to the plain colour.
    EXPECT_EQ(w->logBtn[0]->palette().color(QPalette::Button), face);
}

TEST_F(BankTest, LastMonitorPointOfTheLastDeviceHasNoNextRow) {
    // Bank 32 starts at device 124, so device 127 is its panel 3.
    thumbfix::device(127, 3, QStringLiteral("Last"));
    thumbfix::tag(127, 59, {"Last point", 1, 1, 0, 100, 7});
    frmMainDisplay* w = open(32);
    ASSERT_NE(w, nullptr);
    // Makes sure the test really stands on the table's last row. Reading a setpoint from the row
    // after it would run past the end.
    ASSERT_EQ(w->selectedRow(3), kTagRows - 1);
    main->onGuiTick();
    EXPECT_EQ(w->tempPV[3]->text(), QStringLiteral("7"));
    // With no next row to read, the label keeps its N/A.
    EXPECT_EQ(w->tempSP[3]->text(), QStringLiteral("N/A"));
}

TEST_F(BankTest, CloseDuringTheRefreshIsRefusedAndTheNextCloseSucceeds) {
    frmMainDisplay* w = open(1);
    ASSERT_NE(w, nullptr);
    // Starts as true, so the check below also fails if the timer never ran.
    bool closed = true;
    // A zero timer waits for the event loop, which first runs when the tick yields; the close
    // therefore falls in the middle of the refresh.
    QTimer::singleShot(0, w, [&] { closed = w->close(); });  // runs while the tick yields
    main->onGuiTick();
    EXPECT_FALSE(closed);
    EXPECT_EQ(bank(1), w);
    EXPECT_FALSE(main->item(QStringLiteral("mnuAddBank1"))->isEnabled());
    // The same call succeeds once the tick is over, so the refusal leaves nothing behind that
    // blocks the window.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(main->item(QStringLiteral("mnuAddBank1"))->isEnabled());
}

TEST_F(BankTest, LoggingButtonOpensTheDeviceLogSetUp) {
    frmMainDisplay* w = open(1);
    ASSERT_NE(w, nullptr);
    // The fixture marks the scan as complete, so the refusal has to be set up here.
    services->comms->devicesScanComplete = false;
    QTest::mouseClick(w->logBtn[3], Qt::LeftButton);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("All devices have not been scanned.\r\nPlease try feature in a few moments.")});

    services->comms->devicesScanComplete = true;
    // Puts the focus somewhere else first, so that finding it on pvCaption[0] afterwards proves
    // the button moved it.
    w->DeviceSelect[0]->setFocus();
    ASSERT_EQ(w->focusWidget(), w->DeviceSelect[0]);
    QString title;
    int devNum = -1;
    // The dialog's values are copied while it is open, since the click returns only after it has
    // closed.
    closeNextModal([&](QWidget* dlg) {
        title = dlg->windowTitle();
        if (auto* d = qobject_cast<frmDeviceLogSetup*>(dlg)) devNum = d->devNum;
    });
    QTest::mouseClick(w->logBtn[3], Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Logging Setup for Bath"));
    EXPECT_EQ(devNum, 3);
    EXPECT_EQ(services->logging->logSetupDevNum, 3);
    // The window's own focus child: set even while no window is active, so the check can fail.
    EXPECT_EQ(w->focusWidget(), w->pvCaption[0]);

    // Drops the scan message, so that the list compared below holds the refusal alone.
    boxes.clear();
    restrictTo(27);
    QTest::mouseClick(w->logBtn[0], Qt::LeftButton);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Access denied to operator level security!")});
}

TEST_F(BankTest, NotesButtonsOpenTheNotesOfTheirDevice) {
    frmMainDisplay* w = open(1);
    ASSERT_NE(w, nullptr);
    const struct {
        QPushButton* button;
        QString title, file, type;
    } cases[] = {
        {w->genNotesBtn[2], "General Notes For Device DQ", "General Notes_2.nts", "General"},
        {w->servNotesBtn[0], "Service Notes For Device Oven 1", "Service Notes_0.nts", "Service"},
    };
    for (const auto& c : cases) {
        QString title, file, type;
        int dev = -1;
        // Title, file, type and device are copied out here and compared after the click, when the
        // dialog has closed.
        closeNextModal([&](QWidget* dlg) {
            title = dlg->windowTitle();
            if (auto* n = qobject_cast<frmNotes*>(dlg)) {
                file = n->noteFileName;
                type = n->noteType;
                dev = n->devNumber;
            }
        });
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(type, c.type);
        // The expected device number is cut from the file name: "General Notes_2.nts" gives
        // "2.nts" after the underscore, then "2" before the dot.
        EXPECT_EQ(dev, c.file.section(QLatin1Char('_'), 1).section(QLatin1Char('.'), 0, 0).toInt());
    }
}

TEST_F(BankTest, SetpointEntryOpensOverTheChosenLoopOnly) {
    frmMainDisplay* w = open(1);
    ASSERT_NE(w, nullptr);
    SetpointEntry* e = w->SPwrite;
    w->DeviceSelect[0]->setCurrentIndex(1);  // Zone 3: setpoint row 7
    QTest::mouseClick(w->tempSP[0], Qt::LeftButton);
    ASSERT_FALSE(e->isHidden());
    // Two decimals come from the setpoint row's scale of 0.01, and the range below from that row's
    // limits, -50 to 60.
    EXPECT_EQ(e->decimals(), 2);
    EXPECT_EQ(e->minimum(), -50);
    EXPECT_EQ(e->maximum(), 60);
    EXPECT_EQ(e->value(), 3.5);
    // The entry carries the setpoint's row, 7, and not the row of the chosen loop, 6.
    EXPECT_EQ(e->tagText, QStringLiteral("7"));
    // The label's rectangle is mapped into the coordinates of the bank's inner widget, to compare
    // it with the entry's own position.
    const QRect value(w->tempSP[0]->mapTo(w->widget(), QPoint(0, 0)), w->tempSP[0]->size());
    EXPECT_EQ(e->y(), value.y());
    EXPECT_NEAR(e->geometry().center().x(), value.center().x(), 1);  // over the value it edits

    // Typing begins an edit; Enter commits, hides the entry and fills writeQueue entry 0.
    services->comms->previousSP = -1;
    // With the old text selected, typing replaces 3.5 instead of adding to it.
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("12.34"));
    // The -1 set before gives way to the value the entry opened with, not to the typed one.
    EXPECT_EQ(services->comms->previousSP, 3.5);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(e->isHidden());
    EXPECT_EQ(services->comms->writeRegister[0], 68);
    // The typed value times the row's write multiplier: 12.34 * 100 = 1234.
    EXPECT_EQ(services->comms->writeValue[0], 1234);

    // Nothing opens for a DQ module, a monitor point or a panel without tags.
    for (int k : {1, 2}) {
        QTest::mouseClick(w->tempSP[k], Qt::LeftButton);
        EXPECT_TRUE(e->isHidden()) << k;
    }
    // Index 2 is Door temp, a monitor point, on the panel where the entry opened for Zone 3.
    w->DeviceSelect[0]->setCurrentIndex(2);
    QTest::mouseClick(w->tempSP[0], Qt::LeftButton);
    EXPECT_TRUE(e->isHidden());
    // These refusals are silent, unlike the one for a running profile below.
    EXPECT_TRUE(boxes.isEmpty());

    // A running profile refuses.
    thumbfix::raw(0, {{55, 4}, {38, 2}});
    // Back to the loop whose entry opened above, so the profile state alone accounts for the
    // refusal.
    w->DeviceSelect[0]->setCurrentIndex(1);
    QTest::mouseClick(w->tempSP[0], Qt::LeftButton);
    EXPECT_TRUE(e->isHidden());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Loop SP can not be changed when profile\r\nis running unless profile is in hold!")});
}

// Tests the entry by itself, without a station. One spy counts commits through all three parts, so
// the final count of 1 also covers the two parts that must not commit.
TEST(SetpointEntryKeys, WheelNeverCommitsAndAnEmptyEntryCommitsNothing) {
    SetpointEntry e;
    QSignalSpy commits(&e, &SetpointEntry::commit);
    e.open(50);
    for (int notch = 0; notch < 3; ++notch) {
        // An angle of 120 is one wheel notch upwards, which a plain spin box would take as a step.
        QWheelEvent wheel(QPointF(5, 5), e.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&e, &wheel);
    }
    EXPECT_EQ(commits.count(), 0);
    EXPECT_EQ(e.value(), 50);

    e.open(50);
    e.selectAll();
    QTest::keyClick(&e, Qt::Key_Backspace);
    // Enter on an empty field still closes the entry, but sends no value.
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(commits.count(), 0);
    EXPECT_TRUE(e.isHidden());

    e.open(50);
    e.selectAll();
    QTest::keyClicks(&e, QStringLiteral("60"));
    QTest::keyClick(&e, Qt::Key_Return);
    // Must stop the test on failure, because the next line reads the first recorded signal.
    ASSERT_EQ(commits.count(), 1);
    EXPECT_EQ(commits[0][0].toDouble(), 60);
}
