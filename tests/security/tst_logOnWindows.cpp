// The log-on and password change windows.
#include "SecurityFixture.h"

#include "security/frmChngPasswrd.h"
#include "security/frmLogin.h"
#include "platform/files/Settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
// Checks the log-on window and the password change window, alone and chained: a good entry makes
// that user the current one, an expired password leads from the first window into the second, and
// three failures end in the system identity. The windows under test are not run modally; their
// buttons are clicked directly and closing is seen through the finished signal. A window that
// other code opens is caught by onNextModal, which must be armed before the step that opens it.
// Outcomes are read from sec(), the recorded boxes, the audit lines and the user file.
const QString wrongMsg = QStringLiteral("Incorrect userName or password! Please try again.");
const QString emptyMsg = QStringLiteral("You must enter a userName and password to Login!");
const QString expiredMsg = QStringLiteral("Password has expired! Please change password.");

// Holds one administrator in slot 0 and two operators in slots 1 and 2; tests that need a further
// user put it in slot 3. The tests address users by slot, so this order matters.
class LogOnTest : public SecurityTest {
protected:
    void SetUp() override {
        SecurityTest::SetUp();
        putUser(0, QStringLiteral("Admin1"), QStringLiteral("Admin One"), 3, QStringLiteral("adminpw"));
        putUser(1, QStringLiteral("oper01"), QStringLiteral("Oper One"), 1, QStringLiteral("operpw"));
        // Shares its ID with slot 1 but has another password, so a lookup by ID alone is
        // ambiguous.
        putUser(2, QStringLiteral("oper01"), QStringLiteral("Oper Twin"), 1, QStringLiteral("twinpw"));
        sec().Enable21Cfr = true;
        sec().AuditOn = true;
    }
    // Boxes are answered by the fixture during the click, so the outcome can be checked as soon as
    // this returns.
    static void attempt(frmLogin& w, const QString& id, const QString& pw) {
        w.UserName->setText(id);
        w.txtPassword->setText(pw);
        w.cmdOK->click();
    }
};

TEST_F(LogOnTest, TriesAreExactAndEmptyFieldsDoNotCount) {
    struct Try { const char* id; const char* pw; const char* box; };
    const Try tries[] = {
        {"", "adminpw", "You must enter a userName and password to Login!"},
        {"Admin1", "", "You must enter a userName and password to Login!"},
        {"admin1", "adminpw", "Incorrect userName or password! Please try again."},   // case of the ID matters
        {"Admin1 ", "adminpw", "Incorrect userName or password! Please try again."},  // the blank is dropped: this one matches
        {"oper01", "twinpw", "Incorrect userName or password! Please try again."},    // only the first slot is tried
    };
    frmLogin w(nullptr);
    QSignalSpy finished(&w, &QDialog::finished);
    int failed = 0;
    for (const Try& t : tries) {
        SCOPED_TRACE(t.id);
        boxes.clear();
        attempt(w, QLatin1String(t.id), QLatin1String(t.pw));
        // A closed window means the entry was accepted, so there is no refusal text to compare.
        if (finished.count()) break;
        EXPECT_EQ(boxTexts(), QStringList{QLatin1String(t.box)});
        failed += QLatin1String(t.box) == wrongMsg;
        // Entries with an empty field leave the counter at 0; the ID in the wrong case makes it 1.
        EXPECT_EQ(w.loginTries, failed);
        // A wrong password must be cleared from its field; after the message about empty fields it
        // may stay.
        EXPECT_TRUE(w.txtPassword->text().isEmpty() || QLatin1String(t.box) == emptyMsg);
    }
    // "Admin1 " typed becomes "Admin1": the fourth entry logs on.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Admin One Logged In!")});
    EXPECT_EQ(sec().CurUserName, QStringLiteral("Admin1"));
    EXPECT_EQ(sec().CurUserLevel, 3);
    EXPECT_TRUE(sec().LoginSucceed);
    EXPECT_TRUE(auditLines().isEmpty());  // a good log-on writes nothing
}

TEST_F(LogOnTest, ThirdFailureEndsInTheSystemIdentityAndNamesTheTypedUser) {
    // Somebody is logged on beforehand, so ending in the system identity is a real change and not
    // the starting state.
    logOnAs(1);
    for (int showing = 0; showing < 2; ++showing) {
        // The count of tries belongs to the window, so a new one starts again at zero.
        frmLogin w(nullptr);
        QSignalSpy finished(&w, &QDialog::finished);
        for (int i = 0; i < 2; ++i) attempt(w, QStringLiteral("ghost1"), QStringLiteral("nopass"));
        EXPECT_EQ(finished.count(), 0);
        attempt(w, QStringLiteral("ghost1"), QStringLiteral("nopass"));
        EXPECT_EQ(finished.count(), 1);  // every showing allows three tries
    }
    EXPECT_EQ(sec().CurUserName, QStringLiteral("Kestova System"));
    EXPECT_EQ(sec().CurUserFullName, QStringLiteral("Kestova System"));
    EXPECT_EQ(sec().CurUserLevel, 0);
    EXPECT_FALSE(sec().LoginSucceed);
    // The audit line names the ID that was typed, not the user who was logged on. Two showings
    // with three failures each give two lines, so it is written per showing and not per failure.
    const QString line = auditLine(QStringLiteral("ghost1"), QStringLiteral("System"), QStringLiteral("Incorrect login and password."));
    EXPECT_EQ(auditLines(), (QStringList{line, line}));
    EXPECT_EQ(boxes.last().text, QStringLiteral("User Login tries exceeded! User level set to\r\n"
                                                "system operator level. Information written to Audit Trail."));
    // Just the masked part of the style is compared; its other bits do not matter here.
    EXPECT_EQ(boxes.last().style & 0x70, msg::Critical);
}

// A hash made with fewer iterations than new ones (by an independent maker) is made again at the
// user's next good log-on; the change date stays, and a strong hash is left alone.
TEST_F(LogOnTest, AWeakPasswordHashIsStrengthenedAtTheNextGoodLogOn) {
    // Runs a script in a separate Python process and returns its trimmed output, so hash and file
    // format are judged without the program's own code. A failing script is reported but does not
    // stop the test, because a lambda that returns a value can not use ASSERT.
    auto python = [](const char* script, const QStringList& args) {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QLatin1String(script)} + args);
        py.waitForFinished(60000);
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return QString::fromLatin1(py.readAllStandardOutput().trimmed());
    };
    const QString weak = python(R"PY(
import hashlib, os
salt = os.urandom(16)
print('pbkdf2$100000$' + salt.hex() + '$' + hashlib.pbkdf2_hmac('sha256', b'oldpass1', salt, 100000, 32).hex())
)PY", {});
    // Without Python the text is empty, and everything below would be meaningless.
    ASSERT_TRUE(weak.startsWith(QStringLiteral("pbkdf2$100000$")));
    // The password given here is replaced by the weak hash in the next step. The change date lies
    // 40 days back, so a date reset to today would be noticed.
    putUser(3, QStringLiteral("older1"), QStringLiteral("Old Timer"), 2, QStringLiteral("unused"), false, 40);
    sec().setUserAry(securityCls::password, 3, weak);
    // The checks below decipher the file, so the weak hash must be on disk and not just in memory.
    sec().writeUsers();
    const QString path = projectPath(QStringLiteral("Defaults/us.sec"));
    // Reads the file afresh at each call. A line is the hex of a 12-byte nonce followed by the
    // sealed record, where field 0 is the ID, field 3 the hash with its iterations and salt, and
    // field 5 the change date. The answer looks like "100000|True|" plus the date.
    auto stored = [&] {
        // The record of older1 as an outsider deciphers it: iterations, whether the password checks, the date.
        return python(R"PY(
import sys, hashlib
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
path, phrase, pw = sys.argv[1:4]
key = hashlib.pbkdf2_hmac('sha256', phrase.encode('latin-1'), b'BRK Kestova line cipher', 100000, 16)
for line in open(path, 'rb').read().split(b'\r\n'):
    if not line: continue
    blob = bytes.fromhex(line.decode())
    f = AESGCM(key).decrypt(blob[:12], blob[12:], None).decode('latin-1').split(',')
    if f[0] != 'older1': continue
    kind, it, salt, h = f[3].split('$')
    good = hashlib.pbkdf2_hmac('sha256', pw.encode(), bytes.fromhex(salt), int(it), 32).hex() == h
    print(it, good, f[5], sep='|')
)PY", {path, settings::passPhrase(), QStringLiteral("oldpass1")});
    };
    const QString date = sec().UserAry(securityCls::dateUpdated, 3);
    EXPECT_EQ(stored(), QStringLiteral("100000|True|") + date);

    {  // a wrong password changes nothing
        frmLogin w(nullptr);
        attempt(w, QStringLiteral("older1"), QStringLiteral("wrongpass"));
    }
    EXPECT_EQ(stored(), QStringLiteral("100000|True|") + date);
    {
        frmLogin w(nullptr);
        attempt(w, QStringLiteral("older1"), QStringLiteral("oldpass1"));
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // The plain password is at hand only during a log-on, so the new hash is made then. It still
    // fits the same password, and the unchanged date means that ageing does not start over.
    EXPECT_EQ(stored(), QStringLiteral("600000|True|") + date);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    // Must be closed before it is opened again below; the second reading then starts at the
    // beginning.
    f.close();
    {
        frmLogin w(nullptr);
        attempt(w, QStringLiteral("older1"), QStringLiteral("oldpass1"));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as raw bytes, so even a rewrite of the same users under new nonces would show.
    EXPECT_EQ(f.readAll(), after);  // not written again
}

TEST_F(LogOnTest, PasswordAgeing) {
    struct Case { const char* name; int ageDays; int daysAgo; bool ageing; bool expired; };
    // A password expires once its age reaches the limit: 90 of 90 days is expired, 89 is not, and
    // a limit of 0 expires it on the day it was set. With ageing off, even 400 days do not count.
    const Case cases[] = {
        {"at the limit", 90, 90, true, true},
        {"one day before", 90, 89, true, false},
        {"zero days", 0, 0, true, true},
        {"no ageing", 90, 400, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Each row starts from the system identity, so a user left from the row before can not
        // pass for a log-on.
        sec().setSystemUser();
        sec().AgeDays = static_cast<int16_t>(c.ageDays);
        putUser(3, QStringLiteral("aged01"), QStringLiteral("Aged User"), 2, QStringLiteral("agedpw"), c.ageing, c.daysAgo);
        bool changeShown = false;
        QString heading;
        // In rows without expiry this watcher never fires. It is deleted after the log-on so that
        // it can not catch the window of a later row; the guarded pointer turns null if the timer
        // is already gone.
        QPointer<QTimer> d = onNextModal<frmChngPasswrd>([&](frmChngPasswrd& ch) {
            changeShown = true;
            heading = ch.pswdHeadLab->text();
            ch.cancelChngPswBtn->click();
        });
        frmLogin w(nullptr);
        attempt(w, QStringLiteral("aged01"), QStringLiteral("agedpw"));
        delete d;
        EXPECT_EQ(changeShown, c.expired);
        // Cancelling the change gives up the log-on too, although the old password was right.
        EXPECT_EQ(sec().LoginSucceed, !c.expired);
        EXPECT_EQ(sec().CurUserFullName, c.expired ? QStringLiteral("Kestova System") : QStringLiteral("Aged User"));
        if (c.expired) {
            EXPECT_EQ(boxTexts(), QStringList{expiredMsg});
            EXPECT_EQ(heading, QStringLiteral("Change password for user: Aged User"));
        }
    }
}

TEST_F(LogOnTest, ExpiredPasswordChangedDuringReauthenticationIsNeverASuccess) {
    sec().AuthUser = true;
    // Audit is off on purpose, to show that a password change is recorded regardless.
    sec().AuditOn = false;
    sec().AgeDays = 30;
    // The operator level holds right 9, so a missing right can not be the cause of the refusal
    // below.
    sec().setOperArray(9, true);
    putUser(3, QStringLiteral("aged01"), QStringLiteral("Aged User"), 1, QStringLiteral("agedpw"), true, 45);
    logOnAs(0);
    onNextModal<frmLogin>([](frmLogin& w) {
        // Armed inside the first handler, before the attempt, because the change window opens
        // while the click on OK is still running.
        onNextModal<frmChngPasswrd>([](frmChngPasswrd& ch) {
            ch.oPswrdTxt->setText(QStringLiteral("agedpw"));
            ch.ncPswrdTxt->setText(QStringLiteral("fresh1"));
            ch.ccPswrdTxt->setText(QStringLiteral("fresh1"));
            ch.acceptChngPswdBtn->click();
        });
        attempt(w, QStringLiteral("aged01"), QStringLiteral("agedpw"));
    });
    // Answers the question that confirms the password change.
    nextAnswer = msg::Yes;
    EXPECT_FALSE(sec().validateUser(9, QStringLiteral("Dev 1"), QStringLiteral("SP change to Loop1 from 1 to 2")));
    // The change is audited whatever the audit switch says; the refused action is put back to the previous user.
    EXPECT_EQ(auditLines(), QStringList{auditLine(QStringLiteral("Aged User"), QStringLiteral("System"),
                                                  QStringLiteral("Password changed for Aged User"))});
    EXPECT_EQ(sec().CurUserFullName, QStringLiteral("Admin One"));
    EXPECT_TRUE(sec().passwordMatches(3, QStringLiteral("fresh1")));
    EXPECT_EQ(sec().UserAry(securityCls::dateUpdated, 3), clockx::dateText(now.date()));
}

TEST_F(LogOnTest, CancelAndCloseBox) {
    {
        frmLogin w(nullptr);
        // Escape counts as Cancel and sets LoginCancel.
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_TRUE(sec().LoginCancel);
        EXPECT_FALSE(sec().LoginSucceed);
    }
    {
        logOnAs(1);
        frmLogin w(nullptr);
        w.show();
        w.close();
        EXPECT_FALSE(sec().LoginSucceed);
        // Closing the window keeps the earlier user logged on, so LoginSucceed and not the current
        // user tells whether this log-on worked.
        EXPECT_EQ(sec().CurUserFullName, QStringLiteral("Oper One"));
    }
}

TEST_F(LogOnTest, EntryLimitsAndFilters) {
    frmLogin w(nullptr);
    QTest::keyClicks(w.UserName, QStringLiteral("ab c,d"));
    EXPECT_EQ(w.UserName->text(), QStringLiteral("abcd"));
    w.UserName->clear();
    w.UserName->insert(QStringLiteral("x,y\nz w"));  // pasted
    EXPECT_EQ(w.UserName->text(), QStringLiteral("xyzw"));
    EXPECT_EQ(w.UserName->maxLength(), 32);
    EXPECT_EQ(w.txtPassword->maxLength(), 32);
    frmChngPasswrd ch(nullptr);
    for (QLineEdit* e : {ch.oPswrdTxt, ch.ncPswrdTxt, ch.ccPswrdTxt}) EXPECT_EQ(e->maxLength(), 35);
    QTest::keyClicks(ch.ncPswrdTxt, QStringLiteral("a, b"));
    EXPECT_EQ(ch.ncPswrdTxt->text(), QStringLiteral("ab"));
}

using ChangePasswordTest = LogOnTest;

// The alias gives these tests a suite name of their own with the users of LogOnTest.
TEST_F(ChangePasswordTest, RulesAreCheckedInOrder) {
    struct Case { const char* orig; const char* fresh; const char* confirm; const char* box; const char* title; };
    // Each row satisfies the rules of the rows above it and breaks the next one: length, original
    // password, confirmation, and difference from the old password. "short" has five characters,
    // one too few.
    const Case cases[] = {
        {"operpw", "short", "short", "Password fields must be at least 6 chars long!", "Field Entry"},
        {"OPERPW", "newpass", "newpass", "Original password does not match!", "Password Mismatch"},
        {"operpw", "newpass", "Newpass", "New password does not match confirming password!", "Password Mismatch"},
        {"operpw", "operpw", "operpw", "New password can not be the same as old password!", "Change Password"},
    };
    const QString before = sec().UserAry(securityCls::password, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        boxes.clear();
        frmChngPasswrd w(nullptr);
        // Chooses the user by slot; the window asks for no ID, so this must come before Accept.
        w.setUser(1);
        QSignalSpy finished(&w, &QDialog::finished);
        w.oPswrdTxt->setText(QLatin1String(c.orig));
        w.ncPswrdTxt->setText(QLatin1String(c.fresh));
        w.ccPswrdTxt->setText(QLatin1String(c.confirm));
        w.acceptChngPswdBtn->click();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QLatin1String(c.box));
        EXPECT_EQ(boxes[0].title, QLatin1String(c.title));
        EXPECT_EQ(finished.count(), 0);  // the window stays open
    }
    // Compares the stored hash itself, so no refused attempt has touched it.
    EXPECT_EQ(sec().UserAry(securityCls::password, 1), before);
    EXPECT_TRUE(auditLines().isEmpty());
}

TEST_F(ChangePasswordTest, ConfirmedChangeIsStoredAndAudited) {
    // No comes first: the second pass can only succeed if "operpw" is still the password after the
    // first.
    for (const int answer : {msg::No, msg::Yes}) {
        SCOPED_TRACE(answer);
        boxes.clear();
        nextAnswer = answer;
        frmChngPasswrd w(nullptr);
        w.setUser(1);
        QSignalSpy finished(&w, &QDialog::finished);
        w.oPswrdTxt->setText(QStringLiteral("operpw"));
        w.ncPswrdTxt->setText(QStringLiteral("newpass"));
        w.ccPswrdTxt->setText(QStringLiteral("newpass"));
        w.acceptChngPswdBtn->click();
        // Either answer closes the window, unlike a broken rule.
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Change Password For Oper One?"));
        EXPECT_EQ(sec().passwordMatches(1, QStringLiteral("newpass")), answer == msg::Yes);
    }
    EXPECT_EQ(boxes.last().text, QStringLiteral("Password for Oper One changed!"));
    // Nobody logged on in this test, so the confirmed change itself makes its user the current
    // one.
    EXPECT_EQ(sec().CurUserName, QStringLiteral("oper01"));
    EXPECT_EQ(sec().CurUserLevel, 1);
    // A single line for both passes: the answer No left no trace in the audit trail.
    EXPECT_EQ(auditLines(), QStringList{auditLine(QStringLiteral("Oper One"), QStringLiteral("System"),
                                                  QStringLiteral("Password changed for Oper One"))});
    sec().readUsers();  // the file holds the new hash
    EXPECT_TRUE(sec().passwordMatches(1, QStringLiteral("newpass")));
    EXPECT_FALSE(sec().passwordMatches(1, QStringLiteral("operpw")));
}
}  // namespace
