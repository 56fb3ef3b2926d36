/*
 * Checks how the options in screens.cfg decide which main menu items show, and also the menu's
 * fixed captions, its timers and the interlock on open display windows. Most tests go through
 * apply, which writes the file, has screenConfig read it and then lets configMainMenu set the
 * items. Message boxes are collected in boxes, so a damaged file or a refused operation shows up
 * there as an entry.
 */
#include "comms/screenConfigCls.h"
#include "app/frmMain.h"
#include "logging/frmLogOv.h"
#include "thumbnails/DigitalValues.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {
// Builds a file with one "Option i,value" line per option, numbered from 0. Options not in the map
// read True, so a case names only what differs: {0, "False"} gives "Option 0,False" followed by 35
// True lines. An entry at or beyond the line count is not written.
QByteArray screens(const std::map<int, QString>& values, int lines = 36) {
    QByteArray out;
    for (int i = 0; i < lines; ++i) {
        const auto it = values.find(i);
        out += "Option " + QByteArray::number(i) + "," + (it == values.end() ? QByteArray("True") : it->second.toLatin1()) + "\r\n";
    }
    return out;
}
}  // namespace

class MenuTest : public MainWindowOnlyTest {
protected:
    bool shown(const char* name) const { return main->item(QString::fromLatin1(name))->isVisible(); }
    // The order matters: configMainMenu works from what screenConfig holds, so the file must be
    // written and read first.
    void apply(const std::map<int, QString>& values, int lines = 36) {
        writeProjectFile(QStringLiteral("Defaults/screens.cfg"), screens(values, lines));
        services->screenConfig->readScreenConfigFile();
        main->configMainMenu();
    }
};

// A dependent option counts only while its parent reads exactly True. With 13 left at True, 14 at
// False hides cGroup1; with 13 at False or empty, the same 14 leaves cGroup1 shown. Options 22 and
// 23 pair up the same way for mnuSetup and mnuClabels. A lower-case "false", a "False " with a
// trailing blank and an empty value hide nothing.
TEST_F(MenuTest, OnlyExactFalseHidesAndParentsMustBeExactTrue) {
    const struct {
        std::map<int, QString> options;
        std::vector<const char*> hidden;
        std::vector<const char*> visible;
    } cases[] = {
        {{{0, "False"}}, {"mnuOpen", "mnuSave", "mnuSaveDash"}, {"mnuFileExit"}},
        {{{0, "false"}, {8, "False "}, {35, ""}}, {}, {"mnuOpen", "mnuDigValues", "menMode"}},
        {{{13, "False"}, {14, "False"}}, {"mnuControlBanks"}, {"cGroup1"}},
        {{{13, ""}, {14, "False"}}, {}, {"mnuControlBanks", "cGroup1"}},
        {{{14, "False"}, {21, "False"}}, {"cGroup1", "cGroup8"}, {"cGroup2", "mnuAddBank1"}},
        {{{22, "False"}, {23, "False"}}, {"mnuSetup"}, {"mnuClabels"}},
        {{{23, "False"}, {28, "False"}}, {"mnuClabels", "mnuDsetupDash", "mnuEmail"}, {"mnuSecurity", "mnuWeb"}},
        {{{30, "True"}, {31, "False"}, {34, "False"}}, {"mnuLogOn", "mnuLogOff", "mnuLogOffDash", "opMessage"}, {"mnuCurUser"}},
        {{{30, "False"}, {33, "False"}}, {"mnuUsers"}, {"mnuChngPsswrd"}},
        {{{1, "False"}, {9, "False"}, {12, "False"}}, {"mnuChamberView", "mnuDashView", "mnuTrends", "trndDash", "mnuAudit"},
         {"mnuSVProfiler", "mnuAlarmLog", "mnuTrend1", "mnuWindow", "mnuHelp"}},
        {{{2, "False"}, {3, "False"}, {4, "False"}, {5, "False"}}, {}, {"mnuChamberView"}},  // detail-view options only
    };
    for (const auto& c : cases) {
        // Each case needs a new window, because items hidden by the case before would stay hidden
        // and spoil the visible checks.
        newMainWindow();
        apply(c.options);
        EXPECT_TRUE(boxes.isEmpty());
        for (const char* h : c.hidden) EXPECT_FALSE(shown(h)) << h;
        for (const char* v : c.visible) EXPECT_TRUE(shown(v)) << v;
    }
}

TEST_F(MenuTest, MissingOrShortFileKeepsWhatWasRead) {
    main->configMainMenu();  // nothing read yet: everything shows
    EXPECT_TRUE(shown("menMode"));
    // With 35 lines the file ends at option 34, so the False given for option 35 never reaches it.
    apply({{0, "False"}, {35, "False"}}, 35);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The application has encountered and error while reading file\r\nscreens.cfg. The file is damaged or missing."));
    // Options read before the damage was found still take effect.
    EXPECT_FALSE(shown("mnuOpen"));
    EXPECT_TRUE(shown("menMode"));  // option 35 was never read
    // Index 0 is the text before the comma and index 1 the value; the last line present was kept.
    EXPECT_EQ(services->screenConfig->screenOption(34, 0), QStringLiteral("Option 34"));
}

// A second pass with True does not bring an item back; only a new window starts with it shown.
TEST_F(MenuTest, HiddenItemsStayHiddenAfterALaterTrue) {
    apply({{0, "False"}});
    apply({{0, "True"}});
    EXPECT_FALSE(shown("mnuOpen"));
}

TEST_F(MenuTest, ExtraPartsAreIgnoredAndALineWithoutCommaIsDamage) {
    // Swaps the first line for one with three parts and keeps the other 35, so the line count
    // stays right and only the extra part is tested.
    writeProjectFile(QStringLiteral("Defaults/screens.cfg"), "Load,False,extra\r\n" + screens({}).mid(screens({}).indexOf('\n') + 1));
    services->screenConfig->readScreenConfigFile();
    EXPECT_EQ(services->screenConfig->screenOption(0, 1), QStringLiteral("False"));
    EXPECT_TRUE(boxes.isEmpty());
    QByteArray bad = screens({});
    // Only option 5 matches this text, as "Option 15,True" has another digit before the 5. The
    // count stays at 36, so the missing comma alone causes the message.
    bad.replace("Option 5,True", "Option 5 True");
    writeProjectFile(QStringLiteral("Defaults/screens.cfg"), bad);
    services->screenConfig->readScreenConfigFile();
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(MenuTest, MenuTreeCaptions) {
    EXPECT_EQ(main->item(QStringLiteral("mnuAddBank1"))->text(), QStringLiteral("Devices 1 - 4"));
    // Captions are compared to the blank, including the two blanks here and the one after "&About
    // ".
    EXPECT_EQ(main->item(QStringLiteral("mnuAddBank2"))->text(), QStringLiteral("Devices  5 - 8"));
    // A bank holds four devices, so bank 9 starts at 8 * 4 + 1 = 33; a group holds sixteen, so
    // group 8 starts at 7 * 16 + 1 = 113.
    EXPECT_EQ(main->item(QStringLiteral("mnuAddBank9"))->text(), QStringLiteral("Devices 33 to 36"));
    EXPECT_EQ(main->item(QStringLiteral("mnuAddBank32"))->text(), QStringLiteral("Devices 125 to 128"));
    EXPECT_EQ(main->item(QStringLiteral("cGroup8"))->text(), QStringLiteral("Devices 113 to 128"));
    EXPECT_EQ(main->item(QStringLiteral("mnuHelpAbout"))->text(), QStringLiteral("&About "));
    EXPECT_EQ(main->item(QStringLiteral("mnuTrend8"))->text(), QStringLiteral("Trend 8"));
    EXPECT_TRUE(main->item(QStringLiteral("mnuRtMode"))->isChecked());
    EXPECT_EQ(main->statusText(), QStringLiteral("BRK Kestova:"));
    EXPECT_TRUE(main->multiLogTimer.isActive());
    EXPECT_TRUE(main->secTimer.isActive());
    // The comms timer has its interval set but is not yet running, unlike the other two.
    EXPECT_FALSE(main->commsTimer.isActive());
    EXPECT_EQ(main->commsTimer.interval(), 300);
}

TEST_F(MenuTest, DisplayWindowInterlock) {
    main->show();
    // A bare sub-window is not a display window, so it neither blocks the operation nor raises a
    // message.
    auto* plain = new QMdiSubWindow;
    main->addChild(plain);
    plain->show();
    EXPECT_FALSE(main->displayWindowsOpen());
    EXPECT_TRUE(boxes.isEmpty());
    auto* bank = new frmLogOv;
    auto* grid = new DigitalValues;
    main->addChild(bank);
    main->addChild(grid);
    bank->showMinimized();  // minimised still counts
    grid->show();
    // The query itself raises the message box when it finds a display window, so each call that
    // returns true also adds to boxes.
    EXPECT_TRUE(main->displayWindowsOpen());
    ASSERT_EQ(boxes.size(), 1);  // only the first match is reported
    EXPECT_EQ(boxes[0].text, QStringLiteral("This operation is not available while display windows are\r\nvisible. Please close display windows and try again."));
    EXPECT_EQ(boxes[0].style, msg::Information);
}
