#pragma once
// Mail out through an SMTP server, one connection and one message at a time, without ever
// blocking the caller. The exchange runs on a worker thread (libcurl), which takes the owner's
// requests in order from a locked inbox; its progress comes back to the thread that owns this
// object as queued signals:
//   open()  -> connects, STARTTLS when the server offers it, logs in -> stateChanged(Ready, 0)
//   send()  -> sends `message` on that connection                    -> stateChanged(Sent, 0)
//   close() -> QUIT and disconnect                                    -> stateChanged(Closed, 0)
// Any failure gives one errorOccurred(text) instead, and the connection is left for close().
// A send that some recipients' replies refused first reports them (recipientsRefused: for good
// on a 5xx reply, for now on a 4xx one); the others get the message. A message refused for good
// (5xx to every recipient, or to its text) fails with the code Refused: sending it again cannot help.
// Certificate and host-name checks stay on; credentials go only to the login, never into a URL,
// a log or an error text. Texts from outside (device and tag names, settings) are made plain
// before they go out: no control character of theirs reaches a command, a header or the body.
#include <QObject>
#include <QString>
#include <QStringList>

class QThread;
class SmtpWorker;

class SmtpMail : public QObject {
    Q_OBJECT
public:
    enum State { Ready = 0, Closed = 1, Sent = 2 };
    // errorOccurred's code for a message the server refused for good.
    static constexpr int Refused = -100;

    struct Message {
        QString from;
        QString recipients;  // addresses separated by ","
        QString subject;
        QString body;        // lines joined by CR LF
    };

    explicit SmtpMail(QObject* parent = nullptr);
    ~SmtpMail() override;

    // server: a host name or address, optionally ":port" (25 when none is given).
    // Returns at once; throws nothing.
    void open(const QString& server, const QString& login, const QString& password);
    void send();
    void close();

    Message message;

    // Time allowed to reach the server, and for each step as a whole (milliseconds).
    void setTimeouts(int connectMs, int stepMs);
    // Extra certificate authorities to trust (a PEM file); empty: the system's only.
    void setCaFile(const QString& path);

    // The RFC 5322 text sent for a message (headers and body), "Date" from `when`; the message
    // made plain first.
    static QByteArray compose(const Message& m, const QString& dateText, const QString& messageId);
    // The text without its control characters (CR, LF, NUL, TAB, DEL and the like).
    static QString plainText(const QString& text);
    // Each line of a CR LF-separated body made plain; the CR LFs between the lines stay.
    static QString plainBody(const QString& body);
    // Every field of the message made plain.
    static Message plain(const Message& m);
    // "=?UTF-8?B?...?=" when the subject is not plain ASCII, the subject itself otherwise.
    static QByteArray encodeHeader(const QString& text);
    // Each address of a ","-separated list, trimmed, empty entries dropped.
    static QStringList splitAddresses(const QString& list);
    // CR, LF and NUL can end a command line or a header: texts holding one are refused.
    static bool safeLine(const QString& text);

signals:
    void stateChanged(int newState, int status);
    void errorOccurred(int code, const QString& text);
    // Before the send's Sent or errorOccurred; `reply` holds the server's reply to each of them.
    void recipientsRefused(const QStringList& forGood, const QStringList& forNow, const QString& reply);

private:
    QThread* m_thread = nullptr;
    SmtpWorker* m_worker = nullptr;
    QString m_password;  // only to take it out of error texts
    int m_connectMs = 20000;
    int m_stepMs = 60000;
    QString m_caFile;
};
