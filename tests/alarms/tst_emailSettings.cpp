// The e-mail settings window: creating and deleting recipients, the account, rights and messages.
#include "alarms/EmailFixture.h"

#include "alarms/emailCls.h"
#include "alarms/frmEmailSettings.h"
#include "core/fileIoCls.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {
class EmailSettingsTest : public EmailTest {
protected:
    // Security on; the current user's level has every right but `refused`.
    void securityRefusing(int refused) {
        securityCls& s = *services->security;
        s.Enable21Cfr = true;
        s.CurUserLevel = 1;
        for (int r = 1; r <= securityCls::RightCount; ++r) s.setRight(1, r, r != refused);
    }
    QStringList texts() const {
        QStringList t;
        for (const auto& b : boxes) t << b.text;
        return t;
    }
    QStringList fileNames() {
        QStringList names;
        const auto lines = textfile::readLines(projectPath(QStringLiteral("Defaults/eUsers.cfg")));
        if (lines)
            for (const QString& l : *lines) names << services->fileIo->decryptData(l).section(QLatin1Char(','), 0, 0);
        return names;
    }
    void fill(frmEmailSettings& w, const QString& name, const QString& mail, const QString& sms, bool mailChk, bool smsChk) {
        w.eNameTxt->setText(name);
        w.eAddTxt->setText(mail);
        w.smsAddTxt->setText(sms);
        w.eAlmChk->setChecked(mailChk);
        w.smsAlmChk->setChecked(smsChk);
    }
};

TEST_F(EmailSettingsTest, CreateChecksInTheirOrder) {
    struct Case {
        QString name, mail, sms;
        bool smsChk;
        QString message;
    };
    put(0, QStringLiteral("Ann"));
    const Case cases[] = {
        {QString(), QStringLiteral("a@x"), QString(), false, QStringLiteral("Login name and email address must be entered!")},
        {QStringLiteral("Bob"), QString(), QString(), false, QStringLiteral("Login name and email address must be entered!")},
        {QStringLiteral("Bob"), QStringLiteral("b@x"), QString(), true, QStringLiteral("SMS address must be entered when SMS alarm is checked!")},
        {QStringLiteral("Ann"), QStringLiteral("a2@x"), QString(), false, QStringLiteral("Email Login Already Exists!")},
    };
    frmEmailSettings w;
    for (const Case& c : cases) {
        boxes.clear();
        fill(w, c.name, c.mail, c.sms, true, c.smsChk);
        w.createAddress();
        EXPECT_EQ(texts(), QStringList{c.message}) << c.name.toStdString();
    }
    EXPECT_TRUE(e->eUserInfo(emailCls::fullName, 1).isEmpty());
}

TEST_F(EmailSettingsTest, CreateFillsTheNextSlotWritesTheFileAndClearsTheBoxes) {
    put(0, QStringLiteral("Ann"));
    frmEmailSettings w;
    ASSERT_EQ(w.emailListGrid->rowCount(), 1);
    fill(w, QStringLiteral("ann"), QStringLiteral("ann2@x"), QString(), false, false);  // case makes it another name
    w.createAddress();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("New Email Address Entered!")});
    EXPECT_EQ(boxes[0].title, QStringLiteral("New Address"));
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 1), QStringLiteral("ann"));
    EXPECT_EQ(e->eUserInfo(emailCls::emailAlarms, 1), QStringLiteral("0"));
    EXPECT_EQ(fileNames(), (QStringList{QStringLiteral("Ann"), QStringLiteral("ann")}));
    ASSERT_EQ(w.emailListGrid->rowCount(), 2);
    EXPECT_EQ(w.emailListGrid->item(1, 3)->text(), QStringLiteral("False"));
    EXPECT_TRUE(w.eNameTxt->text().isEmpty());
    EXPECT_FALSE(w.eAlmChk->isChecked());
}

TEST_F(EmailSettingsTest, ThirtyRecipientsRefuseANewOneWithoutAskingForTheRight) {
    for (int i = 0; i < 30; ++i) put(i, QStringLiteral("U%1").arg(i));
    securityRefusing(80);
    frmEmailSettings w;
    fill(w, QStringLiteral("New"), QStringLiteral("n@x"), QString(), true, false);
    w.createAddress();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Only 30 Addresses Maximum Allowed!")});
    fill(w, QStringLiteral("U29"), QStringLiteral("n@x"), QString(), true, false);
    boxes.clear();
    w.createAddress();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Email Login Already Exists!")});
}

TEST_F(EmailSettingsTest, RefusedRightsChangeNothing) {
    put(0, QStringLiteral("Ann"));
    for (int right : {80, 81, 82}) {
        securityRefusing(right);
        frmEmailSettings w;
        boxes.clear();
        fill(w, QStringLiteral("Bob"), QStringLiteral("b@x"), QString(), true, false);
        w.eSmtpTxt->setText(QStringLiteral("mail.x"));
        nextAnswer = msg::Yes;
        if (right == 80) w.createAddress();
        if (right == 81) {
            w.tabShown(1);
            w.deleteAddress();
        }
        if (right == 82) w.closeAndSave();
        nextAnswer = 0;
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Access denied"))) << right;
        EXPECT_EQ(e->eUserInfo(emailCls::fullName, 0), QStringLiteral("Ann")) << right;
        EXPECT_TRUE(e->eUserInfo(emailCls::fullName, 1).isEmpty()) << right;
        EXPECT_TRUE(e->eSmtpInfo(emailCls::smtpServer).isEmpty()) << right;
        EXPECT_EQ(w.result(), 0) << right;
        EXPECT_EQ(w.eNameTxt->text(), QStringLiteral("Bob"));
    }
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("Defaults/eUsers.cfg"))));
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("Defaults/eSmtp.cfg"))));
}

TEST_F(EmailSettingsTest, DeletingTheMiddleRecipientClosesTheGap) {
    put(0, QStringLiteral("Ann"));
    put(1, QStringLiteral("Bob"));
    put(2, QStringLiteral("Cy"));
    frmEmailSettings w;
    w.emailTab->setCurrentIndex(1);
    EXPECT_EQ(w.f_gridRowSelect, 1);
    w.gridClicked(2);
    nextAnswer = msg::Yes;
    w.deleteAddress();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Delete User Bob?"), QStringLiteral("User Bob has been deleted!")}));
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 0), QStringLiteral("Ann"));
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 1), QStringLiteral("Cy"));
    EXPECT_TRUE(e->eUserInfo(emailCls::fullName, 2).isEmpty());
    ASSERT_EQ(w.emailListGrid->rowCount(), 2);
    EXPECT_EQ(w.emailListGrid->item(1, 0)->text(), QStringLiteral("Cy"));
    EXPECT_EQ(w.f_gridRowSelect, 1);
    EXPECT_EQ(fileNames(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Cy")}));
}

TEST_F(EmailSettingsTest, DeleteWithoutRowsOrSelectionAndTheLastRecipient) {
    {
        frmEmailSettings w;
        w.deleteAddress();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("There are no email users to delete!")});
    }
    put(0, QStringLiteral("Ann"));
    frmEmailSettings w;
    boxes.clear();
    w.gridClicked(0);  // the heading row
    w.deleteAddress();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Please click on user to delete!")});
    boxes.clear();
    w.gridClicked(1);
    nextAnswer = msg::No;
    w.deleteAddress();
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 0), QStringLiteral("Ann"));
    nextAnswer = msg::Yes;
    w.deleteAddress();
    EXPECT_EQ(w.emailListGrid->rowCount(), 0);
    EXPECT_EQ(w.f_gridRowSelect, 0);
    EXPECT_EQ(QFileInfo(projectPath(QStringLiteral("Defaults/eUsers.cfg"))).size(), 0);
}

TEST_F(EmailSettingsTest, CloseAndSaveWarnsOnlyWithRecipientsAndSavesTheAccount) {
    for (bool withRecipient : {false, true}) {
        if (withRecipient) put(0, QStringLiteral("Ann"));
        boxes.clear();
        frmEmailSettings w;
        w.eLoginTxt->setText(QStringLiteral("station"));
        w.eRetAddTxt->setText(QStringLiteral("k@x"));
        w.ePasswordTxt->setText(QStringLiteral("Pw1"));
        w.eSmtpTxt->clear();
        w.eSubjectTxt->setText(QStringLiteral("Alarm"));
        w.closeAndSave();
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
        if (withRecipient) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Login Name, Return Address and SMTP server\r\nshould be entered for email to work properly"));
            EXPECT_EQ(boxes[0].title, QStringLiteral("SMTP Info"));
        } else {
            EXPECT_TRUE(boxes.isEmpty());
        }
        EXPECT_EQ(e->eSmtpInfo(emailCls::password), QStringLiteral("Pw1"));
    }
    for (int i = 0; i < 5; ++i) e->setESmtpInfo(i, QString());
    e->readSmtpInfo();
    EXPECT_EQ(e->eSmtpInfo(emailCls::loginName), QStringLiteral("station"));
    EXPECT_EQ(e->eSmtpInfo(emailCls::subject), QStringLiteral("Alarm"));
}

TEST_F(EmailSettingsTest, AFailedAccountWriteKeepsTheWindowOpenAndTheOldAccount) {
    e->setESmtpInfo(emailCls::smtpServer, QStringLiteral("old.x"));
    frmEmailSettings w;
    services->fileIo->defaultFilePath = projectPath(QStringLiteral("gone"));
    w.eSmtpTxt->setText(QStringLiteral("new.x"));
    w.closeAndSave();
    EXPECT_EQ(w.result(), 0);
    EXPECT_TRUE(texts().last().contains(QStringLiteral("Error writing SMTP options to file!")));
    EXPECT_EQ(e->eSmtpInfo(emailCls::smtpServer), QStringLiteral("old.x"));

    boxes.clear();
    fill(w, QStringLiteral("Bob"), QStringLiteral("b@x"), QString(), true, false);
    w.createAddress();
    ASSERT_EQ(boxes.size(), 1);  // the write failure only, no "entered" message
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Error writing email users to file!")));
}

TEST_F(EmailSettingsTest, BoxesDropCommasAndMaskTheSecrets) {
    e->setESmtpInfo(emailCls::password, QStringLiteral("Pw1"));
    frmEmailSettings w;
    for (QLineEdit* box : {w.eNameTxt, w.eAddTxt, w.smsAddTxt, w.eLoginTxt, w.eRetAddTxt, w.ePasswordTxt, w.eSmtpTxt, w.eSubjectTxt}) {
        QTest::keyClicks(box, QStringLiteral("a,b"));
        EXPECT_EQ(box->text().right(2), QStringLiteral("ab"));
        EXPECT_EQ(box->maxLength(), 35);
    }
    EXPECT_EQ(w.ePasswordTxt->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.eLoginTxt->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Email Settings"));
    EXPECT_EQ(w.emailTab->count(), 3);
    EXPECT_EQ(w.emailTab->tabText(2), QStringLiteral("Email Settings"));
}
}  // namespace
