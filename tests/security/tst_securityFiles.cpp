// The security files: readers, writers, damaged files, and the user file as an outsider sees it.
#include "SecurityFixture.h"

#include "core/Failure.h"
#include "platform/files/Settings.h"
#include "alarms/AduCardCls.h"
#include "alarms/emailCls.h"
#include "security/frmLogin.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <sys/stat.h>

namespace {
// This text and rightsMsg are compared as whole messages. optionsMsg is compared as a beginning,
// because the path of the file follows it.
const QString usersMsg = QStringLiteral("The application has encountered and error while reading file \r\nus.sec. The file is damaged or missing.");
const QString rightsMsg = QStringLiteral("The application has encountered and error while reading\r\n User Rights. The file is damaged or missing.");
const QString optionsMsg = QStringLiteral("The application has encountered and error while reading file \r\nop.sec. The file is damaged or missing.");

class SecurityFilesTest : public SecurityTest {
protected:
    // Ends each line with CR LF, the last one included. An empty list gives an empty file, which
    // the damaged-file table relies on.
    QByteArray crlf(const QStringList& lines) {
        QByteArray b;
        for (const QString& l : lines) b += l.toLatin1() + "\r\n";
        return b;
    }
    // Makes a line as us.sec stores it, enciphered by the program's own file service.
    QString sealed(const QString& plain) { return services->fileIo->encryptData(plain); }
    // A plain user record of seven fields, with the password hash fourth and the level fifth.
    // arg(n) fills both places marked %1, so 2 gives "user2,Person 2,...".
    QString userLine(int n) {
        return QStringLiteral("user%1,Person %1,Operator,%2,1,9 Dec 2026,False").arg(n).arg(hashOf(QStringLiteral("pw")));
    }
};

// Slots 0, 1 and 5 are filled. Free slots get no line in the file, so reading it back closes the
// gap: fifth1 goes out from slot 5 and comes back in slot 2.
TEST_F(SecurityFilesTest, UsersWrittenInSlotOrderAndReadBack) {
    putUser(0, QStringLiteral("alpha1"), QStringLiteral("Alpha"), 3, QStringLiteral("alphapw"));
    putUser(1, QStringLiteral("bravo1"), QStringLiteral("Bravo"), 1, QStringLiteral("bravopw"), true);
    putUser(5, QStringLiteral("fifth1"), QStringLiteral("Fifth"), 2, QStringLiteral("fifthpw"));
    sec().writeUsers();
    const auto lines = textfile::readLines(projectPath(QStringLiteral("Defaults/us.sec")));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 3);
    QStringList ids;
    // Each line is deciphered by itself and its first field, the id, is kept.
    for (const QString& l : *lines) ids << services->fileIo->decryptData(l).section(QLatin1Char(','), 0, 0);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("alpha1"), QStringLiteral("bravo1"), QStringLiteral("fifth1")}));

    // A name no reader would set, so that the change back to the system user at level 0 can be
    // seen below.
    sec().CurUserName = QStringLiteral("someone");
    sec().readUsers();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(sec().UserAry(securityCls::userId, 2), QStringLiteral("fifth1"));
    EXPECT_EQ(sec().UserAry(securityCls::passwordAgeing, 1), QStringLiteral("True"));
    // Reading has to clear slots it does not fill, or the old entry would leave fifth1 in the list
    // twice.
    EXPECT_TRUE(sec().UserAry(securityCls::userId, 5).isEmpty());
    EXPECT_TRUE(sec().passwordMatches(2, QStringLiteral("fifthpw")));
    EXPECT_EQ(sec().CurUserName, QStringLiteral("Kestova System"));
    EXPECT_EQ(sec().CurUserLevel, 0);
}

// Writes a us.sec with one fault per case and checks how many users are loaded, whether the
// message appears and who is the current user afterwards.
TEST_F(SecurityFilesTest, DamagedUserFiles) {
    struct Case {
        const char* name;
        int lines;         // good lines before the fault
        const char* fault; // "31st", "empty", "tampered", "missing", "none"
        int usersAfter;
        bool message, systemUser;
    };
    // There are 30 slots, so a 31st line is reported while the first 30 users stay. A blank line
    // ends the reading without a message, and an altered one ends it with the message; both keep
    // the users before it. Of these files just the empty one makes the system the current user.
    const Case cases[] = {
        {"31 lines", 31, "none", 30, true, false},
        {"empty line in the middle", 2, "empty", 2, false, false},
        {"altered line", 2, "tampered", 2, true, false},
        {"missing file", 0, "missing", 0, true, false},
        {"empty file", 0, "none", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Every slot starts with an old entry, so one that the reader does not clear is counted in
        // used.
        for (int s = 0; s < securityCls::SlotCount; ++s) sec().setUserAry(0, s, QStringLiteral("old%1").arg(s));
        sec().CurUserName = QStringLiteral("before");
        QStringList lines;
        for (int i = 0; i < c.lines; ++i) lines << sealed(userLine(i));
        // A good line follows the blank one. If reading went on past the blank, user99 would be
        // counted as a third user.
        if (QLatin1String(c.fault) == QLatin1String("empty")) lines << QString() << sealed(userLine(99));
        if (QLatin1String(c.fault) == QLatin1String("tampered")) {
            QString t = sealed(userLine(99));
            // The first 24 hex digits are the nonce of 12 bytes, so character 30 lies in the
            // enciphered text. The choice between A and B makes sure the character changes, and
            // AES-GCM then rejects the line.
            t[30] = t[30] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
            lines << t;
        }
        // The file of the previous case would otherwise still be there for the missing-file case.
        QFile::remove(projectPath(QStringLiteral("Defaults/us.sec")));
        if (QLatin1String(c.fault) != QLatin1String("missing")) writeProjectFile(QStringLiteral("Defaults/us.sec"), crlf(lines));

        sec().readUsers();
        int used = 0;
        for (int s = 0; s < securityCls::SlotCount; ++s) used += !sec().UserAry(securityCls::userId, s).isEmpty();
        EXPECT_EQ(used, c.usersAfter);
        if (c.usersAfter) {
            // The last user loaded sits in the last used slot: with 30 users that is user29 in
            // slot 29.
            EXPECT_EQ(sec().UserAry(securityCls::userId, c.usersAfter - 1), QStringLiteral("user%1").arg(c.usersAfter - 1));
        }
        EXPECT_EQ(boxTexts(), c.message ? QStringList{usersMsg} : QStringList{});
        EXPECT_EQ(sec().CurUserName, c.systemUser ? QStringLiteral("Kestova System") : QStringLiteral("before"));
    }
}

TEST_F(SecurityFilesTest, UserFileHoldsNoPasswordForAnIndependentReader) {
    const QString pw = QStringLiteral("Secret#123");
    putUser(0, QStringLiteral("alpha1"), QStringLiteral("Alpha Person"), 3, pw);
    // Stores the password through the program's own call, so the script below examines a hash made
    // that way.
    sec().setPassword(0, pw);
    sec().writeUsers();
    const QString path = projectPath(QStringLiteral("Defaults/us.sec"));
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The lines are enciphered, so this search covers just the raw bytes. The script looks for the
    // password again in the deciphered record.
    EXPECT_FALSE(raw.readAll().contains(pw.toLatin1()));

    // Deciphers every line with Python's cryptography, checks the record, and re-derives the hash.
    const char* script = R"PY(
import sys, hashlib, hmac
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
path, phrase, pw = sys.argv[1], sys.argv[2], sys.argv[3]
key = hashlib.pbkdf2_hmac('sha256', phrase.encode('latin-1'), b'BRK Kestova line cipher', 100000, 16)
for line in open(path, 'rb').read().split(b'\r\n'):
    if not line: continue
    blob = bytes.fromhex(line.decode())
    plain = AESGCM(key).decrypt(blob[:12], blob[12:], None).decode('latin-1')
    f = plain.split(',')
    assert len(f) == 7, f
    assert pw not in plain
    kind, it, salt, h = f[3].split('$')
    assert kind == 'pbkdf2' and int(it) >= 100000 and len(bytes.fromhex(salt)) >= 16
    assert hmac.compare_digest(hashlib.pbkdf2_hmac('sha256', pw.encode(), bytes.fromhex(salt), int(it), 32), bytes.fromhex(h))
    print(f[0], f[1], f[4], sep='|')
)PY";
    QProcess py;
    // The arguments arrive as sys.argv[1] to [3]. The script derives the line key from the pass
    // phrase, takes the first 12 bytes of each line as nonce, and deciphers the rest. It then
    // repeats the password hash with the stored salt and round count, so the format is checked
    // without any code of the program.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(script), path, settings::passPhrase(), pw});
    ASSERT_TRUE(py.waitForFinished(60000));
    // A failed assert in the script ends Python with a code other than 0, and its traceback is
    // shown in the failure message.
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), QByteArray("alpha1|Alpha Person|3"));
}

// Two users with the same password must not have the same stored text, yet each must still be
// matched by it. Upper and lower case count.
TEST_F(SecurityFilesTest, SaltDiffersPerUser) {
    sec().setPassword(0, QStringLiteral("samepw"));
    sec().setPassword(1, QStringLiteral("samepw"));
    EXPECT_NE(sec().UserAry(securityCls::password, 0), sec().UserAry(securityCls::password, 1));
    EXPECT_TRUE(sec().passwordMatches(0, QStringLiteral("samepw")));
    EXPECT_FALSE(sec().passwordMatches(0, QStringLiteral("Samepw")));
    EXPECT_FALSE(sec().passwordMatches(2, QString()));  // a free slot never matches
}

TEST_F(SecurityFilesTest, RightsFiles) {
    // All rights start as granted, so each False below must come from a file and each True on an
    // unread right shows that it was left alone.
    for (int l = 0; l < 4; ++l)
        for (int n = 1; n <= 93; ++n) sec().setRight(l, n, true);
    QStringList ninety;
    // Odd rights are False and even ones TRUE; the capitals show that case does not matter. The
    // file ends at 90, three lines short of the 93 rights.
    for (int n = 1; n <= 90; ++n) ninety << (n % 2 ? QStringLiteral("False") : QStringLiteral("TRUE"));
    QStringList full;
    for (int n = 1; n <= 93; ++n) full << QStringLiteral("0");
    writeProjectFile(QStringLiteral("Defaults/usy.sec"), crlf(ninety));
    // A 94th line lies past the last right and is not looked at, so its content is no damage.
    writeProjectFile(QStringLiteral("Defaults/uop.sec"), crlf(full + QStringList{QStringLiteral("junk past the end")}));
    // The first line is neither a truth word nor a number, which makes this file the damaged one.
    writeProjectFile(QStringLiteral("Defaults/usu.sec"), crlf(QStringList{QStringLiteral("maybe")} + full));
    // This file is sound and would take every right from the administrators, so AdminArray(1)
    // staying true shows that reading stopped before it.
    writeProjectFile(QStringLiteral("Defaults/uad.sec"), crlf(full));
    sec().readUserRights();
    // Exactly one box: neither the short file nor the long one is reported.
    EXPECT_EQ(boxTexts(), QStringList{rightsMsg});
    EXPECT_FALSE(sec().SysArray(1));
    EXPECT_TRUE(sec().SysArray(2));
    EXPECT_TRUE(sec().SysArray(91) && sec().SysArray(92) && sec().SysArray(93));  // past the short file: unchanged
    EXPECT_FALSE(sec().OperArray(93));
    EXPECT_TRUE(sec().SuperArray(1));   // damaged file: its rights stay
    EXPECT_TRUE(sec().AdminArray(1));   // and the file after it is not read

    sec().setAdminArray(74, false);
    sec().writeUrights();
    const auto adm = textfile::readLines(projectPath(QStringLiteral("Defaults/uad.sec")));
    ASSERT_TRUE(adm);
    ASSERT_EQ(adm->size(), 93);
    // Line n holds right n, and the list counts from 0, so right 74 is found at index 73.
    EXPECT_EQ(adm->at(73), QStringLiteral("False"));
    EXPECT_EQ(adm->at(72), QStringLiteral("True"));
}

// Checks the one line that is written, then reads a series of sound and damaged files.
TEST_F(SecurityFilesTest, OptionsFile) {
    sec().Enable21Cfr = true;
    sec().AgeDays = 90;
    sec().AuditOn = true;
    sec().LogOutTime = 300;
    sec().writeSecOptions();
    QFile f(projectPath(QStringLiteral("Defaults/op.sec")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The fields are security, re-authentication, password age in days, audit trail and log-out
    // time, followed by a sixth one that is not set here.
    EXPECT_EQ(f.readAll(), QByteArray("True,False,90,True,300,False\r\n"));

    struct Case { const char* content; bool sec, auth; int days; bool audit; int logout; bool msg; };
    // The rows build on each other and must keep their order, because a damaged file leaves values
    // from the row before. The fourth row sets 8 days and 70 for the log-out time; the fifth holds
    // 40000, above the 16-bit limit of 32767, so 8 and 70 stay while security and audit go from
    // off to on. In the last row the sound first line still sets 6 days before the damaged second
    // line turns both switches on.
    const Case cases[] = {
        // A damaged file keeps the other options and turns security and the audit trail on.
        {"False,True,30\r\n", true, false, 90, true, 300, true},  // short line
        {"", true, false, 90, true, 300, true},                    // empty file
        {"\r\nFalse,False,0,False,0,False\r\n", true, false, 90, true, 300, true},  // blank first line
        {"True,False,7,False,60,True\r\nFalse,False,8,False,70,False\r\n", false, false, 8, false, 70, false},  // last line wins
        {"True,True,40000,True,60,True\r\n", true, false, 8, true, 70, true},  // too big for 16 bits: off becomes on
        {"1,0,5,-1,20,0\r\n", true, false, 5, true, 20, false},               // numbers as switches
        {"False,False,5,False,20,False\r\n", false, false, 5, false, 20, false},
        {"\r\n", true, false, 5, true, 20, true},                                  // blank first line, from off
        {"False,False,6,False,20,False\r\nFalse,False\r\n", true, false, 6, true, 20, true},  // a damaged last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        boxes.clear();
        // On the first pass the file is still open from the check above; it is closed before it is
        // written anew.
        f.close();
        writeProjectFile(QStringLiteral("Defaults/op.sec"), c.content);
        sec().readSecOptions();
        EXPECT_EQ(sec().Enable21Cfr, c.sec);
        EXPECT_EQ(sec().AuthUser, c.auth);
        EXPECT_EQ(sec().AgeDays, c.days);
        EXPECT_EQ(sec().AuditOn, c.audit);
        EXPECT_EQ(sec().LogOutTime, c.logout);
        if (c.msg) {
            ASSERT_EQ(boxes.size(), 1);
            // The message goes on after the path, so its beginning is compared.
            EXPECT_TRUE(boxes[0].text.startsWith(optionsMsg + QStringLiteral("\r\n\r\n") + projectPath(QStringLiteral("Defaults/op.sec"))))
                << boxes[0].text.toStdString();
        } else {
            EXPECT_EQ(boxTexts(), QStringList{});
        }
    }
    // Missing: the same.
    sec().Enable21Cfr = sec().AuditOn = false;
    QFile::remove(projectPath(QStringLiteral("Defaults/op.sec")));
    sec().readSecOptions();
    // Both switches were set to off just before, so it is the missing file that turned them on.
    EXPECT_TRUE(sec().Enable21Cfr && sec().AuditOn);
}

// The valid ranges are fields 0 to 6, slots 0 to 29 and rights 1 to 93; rights do not start at 0.
// UserArraySize gives 29, the highest slot and not the number of slots, so a loop over it has to
// include that value.
TEST_F(SecurityFilesTest, IndexesOutsideTheirBoundsAreRefused) {
    EXPECT_THROW(sec().UserAry(7, 0), KestovaError);
    EXPECT_THROW(sec().UserAry(0, 30), KestovaError);
    EXPECT_THROW(sec().setUserAry(-1, 0, QString()), KestovaError);
    EXPECT_THROW(sec().SysArray(0), KestovaError);
    EXPECT_THROW(sec().setAdminArray(94, true), KestovaError);
    EXPECT_EQ(sec().UserArraySize(), 29);
}

// Reads the demo project's files with the real readers, then logs on through the window, so that
// files, stored hash and expected administrator are tested together.
TEST_F(SecurityFilesTest, DemoProjectStartsWithoutLogOnAndItsAdministratorCanLogOn) {
    copyDemoDefaults();
    sec().readUsers();
    sec().readUserRights();
    sec().readSecOptions();
    EXPECT_TRUE(boxes.isEmpty()) << boxTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(sec().Enable21Cfr);
    EXPECT_TRUE(sec().AdminArray(74));
    // One line for each of the 93 rights.
    EXPECT_EQ(textfile::readLines(projectPath(QStringLiteral("Defaults/secV.sec")))->size(), 93);
    EXPECT_EQ(sec().UserAry(securityCls::level, 0), QStringLiteral("3"));
    EXPECT_TRUE(sec().UserAry(securityCls::userId, 1).isEmpty());

    frmLogin w(nullptr);
    w.UserName->setText(QStringLiteral("kadmin"));
    w.txtPassword->setText(QStringLiteral("Kestova1"));
    // The window is not shown or run; the click alone carries out the log-on, even though security
    // is off in this project.
    w.cmdOK->click();
    EXPECT_TRUE(sec().LoginSucceed);
    EXPECT_EQ(sec().CurUserFullName, QStringLiteral("Demo Administrator"));
    EXPECT_EQ(sec().CurUserLevel, 3);
}
}  // namespace

TEST(PasswordHash, NewHashesTake600000RoundsAndStoredOnesKeepTheirCount) {
    const QString h = pwhash::make(QStringLiteral("Kestova1"));
    // The stored text begins with the method and the round count, and the salt and the hash
    // follow, parted by '$'.
    EXPECT_TRUE(h.startsWith(QStringLiteral("pbkdf2$600000$"))) << h.toStdString();
    EXPECT_TRUE(pwhash::verify(QStringLiteral("Kestova1"), h));
    // A hash stored by an earlier release (made here with Python's hashlib) still logs on.
    const QString old = QStringLiteral("pbkdf2$100000$00112233445566778899aabbccddeeff$"
                                       "19c98694e973ed5de8d4ed05828530c1a8661dc60ce083376848f2c5ec5407b0");
    // The round count must be taken from the stored text. Hashing with today's 600000 rounds would
    // give another result and lock out users whose hash was made with 100000.
    EXPECT_TRUE(pwhash::verify(QStringLiteral("Kestova1"), old));
    EXPECT_FALSE(pwhash::verify(QStringLiteral("kestova1"), old));
}

// A damaged or hostile us.sec must not keep the log-on busy for hours: a count outside what this
// station makes is refused before any round is run (without the bound the first case alone
// would run two thousand million rounds on the GUI thread).
TEST(PasswordHash, StoredCountsOutsideTheBoundAreRefusedAtOnce) {
    // Salt and hash are those of the 100000-round example above and the password is the matching
    // one, so the count is the one thing wrong in each text.
    const QString salt = QStringLiteral("00112233445566778899aabbccddeeff");
    const QString hash = QStringLiteral("19c98694e973ed5de8d4ed05828530c1a8661dc60ce083376848f2c5ec5407b0");
    // 2147483647 is the largest signed 32-bit number, and 4294967297 is 2^32 + 1, which would turn
    // into 1 if it were cut to 32 bits. The empty text and "1e9" are not whole numbers in digits.
    for (const char* count : {"2000000000", "2147483647", "10000001", "4294967297", "0", "-1", "", "1e9"}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(pwhash::verify(QStringLiteral("Kestova1"),
                                    QStringLiteral("pbkdf2$%1$%2$%3").arg(QLatin1String(count), salt, hash)));
    }
}

namespace {
// Gives the permission bits without the file type. A file that cannot be examined gives -1, which
// equals no mode, so a missing file fails the comparison.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
}  // namespace

// Users, rights, options and the mail settings are readable by their owner alone, also when the
// file was readable by others before; other project files keep their mode.
TEST_F(SecurityFilesTest, SecurityAndMailFilesAreWrittenForTheirOwnerOnly) {
    const QStringList privateFiles{"us.sec", "usy.sec", "uop.sec", "usu.sec", "uad.sec", "op.sec", "eUsers.cfg", "eSmtp.cfg"};
    // Each file exists beforehand with mode 0644, so the writers have to tighten an existing file.
    // adu.cfg is the counterpart that must keep its mode.
    for (const QString& n : privateFiles + QStringList{QStringLiteral("adu.cfg")}) {
        writeProjectFile(QStringLiteral("Defaults/") + n, "old\r\n");
        QFile::setPermissions(projectPath(QStringLiteral("Defaults/") + n),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // us.sec takes the other path, where the mode comes from creating the file and not from
    // changing it.
    QFile::remove(projectPath(QStringLiteral("Defaults/us.sec")));  // and a file made anew
    sec().setUserAry(securityCls::userId, 0, QStringLiteral("user01"));
    sec().setUserAry(securityCls::fullName, 0, QStringLiteral("User One"));
    sec().writeUsers();
    sec().writeUrights();
    sec().writeSecOptions();
    // These writers report success in their result. Stopping on a failure keeps the mode checks
    // from judging the old files made above.
    ASSERT_TRUE(services->email->writeEUsers());
    ASSERT_TRUE(services->email->writeSmtpInfo());
    ASSERT_TRUE(services->aduCard->writeAlmCardSettings());
    for (const QString& n : privateFiles) EXPECT_EQ(modeOf(projectPath(QStringLiteral("Defaults/") + n)), 0600) << n.toStdString();
    // Shows that the narrow mode is chosen for the private files and is not applied to whatever
    // the program writes.
    EXPECT_EQ(modeOf(projectPath(QStringLiteral("Defaults/adu.cfg"))), 0644);
    EXPECT_TRUE(boxes.isEmpty());
}
