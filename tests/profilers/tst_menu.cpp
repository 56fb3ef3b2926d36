// The View menu's profiler items of the real main window.
#include "app/frmMain.h"
#include "comms/ctrlDataCls.h"
#include "profilers/frmSVseries.h"
#include "profilers/frmTseries.h"
#include "support/TestSupport.h"
#include "thumbnails/ThumbFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

// Triggers both profiler menu items of the real main window and looks in its MDI area for a window
// of each family. Each item must then be disabled, and no message box may have appeared on the
// way.
class ProfilerMenuTest : public MainWindowOnlyTest {
protected:
    template <class W>
    W* window() const {
        // The class tells the two families' windows apart, so the search needs no title. The
        // result is null when no such window is open.
        for (QMdiSubWindow* w : main->mdiArea->subWindowList())
            if (auto* x = qobject_cast<W*>(w)) return x;
        return nullptr;
    }
};

TEST_F(ProfilerMenuTest, ItemsOpenTheirFamiliesWindows) {
    thumbfix::device(2, 8, QStringLiteral("Kiln"));
    thumbfix::device(3, 18, QStringLiteral("Quillon"));
    services->ctrlData->activateControllers();
    main->item(QStringLiteral("mnuProfiler"))->trigger();
    main->item(QStringLiteral("mnuSVProfiler"))->trigger();
    ASSERT_NE(window<frmTseries>(), nullptr);
    ASSERT_NE(window<frmSVseries>(), nullptr);
    EXPECT_FALSE(main->item(QStringLiteral("mnuProfiler"))->isEnabled());
    EXPECT_FALSE(main->item(QStringLiteral("mnuSVProfiler"))->isEnabled());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
}
