// The detail view inside the station's main window: opened through the shell's child area and
// menu item, and counted as a display window for project load and device set-up.
#include "app/frmMain.h"
#include "astrel/astrelMenu.h"
#include "astrel/frm_MainFacePlate.h"
#include "support/TestSupport.h"
#include "thumbnails/ThumbFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

class AstrelMainTest : public MainWindowOnlyTest {};

TEST_F(AstrelMainTest, OpensInTheShellAndIsADisplayWindow) {
    thumbfix::device(4, 0, QStringLiteral("Astrel"));
    EXPECT_FALSE(main->displayWindowsOpen());
    main->item(QStringLiteral("mnuChamberView"))->trigger();  // the menu item itself
    QPointer<frm_MainFacePlate> w;
    for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
        if (auto* f = qobject_cast<frm_MainFacePlate*>(sub)) w = f;
    ASSERT_TRUE(w);
    EXPECT_TRUE(main->mdiArea->subWindowList().contains(w.data()));
    EXPECT_FALSE(main->item(QStringLiteral("mnuChamberView"))->isEnabled());
    boxes.clear();
    EXPECT_TRUE(main->displayWindowsOpen());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("This operation is not available while display windows are\r\nvisible. Please close display windows and try again."));
    w->close();
    EXPECT_TRUE(main->item(QStringLiteral("mnuChamberView"))->isEnabled());
}
