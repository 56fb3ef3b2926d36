// Alarm mail against a real SMTP server on loopback: what reaches the server, alarms that wait
// their turn, log-in failures, a server that never answers, no server at all, STARTTLS with
// certificate checks. (Outages that end, and refusals, are in tst_emailOutage.)
#include "alarms/EmailSendFixture.h"

#include "comms/ctrlDataCls.h"
#include "core/Failure.h"
#include "core/fileIoCls.h"
#include "platform/peripherals/SmtpMail.h"

#include <QProcess>

using namespace emailsend;

namespace {
TEST_F(EmailSendTest, AlarmReachesTheServerWithSenderRecipientsSubjectAndBody) {
    EmailSink sink(authArgs());
    ASSERT_GT(sink.port(), 0);
    account(sink.server());
    e->emailSMSAlarms(kBody);
    EXPECT_TRUE(e->emailSending);  // returns at once, the exchange goes on by itself
    ASSERT_TRUE(idle());
    const auto msgs = sink.messages();
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(msgs[0][QStringLiteral("from")].toString(), QStringLiteral("kestova@plant.test"));
    QStringList rcpt;
    for (const auto v : msgs[0][QStringLiteral("rcpt")].toArray()) rcpt << v.toString();
    EXPECT_EQ(rcpt, (QStringList{QStringLiteral("ann@plant.test"), QStringLiteral("5550001@sms.test"), QStringLiteral("bob@plant.test")}));
    const QString data = msgs[0][QStringLiteral("data")].toString();
    EXPECT_EQ(header(data, QStringLiteral("Subject")), QStringLiteral("Alarm at Plant 2"));
    EXPECT_EQ(body(data), kBody + QStringLiteral("\r\n"));
    const auto auths = sink.events(QStringLiteral("auth"));
    ASSERT_EQ(auths.size(), 1);
    EXPECT_TRUE(auths[0][QStringLiteral("ok")].toBool());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(e->eAddList, QStringLiteral("ann@plant.test,5550001@sms.test,bob@plant.test"));
}

TEST_F(EmailSendTest, ANewAlarmRowIsMailedAndASystemRowIsNot) {
    EmailSink sink(authArgs());
    account(sink.server());
    services->ctrlData->deviceNames[2] = QStringLiteral("Oven 3");
    alarmLog->writeUserAlarmToGrid(QStringLiteral("System"), QStringLiteral("DataLogging failure"), QStringLiteral("DataLogging"));
    EXPECT_FALSE(e->emailSending);
    ASSERT_TRUE(alarmLog->wPlcAlmToGrid(QStringLiteral("High temperature"), 2, 141, 0));
    ASSERT_TRUE(idle());
    const auto msgs = sink.messages();
    ASSERT_EQ(msgs.size(), 1);
    const QStringList lines = body(msgs[0][QStringLiteral("data")].toString()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("New alarm for device Oven 3."));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Date and time of alarm is: ")) && lines[1].endsWith(QLatin1Char('.')));
    EXPECT_EQ(lines[2], QStringLiteral("Alarm message: High temperature"));
}

TEST_F(EmailSendTest, RefusedLogInNamesEachWaitingAlarmOnceAndTheyGoOutInOrderOnceTheAccountIsRight) {
    EmailSink sink(authArgs());
    account(sink.server(), QStringLiteral("wrong,pass"));
    e->setRetryDelays(200, 400);
    e->emailSMSAlarms(QStringLiteral("first body"), QStringLiteral("Oven 1: High, temperature"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return rows().size() == 1; }, 15000));
    EXPECT_FALSE(e->emailSending);
    EXPECT_EQ(rows()[0][0], QStringLiteral("System"));
    EXPECT_EQ(rows()[0][2], QString::number(AlarmSource::SystemMessage));
    const QString row = rows()[0][1];
    EXPECT_TRUE(row.startsWith(QStringLiteral("Email Error: "))) << row.toStdString();
    EXPECT_TRUE(row.endsWith(QStringLiteral(" - alarm Oven 1: High temperature waits to be mailed"))) << row.toStdString();
    EXPECT_GT(row.size(), QStringLiteral("Email Error:  - alarm Oven 1: High temperature waits to be mailed").size());
    EXPECT_FALSE(row.contains(QLatin1Char(',')));
    EXPECT_FALSE(row.contains(QStringLiteral("wrong")));
    EXPECT_TRUE(sink.messages().isEmpty());

    e->emailSMSAlarms(QStringLiteral("second body"), QStringLiteral("Oven 2: Door"));  // named at once: the server is known to refuse
    ASSERT_EQ(rows().size(), 2);
    EXPECT_TRUE(rows()[1][1].endsWith(QStringLiteral(" - alarm Oven 2: Door waits to be mailed"))) << rows()[1][1].toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.events(QStringLiteral("auth")).size() >= 4; }, 15000));  // tried again and again
    EXPECT_EQ(rows().size(), 2);  // each alarm named once
    EXPECT_EQ(e->heldCount(), 2);

    e->setESmtpInfo(emailCls::password, kPassword);  // the account put right in the settings
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.messages().size() == 2 && e->heldCount() == 0 && !e->emailSending; }, 15000));
    EXPECT_EQ(body(sink.messages()[0][QStringLiteral("data")].toString()), QStringLiteral("first body\r\n"));
    EXPECT_EQ(body(sink.messages()[1][QStringLiteral("data")].toString()), QStringLiteral("second body\r\n"));
    QTest::qWait(600);
    EXPECT_EQ(sink.messages().size(), 2);
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(EmailSendTest, ThePasswordReachesNoLogAndNoRow) {
    EmailSink sink(authArgs());
    const QString secret = QStringLiteral("Sekret-4711");
    account(sink.server(), secret);
    services->alarmLog = nullptr;  // without the alarm window the failure goes to the error log
    e->emailSMSAlarms(kBody);
    const QString log = projectPath(QStringLiteral("errorLog.csv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log) && !e->emailSending; }, 15000));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("Email Error: "));
    EXPECT_FALSE(text.contains(secret.toLatin1()));
    EXPECT_FALSE(text.contains(secret.toLatin1().toBase64()));
}

TEST_F(EmailSendTest, ServerThatNeverAnswersEndsInTimeOutRowAndIdle) {
    EmailSink sink({QStringLiteral("--hang")});
    account(sink.server());
    e->Smtp1().setTimeouts(1000, 1500);
    e->emailSMSAlarms(kBody);
    ASSERT_TRUE(QTest::qWaitFor([this] { return rows().size() == 1; }, 15000));
    EXPECT_FALSE(e->emailSending);
    EXPECT_TRUE(rows()[0][1].contains(QStringLiteral("imeout"), Qt::CaseInsensitive) ||
                rows()[0][1].contains(QStringLiteral("timed out"), Qt::CaseInsensitive))
        << rows()[0][1].toStdString();
    EXPECT_EQ(sink.events(QStringLiteral("connect")).size(), 1);
    // The silent server is tried again after the wait; a later alarm waits behind the first.
    e->setRetryDelays(300, 300);
    e->emailSMSAlarms(kBody);
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(e->heldCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.events(QStringLiteral("connect")).size() == 2; }, 15000));
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(EmailSendTest, ServerThatHangsAfterTheMessageEndsInTimeOutRowAndIdle) {
    EmailSink sink({QStringLiteral("--hang-data")});
    account(sink.server(), QString());
    e->setESmtpInfo(emailCls::loginName, QString());  // this server takes mail without a log-in
    e->Smtp1().setTimeouts(1000, 1500);
    e->emailSMSAlarms(kBody);
    ASSERT_TRUE(QTest::qWaitFor([this] { return rows().size() == 1; }, 15000));
    EXPECT_EQ(sink.events(QStringLiteral("data-held")).size(), 1);
    EXPECT_FALSE(e->emailSending);
    EXPECT_TRUE(rows()[0][1].contains(QStringLiteral("imeout"), Qt::CaseInsensitive) ||
                rows()[0][1].contains(QStringLiteral("timed out"), Qt::CaseInsensitive))
        << rows()[0][1].toStdString();
}

TEST_F(EmailSendTest, AMessageTheServerHoldsIsTriedAgainFirstOnANewConnectionAndTheAlarmBehindItWaits) {
    EmailSink sink({QStringLiteral("--hang-data")});
    account(sink.server(), QString());
    e->setESmtpInfo(emailCls::loginName, QString());
    e->Smtp1().setTimeouts(1000, 3000);  // room for the second alarm to arrive while the first waits
    e->setRetryDelays(200, 200);
    e->emailSMSAlarms(QStringLiteral("first"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.events(QStringLiteral("data-held")).size() == 1; }, 15000));
    e->emailSMSAlarms(QStringLiteral("second"));  // the open connection has composed its message already
    EXPECT_TRUE(e->emailSending);
    EXPECT_EQ(e->heldCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.events(QStringLiteral("data-held")).size() == 2; }, 15000));
    ASSERT_EQ(rows().size(), 2);  // both alarms named as waiting, in order
    EXPECT_TRUE(rows()[0][1].endsWith(QStringLiteral("alarm first waits to be mailed"))) << rows()[0][1].toStdString();
    EXPECT_TRUE(rows()[1][1].endsWith(QStringLiteral("alarm second waits to be mailed"))) << rows()[1][1].toStdString();
    const auto held = sink.events(QStringLiteral("data-held"));
    EXPECT_EQ(body(held[0][QStringLiteral("data")].toString()), QStringLiteral("first\r\n"));
    EXPECT_EQ(body(held[1][QStringLiteral("data")].toString()), QStringLiteral("first\r\n"));
    EXPECT_EQ(sink.events(QStringLiteral("connect")).size(), 2);
    EXPECT_EQ(e->heldCount(), 2);
}

TEST_F(EmailSendTest, NoServerListeningGivesAnErrorRow) {
    int port = 0;
    {
        EmailSink gone;
        port = gone.port();
    }
    ASSERT_GT(port, 0);
    account(QStringLiteral("127.0.0.1:%1").arg(port));
    e->emailSMSAlarms(kBody, QStringLiteral("Oven 1: High temperature"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return rows().size() == 1; }, 15000));
    EXPECT_TRUE(rows()[0][1].startsWith(QStringLiteral("Email Error: ")));
    EXPECT_TRUE(rows()[0][1].endsWith(QStringLiteral(" - alarm Oven 1: High temperature waits to be mailed"))) << rows()[0][1].toStdString();
    EXPECT_FALSE(e->emailSending);
    EXPECT_TRUE(e->retryPending());
    EXPECT_EQ(e->heldCount(), 1);
}

TEST_F(EmailSendTest, EveryAlarmOfABurstIsMailedInOrderOnOneConnection) {
    EmailSink sink(authArgs());
    account(sink.server());
    for (int i = 1; i <= 6; ++i) e->emailSMSAlarms(QStringLiteral("alarm %1").arg(i));
    EXPECT_EQ(e->heldCount(), 6);
    ASSERT_TRUE(idle());
    const auto msgs = sink.messages();
    ASSERT_EQ(msgs.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(body(msgs[i][QStringLiteral("data")].toString()), QStringLiteral("alarm %1\r\n").arg(i + 1));
        EXPECT_EQ(msgs[i][QStringLiteral("rcpt")].toArray().size(), 3);
    }
    EXPECT_EQ(sink.events(QStringLiteral("connect")).size(), 1);
    EXPECT_EQ(sink.events(QStringLiteral("auth")).size(), 1);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(EmailSendTest, AnAlarmBeyondTheWaitingLimitIsReportedOnceAsARow) {
    EmailSink sink({QStringLiteral("--hang")});  // nothing drains while the test looks
    account(sink.server());
    e->Smtp1().setTimeouts(20000, 30000);
    for (int i = 0; i < emailCls::WaitingLimit; ++i) e->emailSMSAlarms(QStringLiteral("alarm %1").arg(i));
    EXPECT_EQ(e->heldCount(), emailCls::WaitingLimit);
    EXPECT_TRUE(rows().isEmpty());
    e->emailSMSAlarms(QStringLiteral("one too many"));
    e->emailSMSAlarms(QStringLiteral("two too many"));
    EXPECT_EQ(e->heldCount(), emailCls::WaitingLimit);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0], (QStringList{QStringLiteral("System"), QStringLiteral("Email Error: 100 alarm messages waiting - newer alarms are not mailed"),
                                      QString::number(AlarmSource::SystemMessage)}));
}

TEST_F(EmailSendTest, NobodyWantingAlarmsChangesNothing) {
    for (int slot = 0; slot < 3; ++slot) {
        e->setEUserInfo(emailCls::emailAlarms, slot, QStringLiteral("0"));
        e->setEUserInfo(emailCls::smsAlarms, slot, QStringLiteral("0"));
    }
    EmailSink sink(authArgs());
    account(sink.server());
    e->eAddList = QStringLiteral("kept");
    e->emailSMSAlarms(kBody);
    EXPECT_FALSE(e->emailSending);
    EXPECT_EQ(e->eAddList, QStringLiteral("kept"));
    EXPECT_TRUE(e->eAlmMess.isEmpty());
    QTest::qWait(300);
    EXPECT_TRUE(sink.events(QStringLiteral("connect")).isEmpty());
}

TEST_F(EmailSendTest, BadFlagTextIsTheCallersFailure) {
    e->setEUserInfo(emailCls::smsAlarms, 1, QStringLiteral("yes"));
    EXPECT_THROW(e->emailSMSAlarms(kBody), KestovaError);
    EXPECT_FALSE(e->emailSending);
}

TEST_F(EmailSendTest, ControlCharactersOfSubjectAndBodyAreTakenOutAndTheAlarmIsSent) {
    EmailSink sink(authArgs());
    account(sink.server(), kPassword, QStringLiteral("Alarm\r\nBcc: x@evil.test"));
    e->emailSMSAlarms(QStringLiteral("Oven\r.\rBcc: y@evil.test\r\nline\ttwo") + QChar(0) + QChar(0x7f));
    ASSERT_TRUE(idle());
    const auto msgs = sink.messages();
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(msgs[0][QStringLiteral("rcpt")].toArray().size(), 3);
    const QString data = msgs[0][QStringLiteral("data")].toString();
    EXPECT_EQ(header(data, QStringLiteral("Subject")), QStringLiteral("AlarmBcc: x@evil.test"));
    EXPECT_EQ(header(data, QStringLiteral("Bcc")), QString());
    EXPECT_EQ(body(data), QStringLiteral("Oven.Bcc: y@evil.test\r\nlinetwo\r\n"));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(EmailSendTest, NonAsciiSubjectIsEncoded) {
    EmailSink sink(authArgs());
    const QString subject = QStringLiteral("Alarm Kühlraum");
    account(sink.server(), kPassword, subject);
    e->emailSMSAlarms(kBody);
    ASSERT_TRUE(idle());
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_EQ(header(sink.messages()[0][QStringLiteral("data")].toString(), QStringLiteral("Subject")),
              QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(subject.toUtf8().toBase64()) + QStringLiteral("?="));
}

// A throw-away certificate authority for 127.0.0.1.
struct TestCertificate {
    QTemporaryDir dir;
    QString cert() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return dir.filePath(QStringLiteral("key.pem")); }
    bool make() {
        QProcess p;
        p.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                            QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                                            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                                            QStringLiteral("-keyout"), key(), QStringLiteral("-out"), cert()});
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }
};

TEST_F(EmailSendTest, StartTlsWhenOfferedWithTheCertificateChecked) {
    TestCertificate c;
    ASSERT_TRUE(c.make());
    EmailSink sink(authArgs() + QStringList{QStringLiteral("--tls"), c.cert(), c.key()});
    account(sink.server());
    e->Smtp1().setCaFile(c.cert());
    e->emailSMSAlarms(kBody);
    ASSERT_TRUE(idle());
    ASSERT_EQ(sink.messages().size(), 1) << (rows().isEmpty() ? std::string() : rows()[0][1].toStdString());
    EXPECT_TRUE(sink.messages()[0][QStringLiteral("tls")].toBool());
}

TEST_F(EmailSendTest, UntrustedCertificateStopsBeforeTheLogIn) {
    TestCertificate c;
    ASSERT_TRUE(c.make());
    EmailSink sink(authArgs() + QStringList{QStringLiteral("--tls"), c.cert(), c.key()});
    account(sink.server());
    e->emailSMSAlarms(kBody);
    ASSERT_TRUE(QTest::qWaitFor([this] { return rows().size() == 1; }, 15000));
    EXPECT_TRUE(sink.events(QStringLiteral("auth")).isEmpty());
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST_F(EmailSendTest, ErrorWithoutTheAlarmWindowGoesToTheErrorLog) {
    services->alarmLog = nullptr;
    emailCls fresh;
    fresh.Smtp1().setTimeouts(2000, 3000);
    for (int i = 0; i < 5; ++i) fresh.setEUserInfo(i, 0, e->eUserInfo(i, 0));
    fresh.setESmtpInfo(emailCls::smtpServer, QStringLiteral("bad server name"));
    fresh.emailSMSAlarms(kBody);
    const QString log = projectPath(QStringLiteral("errorLog.csv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log); }, 10000));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Email Error: Bad SMTP server name"));
}

TEST_F(EmailSendTest, StateEventsWithAStatusOrAnUnknownStateChangeNothing) {
    e->emailSending = true;
    e->onSmtp1State(SmtpMail::Closed, 3);
    e->onSmtp1State(7, 0);
    EXPECT_TRUE(e->emailSending);
    e->onSmtp1State(SmtpMail::Closed, 0);
    EXPECT_FALSE(e->emailSending);
}

TEST(EmailErrorRow, EveryCommaOfTheWholeMessageIsRemoved) {
    EXPECT_EQ(emailCls::errorRowText(QStringLiteral("Login denied, try again, later")), QStringLiteral("Email Error: Login denied try again later"));
    EXPECT_EQ(emailCls::errorRowText(QString()), QStringLiteral("Email Error: "));
}

TEST(SmtpMailCompose, AddressListBecomesOneRecipientEach) {
    EXPECT_EQ(SmtpMail::splitAddresses(QStringLiteral("a@x, b@y,,c@z ")), (QStringList{QStringLiteral("a@x"), QStringLiteral("b@y"), QStringLiteral("c@z")}));
    EXPECT_FALSE(SmtpMail::safeLine(QStringLiteral("a@x\n")));
    EXPECT_FALSE(SmtpMail::safeLine(QStringLiteral("a@x") + QChar(0)));
    EXPECT_TRUE(SmtpMail::safeLine(QStringLiteral("Alarm at Plant 2")));
}
}  // namespace
