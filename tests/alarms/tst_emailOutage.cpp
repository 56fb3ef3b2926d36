// Alarm mail while the mail server is away and when it refuses: the real server on loopback
// stopped while alarms rise and started again, a server that goes and returns twice, waits that
// grow between tries, recipients and texts refused for good or for now, and the bound of 100
// held messages.
#include "alarms/EmailSendFixture.h"

#include "comms/ctrlDataCls.h"
#include "platform/peripherals/SmtpMail.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace emailsend;

namespace {
class EmailOutageTest : public EmailSendTest {
protected:
    void SetUp() override {
        EmailSendTest::SetUp();
        e->setRetryDelays(200, 800);
    }
    // Alarm n of device n ("Oven <n>") rises in the alarm window, which hands it to the mail.
    void rise(int n) {
        services->ctrlData->deviceNames[n] = QStringLiteral("Oven %1").arg(n);
        ASSERT_TRUE(alarmLog->wPlcAlmToGrid(QStringLiteral("High temperature %1").arg(n), n, 141, 0));
    }
    QStringList errorRows() const {
        QStringList out;
        for (const QStringList& r : rows())
            if (r[1].startsWith(QStringLiteral("Email Error: "))) out << r[1];
        return out;
    }
    // The device named in the first body line of each message the server took, in order.
    static QStringList mailedDevices(const EmailSink& sink) {
        QStringList out;
        for (const QJsonObject& m : sink.messages()) {
            const QString first = body(m[QStringLiteral("data")].toString()).section(QStringLiteral("\r\n"), 0, 0);
            out << first.mid(QStringLiteral("New alarm for device ").size()).chopped(1);
        }
        return out;
    }
    static QStringList ovens(int from, int to) {
        QStringList out;
        for (int n = from; n <= to; ++n) out << QStringLiteral("Oven %1").arg(n);
        return out;
    }
    bool drained(const EmailSink& sink, int count, int ms = 20000) {
        return QTest::qWaitFor([&] { return sink.messages().size() >= count && e->heldCount() == 0 && !e->emailSending; }, ms);
    }
    static QStringList rcpt(const QJsonObject& m) {
        QStringList out;
        for (const auto v : m[QStringLiteral("rcpt")].toArray()) out << v.toString();
        return out;
    }
};

TEST_F(EmailOutageTest, AlarmsThatRiseWhileTheServerIsStoppedArriveOnceAndInOrderWhenItStartsAgain) {
    for (const int count : {1, 6, 30}) {
        SCOPED_TRACE(count);
        alarmLog->rows().clearAllAlarms(nullptr);
        EmailSink sink(authArgs());
        ASSERT_GT(sink.port(), 0);
        account(sink.server());
        sink.stop();
        const int rowsBefore = rows().size();
        for (int n = 1; n <= count; ++n) rise(n);
        // Each waiting alarm is named once, device and message, in the order they rose.
        ASSERT_TRUE(QTest::qWaitFor([&] { return errorRows().size() == count; }, 15000)) << errorRows().size();
        for (int n = 1; n <= count; ++n)
            EXPECT_TRUE(errorRows()[n - 1].endsWith(QStringLiteral(" - alarm Oven %1: High temperature %1 waits to be mailed").arg(n)))
                << errorRows()[n - 1].toStdString();
        QTest::qWait(1500);  // several tries meet the closed port
        EXPECT_EQ(errorRows().size(), count);
        EXPECT_EQ(e->heldCount(), count);
        EXPECT_TRUE(sink.messages().isEmpty());

        ASSERT_TRUE(sink.start());
        ASSERT_TRUE(drained(sink, count)) << sink.messages().size();
        QTest::qWait(1000);  // nothing is sent twice
        EXPECT_EQ(mailedDevices(sink), ovens(1, count));
        for (const QJsonObject& m : sink.messages()) EXPECT_EQ(rcpt(m).size(), 3);
        EXPECT_EQ(rows().size(), rowsBefore + 2 * count);  // no row after the server came back
        EXPECT_FALSE(e->retryPending());
    }
}

TEST_F(EmailOutageTest, AServerThatGoesAndReturnsTwiceLosesAndRepeatsNoAlarm) {
    EmailSink sink(authArgs());
    account(sink.server());
    rise(1);  // up: mailed at once
    ASSERT_TRUE(drained(sink, 1));
    sink.stop();
    rise(2);
    rise(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return errorRows().size() == 2; }, 15000));
    ASSERT_TRUE(sink.start());
    ASSERT_TRUE(drained(sink, 3));
    rise(4);  // up again
    ASSERT_TRUE(drained(sink, 4));
    sink.stop();
    rise(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return errorRows().size() == 3; }, 15000));
    // The wait starts again from the first after the server came back.
    EXPECT_EQ(e->retryWaitMs(), 200);
    QTest::qWait(700);
    rise(6);  // named at once: the server is known to be away
    EXPECT_EQ(errorRows().size(), 4);
    ASSERT_TRUE(sink.start());
    ASSERT_TRUE(drained(sink, 6));
    QTest::qWait(1000);
    EXPECT_EQ(mailedDevices(sink), ovens(1, 6));
    EXPECT_EQ(errorRows().size(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(errorRows()[k].endsWith(QStringLiteral(" - alarm Oven %1: High temperature %1 waits to be mailed").arg(QList<int>{2, 3, 5, 6}[k])))
            << errorRows()[k].toStdString();
}

TEST_F(EmailOutageTest, TheWaitBetweenTriesDoublesUpToItsLongest) {
    // A server that takes each connection and drops it at once: every try is seen.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QList<qint64> tries;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            tries << clock.elapsed();
            s->abort();
            s->deleteLater();
        }
    });
    account(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    e->setRetryDelays(100, 1600);
    e->emailSMSAlarms(kBody);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tries.size() >= 7; }, 30000)) << tries.size();
    const int expected[] = {100, 200, 400, 800, 1600, 1600};
    for (int k = 0; k < 6; ++k) {
        const qint64 gap = tries[k + 1] - tries[k];
        EXPECT_GE(gap, expected[k] * 9 / 10) << k;
    }
    // Past the longest wait it stops growing (a doubled wait would be 3200 ms).
    EXPECT_LT(tries[6] - tries[5], 2600);
    EXPECT_EQ(errorRows().size(), 1);  // the one alarm, named once
}

TEST_F(EmailOutageTest, RefusalsForGoodAreNotTriedAgainAndRefusalsForNowAre) {
    const QString ann = QStringLiteral("ann@plant.test"), sms = QStringLiteral("5550001@sms.test"), bob = QStringLiteral("bob@plant.test");
    const struct {
        const char* what;
        QStringList args;
        QStringList firstRcpt;    // of the message the first try delivered; empty: none
        QStringList laterRcpt;    // of a message a later try delivered; empty: none
        QString rowEnd;
        const char* refusedEvent;
    } cases[] = {
        {"one recipient refused for good", {QStringLiteral("--refuse"), bob}, {ann, sms}, {},
         QStringLiteral(" - alarm Oven 1: High temperature 1 is not mailed to bob@plant.test: refused by the mail server"), "rcpt-refused"},
        {"every recipient refused for good", {QStringLiteral("--refuse"), ann, QStringLiteral("--refuse"), sms, QStringLiteral("--refuse"), bob},
         {}, {}, QStringLiteral(" - alarm Oven 1: High temperature 1 is refused by the mail server and not mailed again"), "rcpt-refused"},
        {"the text refused for good", {QStringLiteral("--refuse-data")}, {}, {},
         QStringLiteral(" - alarm Oven 1: High temperature 1 is refused by the mail server and not mailed again"), "data-refused"},
        {"one recipient put off", {QStringLiteral("--defer"), ann}, {sms, bob}, {ann},
         QStringLiteral(" - alarm Oven 1: High temperature 1 waits to be mailed"), "rcpt-refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alarmLog->rows().clearAllAlarms(nullptr);
        EmailSink sink(authArgs() + c.args);
        account(sink.server());
        rise(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->heldCount() == 0 && !e->emailSending; }, 15000));
        QTest::qWait(1500);  // longer than the waits: nothing refused for good is tried again
        const QStringList errors = errorRows();
        ASSERT_EQ(errors.size(), 1) << (errors.isEmpty() ? std::string() : errors.join(QLatin1Char('\n')).toStdString());
        EXPECT_TRUE(errors[0].endsWith(c.rowEnd)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QRegularExpression(QStringLiteral("^Email Error: [45][0-9][0-9] ")))) << errors[0].toStdString();
        const auto msgs = sink.messages();
        ASSERT_EQ(msgs.size(), int(!c.firstRcpt.isEmpty()) + int(!c.laterRcpt.isEmpty()));
        if (!c.firstRcpt.isEmpty()) {
            EXPECT_EQ(rcpt(msgs[0]), c.firstRcpt);
        }
        if (!c.laterRcpt.isEmpty()) {
            EXPECT_EQ(rcpt(msgs[1]), c.laterRcpt);
        }
        const int refusals = sink.events(QLatin1String(c.refusedEvent)).size();
        EXPECT_GE(refusals, 1);
        // A refused alarm holds up no later one.
        rise(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->heldCount() == 0 && !e->emailSending; }, 15000));
        EXPECT_GT(sink.events(QStringLiteral("connect")).size(), 1);
    }
}

TEST_F(EmailOutageTest, AtMostAHundredMessagesAreHeldThroughAnOutageAndTheyAllArriveInOrder) {
    EmailSink sink(authArgs());
    account(sink.server());
    sink.stop();
    for (int n = 1; n <= emailCls::WaitingLimit + 2; ++n) e->emailSMSAlarms(QStringLiteral("alarm %1").arg(n), QStringLiteral("Oven: %1").arg(n));
    EXPECT_EQ(e->heldCount(), emailCls::WaitingLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return errorRows().size() == emailCls::WaitingLimit + 1; }, 15000));
    EXPECT_EQ(errorRows().count(QStringLiteral("Email Error: 100 alarm messages waiting - newer alarms are not mailed")), 1);
    ASSERT_TRUE(sink.start());
    ASSERT_TRUE(drained(sink, emailCls::WaitingLimit, 60000));
    const auto msgs = sink.messages();
    ASSERT_EQ(msgs.size(), emailCls::WaitingLimit);
    for (int n = 1; n <= emailCls::WaitingLimit; ++n)
        EXPECT_EQ(body(msgs[n - 1][QStringLiteral("data")].toString()), QStringLiteral("alarm %1\r\n").arg(n));
    // Caught up: the next alarm is mailed again, and a later flood would be reported again.
    e->emailSMSAlarms(QStringLiteral("after"));
    ASSERT_TRUE(drained(sink, emailCls::WaitingLimit + 1));
    EXPECT_EQ(body(sink.messages().last()[QStringLiteral("data")].toString()), QStringLiteral("after\r\n"));
    EXPECT_EQ(errorRows().size(), emailCls::WaitingLimit + 1);
}
}  // namespace
