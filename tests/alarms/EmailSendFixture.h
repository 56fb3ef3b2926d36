/*
 * Prepares a station that can send alarm mails to a local mail server and gives tests the means to
 * read what arrived. A test calls account() with the server's address, starts a mail, waits with
 * idle() and then takes the received text apart with header() and body(). The account and
 * authArgs() share the same user name and password, so the two sides agree unless a test passes
 * another password.
 */
#pragma once
// A station with its alarm window, three recipients (Ann by e-mail and SMS, Bob by e-mail, Cy by
// neither) and an account for the loopback mail server of tests/peers/smtp_sink.py.
#include "alarms/EmailSink.h"
#include "support/TestSupport.h"

#include "alarms/AlarmLog.h"
#include "alarms/emailCls.h"
#include "platform/peripherals/SmtpMail.h"

namespace emailsend {
const QString kPassword = QStringLiteral("Pw-9!x7");
const QString kBody = QStringLiteral(
    "New alarm for device Oven 1.\r\nDate and time of alarm is: 12/17/2026 - 13:45:00.\r\nAlarm message: High temperature");

class EmailSendTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        e = services->email.get();
        // The test owns the window and the services only borrow it, so TearDown clears their
        // pointer before the window is destroyed.
        alarmLog = std::make_unique<AlarmLog>();
        services->alarmLog = alarmLog.get();
        e->Smtp1().setTimeouts(4000, 8000);
        recipient(0, QStringLiteral("Ann"), QStringLiteral("ann@plant.test"), QStringLiteral("5550001@sms.test"), true, true);
        recipient(1, QStringLiteral("Bob"), QStringLiteral("bob@plant.test"), QString(), true, false);
        recipient(2, QStringLiteral("Cy"), QStringLiteral("cy@plant.test"), QStringLiteral("5550003@sms.test"), false, false);
    }
    void recipient(int slot, const QString& name, const QString& mail, const QString& sms, bool m, bool s) {
        // The position in the array is the field index of setEUserInfo(): name, mail address, SMS
        // address, then the mail and SMS switches as "1" or "0".
        const QString f[5] = {name, mail, sms, m ? QStringLiteral("1") : QStringLiteral("0"), s ? QStringLiteral("1") : QStringLiteral("0")};
        for (int i = 0; i < 5; ++i) e->setEUserInfo(i, slot, f[i]);
    }
    void account(const QString& server, const QString& password = kPassword, const QString& subject = QStringLiteral("Alarm at Plant 2")) {
        // The order is user name, sender address, password, server and subject, matching the
        // indexes of setESmtpInfo().
        const QString f[5] = {QStringLiteral("station"), QStringLiteral("kestova@plant.test"), password, server, subject};
        for (int i = 0; i < 5; ++i) e->setESmtpInfo(i, f[i]);
    }
    bool idle(int ms = 15000) {
        // Handles events while it waits, so sending can go on. It returns true at once when
        // nothing is being sent, so call it after the mail was started; false means the time ran
        // out.
        return QTest::qWaitFor([this] { return !e->emailSending; }, ms);
    }
    static QStringList authArgs() { return {QStringLiteral("--user"), QStringLiteral("station"), QStringLiteral("--password"), kPassword}; }
    static QString header(const QString& data, const QString& name) {
        // Looks only at the part before the first blank line, so text in the body is not taken for
        // a header. The match is case-sensitive, and the 2 skips the colon and the blank.
        for (const QString& line : data.left(data.indexOf(QStringLiteral("\r\n\r\n"))).split(QStringLiteral("\r\n")))
            if (line.startsWith(name + QStringLiteral(": "))) return line.mid(name.size() + 2);
        return QString();
    }
    // The 4 skips the two line breaks that end the headers; the text must contain them.
    static QString body(const QString& data) { return data.mid(data.indexOf(QStringLiteral("\r\n\r\n")) + 4); }

    void TearDown() override {
        services->alarmLog = nullptr;
        alarmLog.reset();
        StationTest::TearDown();
    }
    // The alarm window's rows: device, text, source.
    QList<QStringList> rows() const {
        QList<QStringList> out;
        for (const AlarmGridRow& r : alarmLog->rows().rows()) out << QStringList{r.device, r.text, QString::number(r.source)};
        return out;
    }

    emailCls* e = nullptr;
    std::unique_ptr<AlarmLog> alarmLog;
};
}  // namespace emailsend
