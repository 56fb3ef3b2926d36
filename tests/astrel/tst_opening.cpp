// Opening the Astrel Detail View: the right, the device choice, the tabs, the place.
#include "platform/widgets/Twips.h"
#include "AstrelFixture.h"

#include "logging/loggingCls.h"
#include "platform/files/Settings.h"
#include "security/securityCls.h"

#include "thumbnails/ClickLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

// Opens the detail view on made-up devices and checks when it is refused, which devices and tabs
// it offers, and what it keeps between openings. Devices, rights and screen options are set before
// open(), because the window is built from them. A refusal returns null, leaves one message and
// frees the menu item again. A change of device, like the state of the log button, takes effect
// only at the next tick().
TEST_F(AstrelViewTest, NoSwitchedOnAstrelDeviceRefusesWithTheTwoLines) {
    // Two near misses: the first device is on but of type 8, which the view does not list; the
    // second is of the right type 0 but switched off.
    thumbfix::device(0, 8, QStringLiteral("T oven"));
    thumbfix::device(1, 0, QStringLiteral("Off Astrel"), false);
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("There are no Devices enabled in system!\r\nEnable Device controls from the Setup menu."));
    EXPECT_TRUE(menuItem->isEnabled());
    EXPECT_TRUE(area->subWindowList().isEmpty());
    // The closing steps ran for the unshown window: its place is stored.
    EXPECT_FALSE(settings::text(QStringLiteral("MainViewForm"), QStringLiteral("MainLeft")).isEmpty());
}

TEST_F(AstrelViewTest, WithoutRightEightNoWindow) {
    // A usable device is present, so the refusal can come only from the missing right.
    astrelDevice(0, 0, QStringLiteral("Astrel"));
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.CurUserLevel = 1;
    s.setOperArray(8, false);
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Access denied to operator level security!"));
    EXPECT_TRUE(menuItem->isEnabled());
}

// The devices are added as 9, then 3, and must be listed as 3, then 9. Types 0 and 19 are
// accepted; type 18 is left out. Each list entry carries its device index as data, so a position
// in the list is never taken for the index: entry 1 is device 9.
TEST_F(AstrelViewTest, ListsAstrelAndQuillonSmDevicesInIndexOrder) {
    astrelDevice(9, 19, QStringLiteral("Quillon"));
    astrelDevice(3, 0, QStringLiteral("Astrel"));
    thumbfix::device(5, 18, QStringLiteral("Quillon SV"));
    ASSERT_TRUE(open());
    ASSERT_EQ(view->DeviceSelect->count(), 2);
    EXPECT_EQ(view->DeviceSelect->itemText(0), QStringLiteral("Astrel"));
    EXPECT_EQ(view->DeviceSelect->itemData(1).toInt(), 9);
    EXPECT_EQ(view->f_formnumber, 3);
    EXPECT_FALSE(menuItem->isEnabled());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Astrel Detail View"));
    // Points grid: every named tag in row order; the PV tag names the loop in the lists.
    ASSERT_EQ(view->pointsGrid->rowCount(), 8);
    EXPECT_EQ(view->pointsGrid->verticalHeaderItem(6)->text(), QStringLiteral("Probe 1"));
    EXPECT_EQ(view->almInputCombo->count(), 4);
    // The third alarm input is the probe. Its data is the overall tag number, 60 for each device
    // plus the row: 3 x 60 + 45 = 225.
    EXPECT_EQ(view->almInputCombo->itemData(2).toInt(), 3 * 60 + 45);
    EXPECT_EQ(view->gsEventView->topLevelItemCount(), 2);
    EXPECT_EQ(view->eventView->topLevelItemCount(), 20);
    EXPECT_EQ(view->InputViewLv->topLevelItemCount(), 12);
    // One more than the 20 events, because entry 0 is "Not Used".
    EXPECT_EQ(view->almOutCombo->count(), 21);
    EXPECT_EQ(view->almOutCombo->itemText(0), QStringLiteral("Not Used"));
    // Choosing the other device rebuilds at the next tick, not before.
    view->chooseDevice(1);
    EXPECT_EQ(view->f_AddActive, 3);
    view->tick();
    EXPECT_EQ(view->f_AddActive, 9);
    view->close();
    EXPECT_TRUE(menuItem->isEnabled());
}

TEST_F(AstrelViewTest, ALoopWithoutAPvNameGetsOnlyItsNamedRows) {
    astrelDevice(0, 0, QStringLiteral("Astrel"));
    // An empty name removes the row, so the setpoint moves up to row 0 of the grid. The alarm
    // input and event lists go by the PV name, so there the whole loop drops out and Humidity
    // comes first.
    thumbfix::tag(0, 0, {QString(), 0.01, 100, -100, 200});
    ASSERT_TRUE(open());
    EXPECT_EQ(view->pointsGrid->verticalHeaderItem(0)->text(), QStringLiteral("Chamber SP"));
    EXPECT_EQ(view->almInputCombo->itemText(0), QStringLiteral("Humidity PV"));
    EXPECT_EQ(view->gsEventView->topLevelItem(0)->text(0), QStringLiteral("Humidity PV"));
}

// Option 2 governs both schedule pages, 4 the alarms and 5 the IO page. The Setup tab needs option
// 3 and at least one of 4 and 5: the second case hides it with 3 still on, and the fifth hides it
// while its inner pages stay marked visible.
TEST_F(AstrelViewTest, ScreenOptionsHideTabs) {
    struct Case {
        const char *o2, *o3, *o4, *o5;
        bool schedules, setup, alarms, io, schedOptions;
    };
    const Case cases[] = {
        {"True", "True", "True", "True", true, true, true, true, true},
        {"True", "True", "False", "False", true, false, false, false, true},
        {"True", "True", "False", "True", true, true, false, true, true},
        {"True", "True", "True", "False", true, true, true, false, true},
        {"True", "False", "True", "True", true, false, true, true, true},
        {"False", "True", "True", "True", false, true, true, true, false},
    };
    astrelDevice(0, 0, QStringLiteral("Astrel"));
    for (const Case& c : cases) {
        screenConfigCls& s = *services->screenConfig;
        // The options are set before opening, and each case closes its window at the end so that
        // the next one is built afresh.
        s.screenOption(2, 1) = QString::fromLatin1(c.o2);
        s.screenOption(3, 1) = QString::fromLatin1(c.o3);
        s.screenOption(4, 1) = QString::fromLatin1(c.o4);
        s.screenOption(5, 1) = QString::fromLatin1(c.o5);
        frm_MainFacePlate* w = open();
        ASSERT_TRUE(w);
        const QString label = QStringLiteral("%1 %2 %3 %4").arg(c.o2, c.o3, c.o4, c.o5);
        EXPECT_TRUE(w->mainViewTab->isTabVisible(0)) << qPrintable(label);
        EXPECT_EQ(w->mainViewTab->isTabVisible(1), c.schedules) << qPrintable(label);
        EXPECT_EQ(w->mainViewTab->isTabVisible(2), c.setup) << qPrintable(label);
        // The last main tab and the second setup tab stay hidden whatever the options say.
        EXPECT_FALSE(w->mainViewTab->isTabVisible(3)) << qPrintable(label);
        EXPECT_EQ(w->SetupTab->isTabVisible(0), c.alarms) << qPrintable(label);
        EXPECT_FALSE(w->SetupTab->isTabVisible(1)) << qPrintable(label);
        EXPECT_EQ(w->SetupTab->isTabVisible(2), c.io) << qPrintable(label);
        EXPECT_EQ(w->SetupTab->isTabVisible(3), c.schedOptions) << qPrintable(label);
        EXPECT_EQ(w->schedPan->title(), c.schedules ? QStringLiteral("Schedule Control") : QStringLiteral("Shedules Not Used"));
        // Asks whether the button would show if the window did, so the answer does not depend on
        // the window being on screen.
        EXPECT_EQ(w->profRunBtn->isVisibleTo(w), c.schedules);
        w->close();
    }
}

TEST_F(AstrelViewTest, RemembersItsPlace) {
    astrelDevice(0, 0, QStringLiteral("Astrel"));
    ASSERT_TRUE(open());
    view->move(45, 30);
    view->close();
    // Rounding to whole twips moves the value by at most half a twip, hence the tolerance. At 15
    // twips to a pixel, for example, 45 pixels are stored as 675.
    EXPECT_NEAR(settings::text(QStringLiteral("MainViewForm"), QStringLiteral("MainLeft")).toDouble(), twips::fromPx(45), 0.5);  // stored in whole twips
    EXPECT_NEAR(settings::text(QStringLiteral("MainViewForm"), QStringLiteral("MainTop")).toDouble(), twips::fromPx(30), 0.5);  // stored in whole twips
    // Only the position is kept; no width is stored.
    EXPECT_TRUE(settings::text(QStringLiteral("MainViewForm"), QStringLiteral("MainWidth")).isEmpty());
    ASSERT_TRUE(open());
    EXPECT_EQ(view->pos(), QPoint(45, 30));
}

TEST_F(AstrelViewTest, TabClicksNameTheTabAndTheLogButtonFollowsTheLog) {
    astrelDevice(0, 0, QStringLiteral("Astrel"));
    ASSERT_TRUE(open());
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("Device Overview"));
    // The Setup tab answers with the text of its alarm page, not with a name of its own.
    emit view->mainViewTab->tabBarClicked(2);
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("Alarm Settings"));
    emit view->SetupTab->tabBarClicked(3);
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("Schedule Options"));
    emit view->SetupTab->tabBarClicked(2);
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("IO Monitor"));
    // The folder and the extension are dropped for display, leaving RAMP1.
    view->f_curProfileName = QStringLiteral("/p/Schedules/RAMP1.txt");
    emit view->mainViewTab->tabBarClicked(1);
    EXPECT_EQ(view->StatusBar1->currentMessage(), QStringLiteral("Current Schedule is: RAMP1"));
    // Emitting the click signal does not turn the page, so the schedule page is selected here
    // explicitly.
    view->mainViewTab->setCurrentIndex(1);
    services->logging->deviceLogActive[0] = true;
    view->tick();
    EXPECT_TRUE(view->logBtn->property("green").toBool());
    services->logging->deviceLogActive[0] = false;
    view->tick();
    EXPECT_FALSE(view->logBtn->property("green").toBool());
}

TEST_F(AstrelViewTest, ADeviceWithoutTagsShowsNothingOfTheDeviceBefore) {
    astrelDevice(0, 0, QStringLiteral("Tagged"));
    // This device is added without tags, unlike the first, for which the fixture helper supplies
    // them. No bus runs here, so the live value set below stays as it is.
    thumbfix::device(1, 19, QStringLiteral("Bare"));
    services->comms->tag(tagcol::LiveValue, 0) = QStringLiteral("12.5");
    ASSERT_TRUE(open());
    view->tick();
    // 12.5 is shown as 12.50: the display follows the tag's two decimals, not the stored text.
    EXPECT_EQ(view->pvLed->text(), QStringLiteral("12.50"));
    view->chooseDevice(1);
    // The first tick rebuilds the view for the chosen device, and the second runs a refresh on the
    // rebuilt view. Neither may bring back the old value or the old name.
    view->tick();
    view->tick();
    EXPECT_EQ(view->pointsGrid->rowCount(), 0);
    EXPECT_EQ(view->pvLed->text(), QString());
    EXPECT_EQ(view->chnLab->text(), QStringLiteral("TagName"));
}
