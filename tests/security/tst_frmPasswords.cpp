// The security configuration window.
#include "SecurityFixture.h"

#include "security/frmPasswords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
// Drives the security configuration window through its own widgets: creating and deleting users,
// choosing the rights of a level, and switching the security options. Each test builds the window
// without a parent and clicks its buttons directly; the fixture records the message boxes in boxes
// and answers them from nextAnswer. Results are then checked in memory through sec(), in the files
// under Defaults and in the audit trail. Users that the grid has to list must be in place before
// the window is built.
class PasswordsWindowTest : public SecurityTest {
protected:
    void SetUp() override {
        SecurityTest::SetUp();
        copyDemoDefaults();  // the rights descriptions
        // Every test must start without users: the first one created is expected in slot 0, and
        // the lines of this file are counted.
        QFile::remove(projectPath(QStringLiteral("Defaults/us.sec")));
    }
    // Only fills in the form; the caller clicks the button. The default group 1 ends up stored as
    // level 1, "Operator".
    void fillNewUser(frmPasswords& w, const QString& id, const QString& name, const QString& pw, const QString& confirm,
                     int group = 1) {
        w.userCombo->setCurrentIndex(group);
        w.userIDTxt->setText(id);
        w.nameTxt->setText(name);
        w.pswrdTxt->setText(pw);
        w.cPswrdTxt->setText(confirm);
    }
    // One line per user. A file that can not be read counts as 0, so a missing file fails the
    // comparison instead of stopping the test.
    int usersInFile() { return textfile::readLines(projectPath(QStringLiteral("Defaults/us.sec"))).value_or(QStringList()).size(); }
    // The options are expected on a single line, so a second line would show up as a "|" in the
    // comparison. The fields in order are security, audit, age days, re-authentication, log-out
    // time and auto log-out.
    QString opSec() { return textfile::readLines(projectPath(QStringLiteral("Defaults/op.sec"))).value_or(QStringList()).join('|'); }
};

TEST_F(PasswordsWindowTest, CreateUserValidation) {
    struct Case { const char* id; const char* name; const char* pw; const char* confirm; const char* title; };
    // All rows go through the same window in this order, since the last two need the user that the
    // fifth creates. The first three fail on five characters each in the ID, the name and the
    // password; "user06" and "secret" pass with six.
    const Case cases[] = {
        {"user5", "Full Name", "secret", "secret", "Field Validate"},
        {"user06", "Ann B", "secret", "secret", "Field Validate"},
        {"user06", "Full Name", "secre", "secre", "Field Validate"},
        {"user06", "Full Name", "secret", "Secret", "Password Mismatch"},
        {"user06", "Full Name", "secret", "secret", "New User"},
        {"USER06", "Other Name", "secret", "secret", "New User"},  // differs only in case: accepted
        {"user06", "Third Name", "secret", "secret", "New User"},
    };
    // Runs parallel to cases by index; for a null entry only the title is checked.
    const char* texts[] = {nullptr, nullptr, nullptr, nullptr, "User Full Name has been added!",
                           "User Other Name has been added!", "UserID Already Exists!"};
    frmPasswords w(nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        boxes.clear();
        fillNewUser(w, QLatin1String(c.id), QLatin1String(c.name), QLatin1String(c.pw), QLatin1String(c.confirm));
        w.createUsrBtn->click();
        // A single box per click: checking stops at the first broken rule, and a success shows
        // just its confirmation.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, QLatin1String(c.title));
        if (texts[i]) {
            EXPECT_EQ(boxes[0].text, QLatin1String(texts[i]));
        }
    }
    EXPECT_EQ(w.userListGrid->rowCount(), 2);
    EXPECT_EQ(w.userListGrid->item(1, 1)->text(), QStringLiteral("USER06"));
    EXPECT_EQ(usersInFile(), 2);
    EXPECT_TRUE(sec().passwordMatches(0, QStringLiteral("secret")));
    EXPECT_EQ(sec().UserAry(securityCls::level, 0), QStringLiteral("1"));
    EXPECT_EQ(sec().UserAry(securityCls::userGroup, 0), QStringLiteral("Operator"));
    // Added with security off: the line is written all the same.
    EXPECT_EQ(auditLines().size(), 2);
    // Nobody is logged on in this test, so the line carries an empty name.
    EXPECT_EQ(auditLines()[0], auditLine(QString(), QStringLiteral("System"), QStringLiteral("User Full Name added to system.")));
    // A refused ID keeps what was typed.
    EXPECT_EQ(w.userIDTxt->text(), QStringLiteral("user06"));
}

TEST_F(PasswordsWindowTest, CommasAndBlanksNeverReachARecord) {
    frmPasswords w(nullptr);
    QTest::keyClicks(w.userIDTxt, QStringLiteral("ab c,def"));
    QTest::keyClicks(w.nameTxt, QStringLiteral("Smith, Ann"));
    QTest::keyClicks(w.pswrdTxt, QStringLiteral("pa ss,wd"));
    EXPECT_EQ(w.userIDTxt->text(), QStringLiteral("abcdef"));
    EXPECT_EQ(w.nameTxt->text(), QStringLiteral("Smith Ann"));
    EXPECT_EQ(w.pswrdTxt->text(), QStringLiteral("passwd"));
    w.nameTxt->clear();
    // Comma, carriage return and line feed vanish without a blank in their place, which joins the
    // first two words. Blanks stay in a name, while the ID and the password lose them.
    w.nameTxt->insert(QStringLiteral("Ann,\r\nSmith, Jr"));  // pasted
    EXPECT_EQ(w.nameTxt->text(), QStringLiteral("AnnSmith Jr"));
    // Names keep to what the user files hold (Latin-1): a text with another character is refused
    // whole, never stored with it dropped; a password may hold any character.
    w.nameTxt->clear();
    w.nameTxt->insert(QStringLiteral("Zoë Łukasz 李"));
    EXPECT_EQ(w.nameTxt->text(), QString());
    w.nameTxt->insert(QStringLiteral("Zoë Lukasz"));
    EXPECT_EQ(w.nameTxt->text(), QStringLiteral("Zoë Lukasz"));
    w.userIDTxt->clear();
    w.userIDTxt->insert(QStringLiteral("jürgenŁ"));
    EXPECT_EQ(w.userIDTxt->text(), QString());
    w.userIDTxt->insert(QStringLiteral("jürgen"));
    EXPECT_EQ(w.userIDTxt->text(), QStringLiteral("jürgen"));
    w.pswrdTxt->clear();
    w.pswrdTxt->insert(QStringLiteral("Łód1"));
    EXPECT_EQ(w.pswrdTxt->text(), QStringLiteral("Łód1"));
    for (QLineEdit* e : {w.userIDTxt, w.nameTxt, w.pswrdTxt, w.cPswrdTxt}) EXPECT_EQ(e->maxLength(), 35);
}

TEST_F(PasswordsWindowTest, AgeingRefusedForAdministrators) {
    frmPasswords w(nullptr);
    w.userCombo->setCurrentIndex(3);
    w.ageChk->click();
    EXPECT_FALSE(w.ageChk->isChecked());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Password ageing can not be\r\nenabled for administators!")});
    // The other order: ticked for group 1, then moved to administrators. The tick stays, because
    // the refusal hangs on the click and not on the group.
    w.userCombo->setCurrentIndex(1);
    w.ageChk->click();
    w.userCombo->setCurrentIndex(3);
    EXPECT_TRUE(w.ageChk->isChecked());
}

TEST_F(PasswordsWindowTest, DeletingUsers) {
    putUser(0, QStringLiteral("alpha1"), QStringLiteral("Alpha One"), 1, QStringLiteral("pwpwpw"));
    // The only level 3 user, and also the one logged on below, so one deletion covers both cases.
    putUser(1, QStringLiteral("bravo1"), QStringLiteral("Bravo One"), 3, QStringLiteral("pwpwpw"));
    putUser(2, QStringLiteral("charl1"), QStringLiteral("Charlie One"), 2, QStringLiteral("pwpwpw"));
    sec().Enable21Cfr = sec().AuditOn = sec().AuthUser = true;
    sec().AutoLogOut = true;
    sec().LogOutTime = 300;
    sec().AgeDays = 90;
    logOnAs(1);
    frmPasswords w(nullptr);
    // Changed but not saved. The deletion stores the options as the window shows them, so the file
    // gets 45 and not the 90 set above.
    w.ageDaysX1->setValue(45);
    nextAnswer = msg::Yes;
    w.secTab->setCurrentIndex(1);
    // The selection counts from 1: turning to the list stands at 1, and a click on grid row 1
    // selects the user in slot 1.
    EXPECT_EQ(w.f_gridRowSelect, 1);
    emit w.userListGrid->cellClicked(1, 2);
    w.deleteBtn->click();
    // The last administrator is gone: security, audit and re-authentication go off and are stored at once.
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("Delete User Bravo One?"), QStringLiteral("User Bravo One has been deleted!"),
                                       QStringLiteral("No Adminstrators exist in the system! Security will be disabled until an adminstator is added.")}));
    // Later users move up to close the gap, from slot 2 to slot 1 here, so a slot number kept
    // across a deletion points at someone else.
    EXPECT_EQ(sec().UserAry(securityCls::userId, 1), QStringLiteral("charl1"));
    EXPECT_TRUE(sec().UserAry(securityCls::userId, 2).isEmpty());
    EXPECT_EQ(w.userListGrid->rowCount(), 2);
    EXPECT_EQ(w.f_gridRowSelect, 1);
    EXPECT_EQ(usersInFile(), 2);
    // Security, audit and re-authentication are off, while the log-out time of 300 and its switch
    // keep their values.
    EXPECT_EQ(opSec(), QStringLiteral("False,False,45,False,300,True"));
    EXPECT_FALSE(w.secChk->isChecked() || w.auditChk->isChecked() || w.authChk->isChecked());
    EXPECT_EQ(auditLines().last(), auditLine(QStringLiteral("Bravo One"), QStringLiteral("System"),
                                             QStringLiteral("User Bravo One deleted from system.")));
    // Cancel does not bring security back, as the deletion has already stored the change.
    w.cancelBtn->click();
    EXPECT_FALSE(sec().Enable21Cfr);
    EXPECT_EQ(sec().CurUserName, QStringLiteral("bravo1"));  // Cancel leaves the deleted user logged on

    // Saving while security is off is what hands the station to the system identity at level 0.
    frmPasswords again(nullptr);
    again.saveBtn->click();
    EXPECT_EQ(sec().CurUserName, QStringLiteral("Kestova System"));
    EXPECT_EQ(sec().CurUserLevel, 0);
}

TEST_F(PasswordsWindowTest, DeleteRefusals) {
    // An empty user list is reported before a missing selection.
    frmPasswords empty(nullptr);
    empty.deleteBtn->click();
    putUser(0, QStringLiteral("alpha1"), QStringLiteral("Alpha One"), 1, QStringLiteral("pwpwpw"));
    frmPasswords w(nullptr);
    // Neither the list tab nor a cell was clicked, so there is a user but no choice yet.
    w.deleteBtn->click();
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("There are no users to delete!"), QStringLiteral("Please click on user to delete!")}));
}

TEST_F(PasswordsWindowTest, RightsOfALevel) {
    frmPasswords w(nullptr);
    ASSERT_EQ(w.urLV->topLevelItemCount(), 93);
    w.UserLevel->setCurrentRow(3);
    w.Command4->click();  // Remove All
    // Right 74 opens this very window, so Remove All leaves it ticked for administrators.
    for (int n = 1; n <= 93; ++n) EXPECT_EQ(w.rightChecked(n), n == 74) << n;
    w.show();
    w.secTab->setCurrentIndex(2);
    // The click below is a real mouse click on the check box, which needs the window laid out on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Rights count from 1 and model rows from 0, so row 73 is right 74.
    clickCheckBox(w.urLV, w.urLV->model()->index(73, 0));  // the user unticks it
    EXPECT_TRUE(w.rightChecked(74));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Administrator level must have acccess to security.\r\n"
                                                     "This right can not be disabled for administrators.")});
    w.Command2->click();  // Accept
    EXPECT_FALSE(sec().AdminArray(1));
    EXPECT_TRUE(sec().AdminArray(74));

    w.UserLevel->setCurrentRow(1);
    w.Command3->click();  // Select All, then another level without Accept: dropped
    w.UserLevel->setCurrentRow(2);
    w.UserLevel->setCurrentRow(1);
    // Compared with the stored right, since coming back to a level must load it afresh.
    EXPECT_EQ(w.rightChecked(93), sec().OperArray(93));
    w.setRightChecked(74, false);
    w.setRightChecked(5, true);
    w.Command2->click();
    EXPECT_TRUE(sec().OperArray(5));
    const auto uop = textfile::readLines(projectPath(QStringLiteral("Defaults/uop.sec")));
    ASSERT_TRUE(uop);
    // The file holds one right per line, so index 4 is right 5; index 0 in the administrators'
    // file is right 1, taken away by Remove All.
    EXPECT_EQ(uop->at(4), QStringLiteral("True"));
    EXPECT_EQ(textfile::readLines(projectPath(QStringLiteral("Defaults/uad.sec")))->at(0), QStringLiteral("False"));
    // Still the one box from the refused untick: changing levels and Accept show none.
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(PasswordsWindowTest, OptionRules) {
    frmPasswords w(nullptr);
    // No administrator: security can not go on, also when the click turns it off.
    w.secChk->click();
    EXPECT_FALSE(w.secChk->isChecked());
    EXPECT_EQ(boxes.last().title, QStringLiteral("Add User"));
    w.auditChk->click();
    EXPECT_FALSE(w.auditChk->isChecked());
    EXPECT_EQ(boxes.last().text, QStringLiteral("Security must be enabled before\r\naudit trail can be activated!"));
    w.timeOutChk->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Security must be enabled before\r\nauto log out can be activated!"));

    putUser(0, QStringLiteral("admin1"), QStringLiteral("Admin One"), 3, QStringLiteral("adminpw"));
    // An administrator alone is not enough: without right 74 that level could not open this window
    // once security is on.
    sec().setAdminArray(74, false);
    w.secChk->click();
    EXPECT_EQ(boxes.last().title, QStringLiteral("Administrator Rights"));
    EXPECT_FALSE(w.secChk->isChecked());

    sec().setAdminArray(74, true);
    boxes.clear();
    w.secChk->click();
    w.auditChk->click();
    w.authChk->click();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(w.autoTimeX1->maximum(), 32767);  // what op.sec can hold
    // Auto log-out is off, yet its time is stored: the file ends in "600,False".
    w.autoTimeX1->setValue(600);
    w.saveBtn->click();
    EXPECT_EQ(opSec(), QStringLiteral("True,True,0,True,600,False"));
    EXPECT_EQ(auditLines().last(), auditLine(QString(), QStringLiteral("System"),
                                             QStringLiteral("Security Edit. Security On/True- Audit/True- Reauth/True")));
    sec().readSecOptions();
    EXPECT_EQ(sec().LogOutTime, 600);
}
}  // namespace
