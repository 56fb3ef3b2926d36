// The Users menu and System Security, through the main window's menu items.
#include "SecurityFixture.h"

#include "app/frmMain.h"
#include "security/frmChngPasswrd.h"
#include "security/frmLogin.h"
#include "security/frmPasswords.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Builds a main window for each test and works it only through menu items, found by name. The
// outcome is read from the recorded message boxes, the user state in sec() and the audit lines.
class SecurityMenuTest : public SecurityTest {
protected:
    void SetUp() override {
        SecurityTest::SetUp();
        copyDemoDefaults();
        main = new frmMain;
        services->shell = main;
        // The first argument is the user's slot, which logOnAs() takes later: slot 0 is the level
        // 3 administrator, slot 1 the level 1 operator.
        putUser(0, QStringLiteral("admin1"), QStringLiteral("Admin One"), 3, QStringLiteral("adminpw"));
        putUser(1, QStringLiteral("oper01"), QStringLiteral("Oper One"), 1, QStringLiteral("operpw"));
        // Each test starts as the system user, so a log off before any log on meets "Kestova
        // System".
        sec().setSystemUser();
    }
    void TearDown() override {
        // Cleared before the delete, so that services never holds a pointer to a destroyed window.
        services->shell = nullptr;
        delete main;
        SecurityTest::TearDown();
    }
    void click(const char* item) { main->item(QLatin1String(item))->trigger(); }
    frmMain* main = nullptr;
};

TEST_F(SecurityMenuTest, WithSecurityOff) {
    for (const char* item : {"mnuLogOn", "mnuLogOff", "mnuCurUser", "mnuChngPsswrd"}) click(item);
    // One box per click, in click order: boxes[2] below comes from mnuCurUser and boxes[3] from
    // mnuChngPsswrd.
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("System security is not enabled!"), QStringLiteral("System security is not enabled!"),
                                       QStringLiteral("Security is not enabled!"), QStringLiteral("Security is not enabled!")}));
    EXPECT_FALSE(boxes[2].positioned);
    EXPECT_TRUE(boxes[3].positioned);
    for (const auto& b : boxes) EXPECT_EQ(b.title, QStringLiteral("Security Disabled"));
    // System Security opens without a check or a line.
    bool opened = false;
    // Set up before the click, because a modal dialog holds up the click until it closes. The flag
    // shows that the dialog did appear, since the handler's body runs only then.
    onNextModal<frmPasswords>([&](frmPasswords& w) {
        opened = true;
        w.cancelBtn->click();
    });
    click("mnuSecurity");
    EXPECT_TRUE(opened);
    EXPECT_TRUE(auditLines().isEmpty());
}

TEST_F(SecurityMenuTest, LogOnLogOffAndCurrentUser) {
    sec().Enable21Cfr = true;
    click("mnuLogOff");
    EXPECT_EQ(boxes.last().text, QStringLiteral("Current user is Kestova System. This is the lowest\r\nsecurity level and can not be logged off."));

    onNextModal<frmLogin>([](frmLogin& w) {
        w.UserName->setText(QStringLiteral("oper01"));
        w.txtPassword->setText(QStringLiteral("operpw"));
        w.cmdOK->click();
    });
    click("mnuLogOn");
    EXPECT_EQ(sec().CurUserName, QStringLiteral("oper01"));
    click("mnuCurUser");
    EXPECT_EQ(boxes.last().text, QStringLiteral("Current User is Oper One"));

    // The answer must be in place before the click that raises the question. Cancel leaves oper01
    // logged on; OK below returns to the system user at level 0.
    nextAnswer = msg::Cancel;
    click("mnuLogOff");
    EXPECT_EQ(boxes.last().text, QStringLiteral("Log off Oper One . Are you sure?"));
    EXPECT_EQ(sec().CurUserName, QStringLiteral("oper01"));
    nextAnswer = msg::OK;
    click("mnuLogOff");
    EXPECT_EQ(boxes.last().text, QStringLiteral("Oper One has been logged off successfully!\r\nSystem will default to system level security."));
    EXPECT_EQ(sec().CurUserFullName, QStringLiteral("Kestova System"));
    EXPECT_EQ(sec().CurUserLevel, 0);
    EXPECT_FALSE(sec().LoginSucceed);
    EXPECT_TRUE(auditLines().isEmpty());
}

TEST_F(SecurityMenuTest, ChangePassword) {
    sec().Enable21Cfr = true;
    click("mnuChngPsswrd");
    EXPECT_EQ(boxes.last().text, QStringLiteral("Default system level does not use a password!"));
    logOnAs(1);
    QString heading;
    onNextModal<frmChngPasswrd>([&](frmChngPasswrd& w) {
        heading = w.pswdHeadLab->text();
        w.cancelChngPswBtn->click();
    });
    click("mnuChngPsswrd");
    EXPECT_EQ(heading, QStringLiteral("Change password for user: Oper One"));
    // Blanks every field of slot 1 while its user is still logged on. The menu item then reports
    // that nobody is logged on instead of opening the dialog.
    for (int f = 0; f < securityCls::FieldCount; ++f) sec().setUserAry(f, 1, QString());  // deleted meanwhile
    click("mnuChngPsswrd");
    EXPECT_EQ(boxes.last().text, QStringLiteral("No users are logged on to system!"));
}

TEST_F(SecurityMenuTest, SystemSecurityNeedsRight74) {
    sec().Enable21Cfr = sec().AuditOn = true;
    // Right 74 is set in the admin array, yet the level 1 operator is still refused; the level 3
    // administrator gets in.
    sec().setAdminArray(74, true);
    logOnAs(1);
    click("mnuSecurity");
    EXPECT_EQ(boxes.last().text, QStringLiteral("Access denied to operator level security!"));
    logOnAs(0);
    bool opened = false;
    onNextModal<frmPasswords>([&](frmPasswords& w) {
        opened = true;
        w.cancelBtn->click();
    });
    click("mnuSecurity");
    EXPECT_TRUE(opened);
    // The list is compared whole, so the operator's refused attempt must have left no line of its
    // own.
    EXPECT_EQ(auditLines(), QStringList{auditLine(QStringLiteral("Admin One"), QStringLiteral("System"), QStringLiteral("Access system security"))});
}
}  // namespace
