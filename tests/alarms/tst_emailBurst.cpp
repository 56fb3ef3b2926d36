// Alarms found by the real scan, mailed through the real sender to a mail server on loopback:
// a burst reaches every recipient alarm by alarm, and names from a tags file cannot reshape a
// message.
#include "alarms/AlarmFixture.h"
#include "alarms/EmailSink.h"

#include "alarms/emailCls.h"
#include "platform/peripherals/SmtpMail.h"

#include <QRegularExpression>

using namespace alarmfix;

namespace {
const QStringList kRecipients{QStringLiteral("ann@plant.test"), QStringLiteral("5550001@sms.test"), QStringLiteral("bob@plant.test")};

class AlarmMailTest : public AlarmTest {
protected:
    void SetUp() override {
        AlarmTest::SetUp();
        window->rows().notify = nullptr;  // new alarms go to the e-mail service
        e = services->email.get();
        e->Smtp1().setTimeouts(4000, 8000);
        const QString ann[5] = {QStringLiteral("Ann"), kRecipients[0], kRecipients[1], QStringLiteral("1"), QStringLiteral("1")};
        const QString bob[5] = {QStringLiteral("Bob"), kRecipients[2], QString(), QStringLiteral("1"), QStringLiteral("0")};
        for (int i = 0; i < 5; ++i) {
            e->setEUserInfo(i, 0, ann[i]);
            e->setEUserInfo(i, 1, bob[i]);
        }
    }
    void account(const EmailSink& sink) {
        const QString f[5] = {QString(), QStringLiteral("kestova@plant.test"), QString(), sink.server(), QStringLiteral("Alarm at Plant 2")};
        for (int i = 0; i < 5; ++i) e->setESmtpInfo(i, f[i]);
    }
    static QStringList rcpt(const QJsonObject& m) {
        QStringList out;
        for (const auto v : m[QStringLiteral("rcpt")].toArray()) out << v.toString();
        return out;
    }
    static QString data(const QJsonObject& m) { return m[QStringLiteral("data")].toString(); }
    static QStringList headerLines(const QString& d) { return d.left(d.indexOf(QStringLiteral("\r\n\r\n"))).split(QStringLiteral("\r\n")); }
    static QStringList bodyLines(const QString& d) {
        QStringList l = d.mid(d.indexOf(QStringLiteral("\r\n\r\n")) + 4).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }

    emailCls* e = nullptr;
};

TEST_F(AlarmMailTest, SixAlarmsRisingTogetherEachReachEveryRecipient) {
    EmailSink sink;
    ASSERT_GT(sink.port(), 0);
    account(sink);
    for (int d = 0; d < 6; ++d) {
        device(d, 2, QStringLiteral("Oven %1").arg(d + 1));
        tagName(d, 0, QStringLiteral("Zone"));
    }
    activeDevices({0, 1, 2, 3, 4, 5});
    for (int d = 0; d < 6; ++d) word(d, 4, 1);
    tick();  // all six rise in one scan
    ASSERT_EQ(window->rows().count(), 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.messages().size() >= 6 && !e->emailSending; }, 30000))
        << sink.messages().size() << " messages";
    const auto msgs = sink.messages();
    ASSERT_EQ(msgs.size(), 6);
    for (int d = 0; d < 6; ++d) {
        EXPECT_EQ(rcpt(msgs[d]), kRecipients) << d;
        const QStringList body = bodyLines(data(msgs[d]));
        ASSERT_EQ(body.size(), 3) << d;
        EXPECT_EQ(body[0], QStringLiteral("New alarm for device Oven %1.").arg(d + 1));  // in the order they rose
        EXPECT_EQ(body[2], QStringLiteral("Alarm message: Zone - 530 Series Alarm 1 Active"));
    }
    EXPECT_EQ(window->rows().count(), 6);  // no failure row
}

TEST_F(AlarmMailTest, ALineBreakInADeviceNameFromTheTagsFileCannotAddAHeaderOrAMessage) {
    copyDemoDefaults();
    const QString tags = projectPath(QStringLiteral("Defaults/tags.tgn"));
    QFile f(tags);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // Device 1 of the demo ("Oven 1", a 530) starts at tag row 60: its tag name, then its device name.
    const int first = 60 * 11;
    ASSERT_EQ(lines[first + 3], QByteArray("Oven 1\r"));
    // A LF would split the record: a bare CR is what can hide inside a name.
    lines[first + 2] = "Loop1\r.\rRCPT TO:<tag@attacker.test>\r";
    lines[first + 3] = "Oven\r.\rBcc: evil@attacker.test\r";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
    f.close();
    services->ctrlData->initFiles();
    ASSERT_EQ(services->ctrlData->deviceNames[1], QStringLiteral("Oven\r.\rBcc: evil@attacker.test"));
    ASSERT_TRUE(boxes.isEmpty());

    EmailSink sink;
    account(sink);
    activeDevices({1});
    word(1, 4, 1);
    tick();
    ASSERT_EQ(window->rows().count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sink.messages().isEmpty() && !e->emailSending; }, 15000));
    QTest::qWait(300);  // nothing further arrives
    const auto msgs = sink.messages();
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(rcpt(msgs[0]), kRecipients);
    const QString d = data(msgs[0]);
    for (const QString& h : headerLines(d)) EXPECT_FALSE(h.startsWith(QStringLiteral("Bcc"), Qt::CaseInsensitive)) << h.toStdString();
    // No CR or LF but the line ends, and no other control character.
    static const QRegularExpression stray(QStringLiteral("\r(?!\n)|(?<!\r)\n|[\\x00-\\x09\\x0b\\x0c\\x0e-\\x1f\\x7f]"));
    EXPECT_FALSE(stray.match(d).hasMatch()) << d.toStdString();
    const QStringList body = bodyLines(d);
    ASSERT_EQ(body.size(), 3) << d.toStdString();
    EXPECT_EQ(body[0], QStringLiteral("New alarm for device Oven.Bcc: evil@attacker.test."));
    EXPECT_EQ(body[2], QStringLiteral("Alarm message: Loop1.RCPT TO:<tag@attacker.test> - 530 Series Alarm 1 Active"));
}
}  // namespace
