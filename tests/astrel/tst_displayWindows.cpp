// The open detail view counts as a display window for project load and device set-up.
#include "astrel/frm_MainFacePlate.h"
#include "core/frmMain.h"
#include "support/TestSupport.h"

#include <QMdiArea>

class AstrelMainTest : public MainWindowOnlyTest {};

TEST_F(AstrelMainTest, OpenDetailViewIsADisplayWindow) {
    EXPECT_FALSE(main->displayWindowsOpen());
    auto* w = new frm_MainFacePlate(nullptr, nullptr);
    main->addChild(w);
    w->show();
    boxes.clear();
    EXPECT_TRUE(main->displayWindowsOpen());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("This operation is not available while display windows are\r\nvisible. Please close display windows and try again."));
}
