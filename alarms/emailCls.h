#pragma once
// Alarm notification by e-mail and SMS (through a mail-to-SMS gateway): up to 30 recipients,
// the SMTP account, their two enciphered files, and the sender.
//
// The sender is a two-state machine on the GUI thread (Idle, Sending = emailSending). Every
// alarm becomes one message, with the recipients of the moment it rose; alarms that rise while
// a connection runs wait their turn in order. An alarm opens one connection; the mail layer
// answers with queued events: Ready -> the message is put together and sent; Sent -> the next
// waiting message goes out on the same connection, or the connection is closed; Closed -> Idle
// (or a new connection for an alarm that came in meanwhile). A failure closes the connection,
// is reported once as an "Email Error: " system row of the alarm window, and the next waiting
// message gets a connection of its own. At most WaitingLimit messages wait; an alarm beyond
// that is not mailed, and the first such loss is reported as a row as well.
#include <QObject>
#include <QString>

#include <array>
#include <deque>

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

    static constexpr int WaitingLimit = 100;

    bool emailSending = false;
    QString eAddList;  // addresses of the message being sent, joined by ","
    QString eAlmMess;  // body of the message being sent
    // Messages waiting behind the one being sent.
    int waitingCount() const { return static_cast<int>(m_waiting.size()); }

    // Field 0-4 of slot 0-29; an index outside raises KestovaError 9.
    QString eUserInfo(int field, int slot) const;
    void setEUserInfo(int field, int slot, const QString& value);
    // The highest slot index, as text.
    QString eUserCount() const { return QStringLiteral("29"); }
    int lastSlot() const { return SlotCount - 1; }
    // Account field 0-4; an index outside raises KestovaError 9.
    QString eSmtpInfo(int index) const;
    void setESmtpInfo(int index, const QString& value);

    // Starts (or queues) an alarm message; returns at once. Failures (a bad flag text) raise KestovaError.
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

    // readEUsers for the start-up and a project load. A recipients file that is there but
    // cannot be used (damaged, unreadable, not a plain file, far too large) costs only the
    // notifications: the message names the file and the list is left empty, so no alarm is
    // mailed until recipients are entered again. A missing file gets the same message and is
    // returned, since it means the project's files are not all there.
    enum class RecipientsRead { Read, Damaged, Missing };
    RecipientsRead readRecipientsForStart();
    static QString recipientsFailedText();

    // The mail layer (made on first use); tests shorten its time-outs.
    SmtpMail& Smtp1();

    // Mail-layer events: the connection's progress and its failures.
    void onSmtp1State(int newState, int status);
    void onSmtp1Error(const QString& errorText);

    // "Email Error: <text>" with every comma removed (the alarm log is comma-separated).
    static QString errorRowText(const QString& errorText);

private:
    struct Pending {
        QString addresses;
        QString text;
    };
    // The oldest waiting message becomes the one being sent; false when none waits.
    bool takeNext();
    void openNext();
    void sendCurrent();
    void reportRow(const QString& row, const char* key);

    std::array<std::array<QString, FieldCount>, SlotCount> m_users;
    std::deque<Pending> m_waiting;
    bool m_lossReported = false;
    std::array<QString, FieldCount> m_smtp;
    SmtpMail* m_smtp1 = nullptr;
};
