#pragma once
// Alarm notification by e-mail and SMS (through a mail-to-SMS gateway): up to 30 recipients,
// the SMTP account, their two enciphered files, and the sender.
//
// The sender is a two-state machine on the GUI thread (Idle, Sending = emailSending). An alarm
// opens one connection; the mail layer answers with queued events: Ready -> the message is put
// together from the addresses and text held at that moment and sent; Sent -> close; Closed ->
// Idle. A failure closes the connection, goes back to Idle and is reported once, as an
// "Email Error: " system row of the alarm window. There is no queue: a newer alarm replaces the
// text still waiting to be sent.
#include <QObject>
#include <QString>

#include <array>

class QTableWidget;
class SmtpMail;

class emailCls : public QObject {
    Q_OBJECT
public:
    static constexpr int FieldCount = 5;
    static constexpr int SlotCount = 30;
    enum Field { fullName = 0, emailAddress, smsAddress, emailAlarms, smsAlarms };
    enum SmtpField { loginName = 0, returnAddress, password, smtpServer, subject };

    emailCls();
    ~emailCls() override;

    bool emailSending = false;
    QString eAddList;  // addresses of the message being sent, joined by ","
    QString eAlmMess;  // body of the message being sent

    // Field 0-4 of slot 0-29; an index outside raises KestovaError 9.
    QString eUserInfo(int field, int slot) const;
    void setEUserInfo(int field, int slot, const QString& value);
    // The highest slot index, as text.
    QString eUserCount() const { return QStringLiteral("29"); }
    int lastSlot() const { return SlotCount - 1; }
    // Account field 0-4; an index outside raises KestovaError 9.
    QString eSmtpInfo(int index) const;
    void setESmtpInfo(int index, const QString& value);

    // Starts an alarm message; returns at once. Failures (a bad flag text) raise KestovaError.
    void emailSMSAlarms(const QString& almString);
    // The comma-joined addresses that want alarms, in slot order; "" when nobody does.
    QString alarmAddresses() const;

    // Appends the recipient of a slot as a row of the settings window's grid.
    void addEUserToList(QTableWidget& emailListGrid, int usrPos) const;

    // Whole-file writes; a failure is shown and False returned.
    bool writeEUsers();
    bool writeSmtpInfo();
    // Both empty what they fill before reading, so a project's list never mixes with the last one's.
    // readEUsers raises KestovaError on a missing or damaged file or a 31st line (the slots read
    // so far stay); readSmtpInfo shows its own message.
    void readEUsers();
    void readSmtpInfo();

    // The mail layer (made on first use); tests shorten its time-outs.
    SmtpMail& Smtp1();

    // Mail-layer events: the connection's progress and its failures.
    void onSmtp1State(int newState, int status);
    void onSmtp1Error(const QString& errorText);

    // "Email Error: <text>" with every comma removed (the alarm log is comma-separated).
    static QString errorRowText(const QString& errorText);

private:
    std::array<std::array<QString, FieldCount>, SlotCount> m_users;
    std::array<QString, FieldCount> m_smtp;
    SmtpMail* m_smtp1 = nullptr;
};
