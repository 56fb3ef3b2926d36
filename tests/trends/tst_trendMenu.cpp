// The shell's trend and tuning items, connected through the narrow shell interface.
#include "support/TestSupport.h"

#include "app/frmMain.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "platform/modbus/ModbusBus.h"
#include "security/securityCls.h"
#include "trends/Ctrend1.h"
#include "trends/frmTuneSettings.h"
#include "trends/trendMenu.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>

// Clicks the trend and tuning items of a real main window and counts the sub-windows that result,
// by type. Its test runs in stages that build on each other: a trend opens, a user without rights
// is refused, then the tuning window opens once the check is off and a device is listed. Window
// counts and item states carry over from stage to stage, so the order matters.
class TrendMenuTest : public MainWindowOnlyTest {
protected:
    template <class W>
    int count() const {
        int n = 0;
        // The cast gives null for a sub-window of another type, so each window adds 0 or 1.
        for (QMdiSubWindow* w : main->mdiArea->subWindowList()) n += qobject_cast<W*>(w) != nullptr;
        return n;
    }
};

TEST_F(TrendMenuTest, TrendItemsOpenTheirWindowOnceAndRightsAreChecked) {
    QDir().mkpath(projectPath(QStringLiteral("Defaults")));
    // The main window connects its items itself.
    QAction* two = main->menuItem(QStringLiteral("mnuTrend2"));
    two->trigger();
    ASSERT_EQ(count<Ctrend1>(), 1);
    EXPECT_FALSE(two->isEnabled());
    EXPECT_TRUE(main->menuItem(QStringLiteral("mnuTrend3"))->isEnabled());

    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.CurUserLevel = 1;
    s.setRight(1, 46, false);
    s.setRight(1, 87, false);
    main->menuItem(QStringLiteral("mnuTrend3"))->trigger();
    main->menuItem(QStringLiteral("mnuTune"))->trigger();
    EXPECT_EQ(count<Ctrend1>(), 1);
    EXPECT_EQ(count<frmTuneSettings>(), 0);
    // A refused click must leave the item enabled, or the user could not try again after gaining
    // the right.
    EXPECT_TRUE(main->menuItem(QStringLiteral("mnuTune"))->isEnabled());

    s.Enable21Cfr = false;
    services->ctrlData->controllerOn[0] = true;
    services->ctrlData->controllerType[0] = 4;
    services->comms->activeDeviceList = {1, 0};
    main->menuItem(QStringLiteral("mnuTune"))->trigger();
    EXPECT_EQ(count<frmTuneSettings>(), 1);
    EXPECT_FALSE(main->menuItem(QStringLiteral("mnuTune"))->isEnabled());
    EXPECT_TRUE(main->displayWindowsOpen()) << "trend and tuning windows are display windows";
}
