// The recipients' and the account's files: enciphered round trips, the 30-slot limit, damaged
// and missing files, and a project load with a shorter list.
#include "alarms/EmailFixture.h"

#include "alarms/emailCls.h"
#include "core/Failure.h"
#include "core/fileIoCls.h"
#include "platform/files/TextFile.h"
#include "support/DamagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Writes recipient files without going through the service's own writer, so a test can store
// records that the writer would not produce.
class EmailFilesTest : public EmailTest {
protected:
    // The file as lines of plain text, each line enciphered as the station writes it.
    void writeUsers(const QStringList& plain) {
        QStringList out;
        // An empty line stays empty because the reader takes it as the end of the list;
        // enciphered, it would be a record.
        for (const QString& l : plain) out << (l.isEmpty() ? l : services->fileIo->encryptData(l));
        // A fatal check in a helper leaves only the helper. The test is marked as failed, but the
        // caller goes on.
        ASSERT_TRUE(textfile::writeLines(projectPath(QStringLiteral("Defaults/eUsers.cfg")), out));
    }
    // A file that does not open reads as empty, which would also satisfy a check that some text is
    // absent. The tests therefore count the line ends as well.
    QByteArray raw(const QString& name) {
        QFile f(projectPath(QStringLiteral("Defaults/") + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(EmailFilesTest, RecipientsRoundTripEncipheredInSlotOrder) {
    put(0, QStringLiteral("Ann"));
    put(1, QStringLiteral("Bob"));
    put(3, QStringLiteral("Dee"));  // a gap is skipped by the writer
    // Slots 0, 1 and 3 become three lines, so reading them back fills slots 0 to 2. Dee moves down
    // with her whole record, as her SMS address in slot 2 shows.
    ASSERT_TRUE(e->writeEUsers());
    const QByteArray file = raw(QStringLiteral("eUsers.cfg"));
    EXPECT_EQ(file.count("\r\n"), 3);
    EXPECT_FALSE(file.contains("Ann"));
    EXPECT_FALSE(file.contains("plant.test"));
    e->readEUsers();
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 0), QStringLiteral("Ann"));
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 1), QStringLiteral("Bob"));
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 2), QStringLiteral("Dee"));
    EXPECT_EQ(e->eUserInfo(emailCls::smsAddress, 2), QStringLiteral("5553@sms.test"));
    EXPECT_TRUE(e->eUserInfo(emailCls::fullName, 3).isEmpty());
}

TEST_F(EmailFilesTest, AccountRoundTripsAndThePasswordIsNeverInTheFile) {
    const QString f[5] = {QStringLiteral("station"), QStringLiteral("kestova@plant.test"), QStringLiteral("Secr3t-Pw"),
                          QStringLiteral("mail.plant.test:587"), QStringLiteral("Alarm")};
    for (int i = 0; i < 5; ++i) e->setESmtpInfo(i, f[i]);
    ASSERT_TRUE(e->writeSmtpInfo());
    const QByteArray file = raw(QStringLiteral("eSmtp.cfg"));
    EXPECT_FALSE(file.contains("Secr3t"));
    EXPECT_TRUE(file.endsWith("\r\n"));
    EXPECT_EQ(file.count("\r\n"), 1);
    // Cleared first, so that the values compared below can only come from the file.
    for (int i = 0; i < 5; ++i) e->setESmtpInfo(i, QString());
    e->readSmtpInfo();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e->eSmtpInfo(i), f[i]);
    EXPECT_TRUE(boxes.isEmpty());
}

// Records are stored as they are read, so the thirty that fit are already in the list when the
// extra line throws. The caller gets both the failure and a filled list.
TEST_F(EmailFilesTest, ThirtyOneLinesReadThirtyAndFail) {
    QStringList lines;
    for (int i = 0; i < 31; ++i) lines << QStringLiteral("User%1,u%1@x,,1,0").arg(i);
    writeUsers(lines);
    EXPECT_THROW(e->readEUsers(), KestovaError);
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 29), QStringLiteral("User29"));
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 0), QStringLiteral("User0"));
}

// An empty line is a normal end, and whatever follows it is ignored. Too few fields is a failure,
// while a field beyond the fifth is accepted and dropped.
TEST_F(EmailFilesTest, ReadingStopsAtTheFirstEmptyLineOrDamagedLine) {
    struct Case {
        QStringList lines;
        bool fails;
        QString second;
    };
    const Case cases[] = {
        {{QStringLiteral("Ann,a@x,,1,0"), QString(), QStringLiteral("Bob,b@x,,1,0")}, false, QString()},
        {{QStringLiteral("Ann,a@x,,1,0"), QStringLiteral("Bob,b@x,,1")}, true, QString()},  // four fields
        {{QStringLiteral("Ann,a@x,,1,0"), QStringLiteral("Bob,b@x,,1,0,extra")}, false, QStringLiteral("Bob")},
    };
    for (const Case& c : cases) {
        writeUsers(c.lines);
        bool failed = false;
        try {
            e->readEUsers();
        } catch (const KestovaError&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails) << c.lines.join(QLatin1Char('|')).toStdString();
        // Ann is there in the failing case too: readEUsers keeps what it read before the fault.
        // Dropping the partial list is left to readRecipientsForStart.
        EXPECT_EQ(e->eUserInfo(emailCls::fullName, 0), QStringLiteral("Ann"));
        EXPECT_EQ(e->eUserInfo(emailCls::fullName, 1), c.second);
    }
    // A line that does not decipher ends the reading as a failure.
    ASSERT_TRUE(textfile::writeLines(projectPath(QStringLiteral("Defaults/eUsers.cfg")),
                                     {services->fileIo->encryptData(QStringLiteral("Ann,a@x,,1,0")), QStringLiteral("00AB")}));
    EXPECT_THROW(e->readEUsers(), KestovaError);
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 0), QStringLiteral("Ann"));
}

// The list is cleared before the file is opened, so the old recipient is gone even when the read
// throws. A file without lines gives the same empty list but no failure.
TEST_F(EmailFilesTest, MissingRecipientsFileIsTheCallersFailureAndEmptyFileIsAnEmptyList) {
    put(0, QStringLiteral("Old"));
    EXPECT_THROW(e->readEUsers(), KestovaError);
    EXPECT_TRUE(e->eUserInfo(emailCls::fullName, 0).isEmpty());
    writeUsers({});
    put(0, QStringLiteral("Old"));
    e->readEUsers();
    EXPECT_TRUE(e->eUserInfo(emailCls::fullName, 0).isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

// readRecipientsForStart turns the failure into a result and, for a damaged file, one message box.
// Unlike readEUsers it keeps no part of a damaged list: with the second record cut, the first one
// is dropped too.
TEST_F(EmailFilesTest, ADamagedRecipientsFileIsNamedAndLeavesNoRecipientAMissingOneIsOnlyReturned) {
    const QString path = projectPath(QStringLiteral("Defaults/eUsers.cfg"));
    // Cut in half, the file ends inside the second record; random bytes are no record at all.
    const auto expected = [](Damage d) {
        if (d == Damage::Half) return emailCls::recipientsDamagedText(2, QStringLiteral("does not decipher"));
        if (d == Damage::Random) return emailCls::recipientsDamagedText(1, QStringLiteral("does not decipher"));
        // For the other kinds of damage the message names no record.
        return emailCls::recipientsFailedText();
    };
    for (Damage d : allDamages()) {
        SCOPED_TRACE(damageName(d));
        // The previous damage may have left a directory in place of the file, which QFile::remove
        // does not delete. A link to a directory also answers isDir, but it is removed as a file,
        // hence the second condition.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir().rmdir(path);
        QFile::remove(path);
        // Three lines of one length: half of the file ends inside the second.
        writeUsers({QStringLiteral("Ann,a@x,,1,0"), QStringLiteral("Bob,b@x,,1,0"), QStringLiteral("Cyd,c@x,,1,0")});
        ASSERT_TRUE(damageFile(path, d));
        boxes.clear();
        EXPECT_EQ(e->readRecipientsForStart(), emailCls::RecipientsRead::Damaged);
        EXPECT_TRUE(e->alarmAddresses().isEmpty());  // no alarm is mailed
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, expected(d));
    }
    EXPECT_EQ(emailCls::recipientsDamagedText(2, QStringLiteral("does not decipher")),
              QStringLiteral("The application has encountered and error while reading file \r\neUsers.cfg. The file is damaged: record 2 does "
                             "not decipher.\r\nNo alarm is sent by e-mail or SMS until the recipients are entered again."));
    // Clears away the last damage in the same manner, so that the next read finds no file at all.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir().rmdir(path);
    QFile::remove(path);
    boxes.clear();
    // Missing: the caller says so (the start-up ends with its own message alone).
    EXPECT_EQ(e->readRecipientsForStart(), emailCls::RecipientsRead::Missing);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(emailCls::recipientsFailedText(), QStringLiteral("The application has encountered and error while reading file \r\neUsers.cfg. The file is damaged or "
                                                               "missing.\r\nNo alarm is sent by e-mail or SMS until the recipients are entered again."));
    // A good file brings the mail back after the failures. Its SMS switch is 0, so only the e-mail
    // address is listed.
    writeUsers({QStringLiteral("Ann,a@x,,1,0")});
    EXPECT_EQ(e->readRecipientsForStart(), emailCls::RecipientsRead::Read);
    EXPECT_EQ(e->alarmAddresses(), QStringLiteral("a@x"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(EmailFilesTest, EveryFieldIsCheckedWhenReadAndARecordThatDoesNotReadIsNamedAndStopsAllMail) {
    const QString ann = QStringLiteral("Ann,a@x,5551@sms.test,1,1");
    // The fields are name, e-mail address, SMS address, e-mail switch and SMS switch. A switch
    // that is on needs its address, and a lone space does not count as one; with both switches off
    // the addresses may be empty. Besides 1 and 0 the switches take True, False and -1, with
    // spaces around them allowed, but not "On", "0x1" or an empty text.
    const struct {
        QString second;  // the record after Ann's
        QString fault;   // empty: the list reads
        QString addresses;
    } cases[] = {
        {QStringLiteral("Bob,b@x,,yes,0"), QStringLiteral("(Bob) has e-mail alarms \"yes\" instead of 1 or 0"), {}},
        {QStringLiteral("Bob,b@x,5552@sms.test,1,yes"), QStringLiteral("(Bob) has SMS alarms \"yes\" instead of 1 or 0"), {}},
        {QStringLiteral("Bob,b@x,,,0"), QStringLiteral("(Bob) has e-mail alarms \"\" instead of 1 or 0"), {}},
        {QStringLiteral("Bob,b@x,,1,On"), QStringLiteral("(Bob) has SMS alarms \"On\" instead of 1 or 0"), {}},
        {QStringLiteral("Bob,b@x,,1,0x1"), QStringLiteral("(Bob) has SMS alarms \"0x1\" instead of 1 or 0"), {}},
        {QStringLiteral(",b@x,,1,0"), QStringLiteral("has no name"), {}},
        {QStringLiteral("Bob,,,1,0"), QStringLiteral("(Bob) has e-mail alarms on without an e-mail address"), {}},
        {QStringLiteral("Bob,b@x, ,1,1"), QStringLiteral("(Bob) has SMS alarms on without an SMS address"), {}},
        {QStringLiteral("Bob,b@x\tc@y,,1,0"), QStringLiteral("(Bob) has a control character in its e-mail address"), {}},
        {QStringLiteral("Bob,b@x,5552@sms.test\r,0,1"), QStringLiteral("(Bob) has a control character in its SMS address"), {}},
        {QStringLiteral("Bob,b@x,,1"), QStringLiteral("has fewer than five fields"), {}},
        // What the settings window writes, and the other switch texts the station reads.
        {QStringLiteral("Bob,b@x,,1,0"), {}, QStringLiteral("a@x,5551@sms.test,b@x")},
        {QStringLiteral("Bob,b@x,,True,False"), {}, QStringLiteral("a@x,5551@sms.test,b@x")},
        {QStringLiteral("Bob,b@x,,-1, 0 "), {}, QStringLiteral("a@x,5551@sms.test,b@x")},
        {QStringLiteral("Bob,,,0,0"), {}, QStringLiteral("a@x,5551@sms.test")},
        {QStringLiteral("Bob,b@x,,1,0,later field"), {}, QStringLiteral("a@x,5551@sms.test,b@x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second.toStdString());
        // The tested record stands between two good ones. This shows that a fault also drops the
        // record before it, and that reading goes on after a record that passes.
        writeUsers({ann, c.second, QStringLiteral("Cyd,c@x,,1,0")});
        boxes.clear();
        const auto read = e->readRecipientsForStart();
        if (c.fault.isEmpty()) {
            EXPECT_EQ(read, emailCls::RecipientsRead::Read);
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(e->alarmAddresses(), c.addresses + QStringLiteral(",c@x"));
            continue;
        }
        EXPECT_EQ(read, emailCls::RecipientsRead::Damaged);
        ASSERT_EQ(boxes.size(), 1);
        // Records are numbered from 1, so the one after Ann's is 2 although its slot is 1.
        EXPECT_EQ(boxes[0].text, emailCls::recipientsDamagedText(2, c.fault));
        // The expected text above comes from the same function that the service offers for it.
        // This literal part would still reveal a change in its wording.
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("eUsers.cfg. The file is damaged: record 2 ")));
        EXPECT_TRUE(e->alarmAddresses().isEmpty());  // nobody is mailed until the list is entered again
        EXPECT_TRUE(e->eUserInfo(emailCls::fullName, 0).isEmpty());
    }
    // One more than the list holds names that record.
    QStringList lines;
    // User0 to User29 fill the thirty slots, so User30 is record 31 and the one named.
    for (int i = 0; i < 31; ++i) lines << QStringLiteral("User%1,u%1@x,,1,0").arg(i);
    writeUsers(lines);
    boxes.clear();
    EXPECT_EQ(e->readRecipientsForStart(), emailCls::RecipientsRead::Damaged);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, emailCls::recipientsDamagedText(31, QStringLiteral("is one more than the 30 recipients a list holds")));
}

// Both tables are filled first, because a load that only overwrote what the new files contain
// would leave First1 to First4 and the old account behind. Mail would then go to people of the
// earlier project.
TEST_F(EmailFilesTest, ProjectLoadWithAShorterListLeavesNoEarlierRecipient) {
    for (int i = 0; i < 5; ++i) put(i, QStringLiteral("First%1").arg(i));
    const QString f[5] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")};
    for (int i = 0; i < 5; ++i) e->setESmtpInfo(i, f[i]);
    writeUsers({QStringLiteral("Second,s@x,5559@sms.test,1,1")});
    // An account file without lines is valid and empties all five fields without a message,
    // whereas a missing file shows one.
    ASSERT_TRUE(textfile::writeLines(projectPath(QStringLiteral("Defaults/eSmtp.cfg")), {}));
    e->readEUsers();
    e->readSmtpInfo();
    EXPECT_EQ(e->eUserInfo(emailCls::fullName, 0), QStringLiteral("Second"));
    // Goes through all the remaining slots, not just those filled above.
    for (int i = 1; i < 30; ++i) EXPECT_TRUE(e->eUserInfo(emailCls::fullName, i).isEmpty()) << i;
    EXPECT_EQ(e->alarmAddresses(), QStringLiteral("s@x,5559@sms.test"));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(e->eSmtpInfo(i).isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

// readSmtpInfo shows its own message and does not throw, unlike readEUsers, which leaves the
// report to its caller. Three fields where five are needed count as damage.
TEST_F(EmailFilesTest, MissingOrDamagedAccountFileShowsTheReadMessage) {
    e->readSmtpInfo();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The application has encountered and error while reading file \r\nesmtp.cfg. The file is damaged or missing."));
    ASSERT_TRUE(textfile::writeLines(projectPath(QStringLiteral("Defaults/eSmtp.cfg")), {services->fileIo->encryptData(QStringLiteral("a,b,c"))}));
    e->readSmtpInfo();
    EXPECT_EQ(boxes.size(), 2);
}

TEST_F(EmailFilesTest, FailedWritesAreShownAndReportedToTheCaller) {
    // A folder that does not exist makes both writes fail. Each shows one box and returns false,
    // so the caller knows that nothing was saved.
    services->fileIo->defaultFilePath = projectPath(QStringLiteral("no such folder"));
    EXPECT_FALSE(e->writeEUsers());
    EXPECT_FALSE(e->writeSmtpInfo());
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error 76 = Path not found. Error writing email users to file! Please Contact\r\nfactory with this error."));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Error 76 = Path not found. Error writing SMTP options to file! Please Contact\r\nfactory with this error."));
}

// The first index is the field, 0 to 4, and the second the slot, 0 to 29. The values tried are the
// first ones past each end, and they throw instead of reading a neighbouring entry.
TEST_F(EmailFilesTest, IndexesOutsideTheTablesAreFailures) {
    EXPECT_THROW(e->eUserInfo(5, 0), KestovaError);
    EXPECT_THROW(e->eUserInfo(0, 30), KestovaError);
    EXPECT_THROW(e->setESmtpInfo(5, QString()), KestovaError);
    // The text equals the highest slot index, not the thirty slots, and does not depend on how
    // many are filled: no recipient was put here.
    EXPECT_EQ(e->eUserCount(), QStringLiteral("29"));
}
}  // namespace
