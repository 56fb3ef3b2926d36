#pragma once
// Alarm notification by e-mail and SMS (through a mail-to-SMS gateway): up to 30 recipients,
// the SMTP account, their two enciphered files, and the sender.
//
// The sender is a two-state machine on the GUI thread (Idle, Sending = emailSending). Every
// alarm becomes one message, with the recipients of the moment it rose, and is held until the
// server has taken it; held messages go out in the order their alarms rose. An alarm opens one
// connection; the mail layer answers with queued events: Ready -> the oldest held message is put
// together and sent; Sent -> it is done with, and the next one goes out on the same connection,
// or the connection is closed; Closed -> Idle (or a new connection for an alarm that came in
// meanwhile).
//
// A failure closes the connection. When the server could not take the message (no server,
// refused log-in, a time-out, a "try later" reply) the message stays first in line and the next
// try comes after a wait that doubles from 10 s up to 5 minutes; each alarm held that way is
// named once in an "Email Error: " system row of the alarm window. A message the server refuses
// for good (a 5xx reply to its recipients or to its text) is not tried again, and its row says
// so; a recipient refused for good among others is named and the others get the message.
// At most WaitingLimit messages are held; an alarm beyond that is not mailed, and the first such
// loss is reported as a row as well.
#include <QObject>
#include <QString>
#include <QTimer>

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
    static constexpr int FirstRetryMs = 10 * 1000;
    static constexpr int LastRetryMs = 5 * 60 * 1000;

    bool emailSending = false;
    QString eAddList;  // addresses of the message being sent, joined by ","
    QString eAlmMess;  // body of the message being sent
    // Messages not yet taken by the server, the one being sent included.
    int heldCount() const { return static_cast<int>(m_held.size()); }
    // A failed try waits for the next one, this long.
    bool retryPending() const { return m_retry.isActive(); }
    int retryWaitMs() const { return m_retry.isActive() ? m_retry.interval() : 0; }
    // The wait after the first failure and the longest wait; tests shorten them.
    void setRetryDelays(int firstMs, int lastMs);

    // Field 0-4 of slot 0-29; an index outside raises KestovaError 9.
    QString eUserInfo(int field, int slot) const;
    void setEUserInfo(int field, int slot, const QString& value);
    // The highest slot index, as text.
    QString eUserCount() const { return QStringLiteral("29"); }
    int lastSlot() const { return SlotCount - 1; }
    // Account field 0-4; an index outside raises KestovaError 9.
    QString eSmtpInfo(int index) const;
    void setESmtpInfo(int index, const QString& value);

    // Starts (or queues) an alarm message; returns at once. `alarm` names the alarm in error rows
    // ("<device>: <alarm text>"); without it the body does. Failures (a bad flag text) raise
    // KestovaError.
    void emailSMSAlarms(const QString& almString, const QString& alarm = QString());
    // The comma-joined addresses that want alarms, in slot order; "" when nobody does.
    QString alarmAddresses() const;

    // Appends the recipient of a slot as a row of the settings window's grid.
    void addEUserToList(QTableWidget& emailListGrid, int usrPos) const;

    // Whole-file writes; a failure is shown and False returned.
    bool writeEUsers();
    bool writeSmtpInfo();
    // Both empty what they fill before reading, so a project's list never mixes with the last one's.
    // readEUsers raises KestovaError on a missing or damaged file, a 31st line or a record whose
    // fields do not hold what the settings window writes (a name, a switch in each flag, the
    // address of each flag that is on; the slots read so far stay); readSmtpInfo shows its own
    // message.
    void readEUsers();
    void readSmtpInfo();

    // readEUsers for the start-up and a project load. A recipients file that is there but
    // cannot be used (damaged, unreadable, not a plain file, far too large, a record that does
    // not read) costs only the notifications: the message names the file and the record, and the
    // list is left empty, so no alarm is mailed until recipients are entered again. A missing
    // file is only returned: it means the project's files are not all there, and the caller says so.
    enum class RecipientsRead { Read, Damaged, Missing };
    RecipientsRead readRecipientsForStart();
    // The message of a missing file at a project load.
    static QString recipientsFailedText();
    // The message of a damaged file; `record` (from 1) and what is wrong with it when one is at fault.
    static QString recipientsDamagedText(int record = 0, const QString& fault = QString());

    // The mail layer (made on first use); tests shorten its time-outs.
    SmtpMail& Smtp1();

    // Mail-layer events: the connection's progress and its failures. `code` is the mail
    // layer's; SmtpMail::Refused marks a message refused for good.
    void onSmtp1State(int newState, int status);
    void onSmtp1Error(const QString& errorText, int code = 0);
    // Recipients the server refused in the last send: for good, or for now (4xx).
    void onRecipientsRefused(const QStringList& forGood, const QStringList& forNow, const QString& reply);

    // "Email Error: <text>" with every comma removed (the alarm log is comma-separated).
    static QString errorRowText(const QString& errorText);

private:
    struct Held {
        QString addresses;
        QString text;
        QString alarm;          // how rows name it
        bool reported = false;  // its waiting row has been written
    };
    // The oldest held message becomes the one being sent; false when none is held.
    bool takeFirst();
    void openNext();
    void sendCurrent();
    // The first held message is done with: delivered or refused for good.
    void dropFirst();
    // The server could not take the first held message now: rows for every held alarm not yet
    // named, and the next try after the wait.
    void tryLater(const QString& errorText);
    void reportWaiting(Held& h);
    void reportRow(const QString& row, const char* key);
    bool readRecord(int record, const QString& line, std::array<QString, FieldCount>& fields);

    std::array<std::array<QString, FieldCount>, SlotCount> m_users;
    std::deque<Held> m_held;
    bool m_lossReported = false;
    QTimer m_retry;
    int m_firstRetryMs = FirstRetryMs;
    int m_lastRetryMs = LastRetryMs;
    int m_nextRetryMs = FirstRetryMs;
    QString m_lastError;  // of the failure the held messages wait out
    QStringList m_refusedForGood, m_refusedForNow;
    QString m_refusedReply;
    int m_badRecord = 0;  // the record (from 1) that made the last read fail, 0 for none
    QString m_badFault;
    std::array<QString, FieldCount> m_smtp;
    SmtpMail* m_smtp1 = nullptr;
};
