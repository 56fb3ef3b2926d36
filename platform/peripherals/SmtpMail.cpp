/*
 * Logs in to a mail server and sends composed messages from a worker thread, so the caller's calls
 * only queue work. The public methods pack their arguments into a request; post() puts it in the
 * locked inbox and wakes drain(), which runs the requests in order against one libcurl handle.
 * That handle carries the connection from open() to send(), so a send needs an open before it.
 * During a transfer libcurl calls back for the message text, the abort check and the protocol
 * lines, from which refused recipients are gathered. Results return as queued signals.
 */
#include "platform/peripherals/SmtpMail.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

// Lives on the worker thread; owns the one libcurl handle, which keeps the logged-in connection
// between the log-in and the send.
class SmtpWorker : public QObject {
    Q_OBJECT
public:
    // A copy travels with each Open request, so the worker never reads the owner's members; a
    // changed timeout or CA file counts from the next open().
    struct Settings {
        QString server;
        QString login;
        QString password;
        QString caFile;
        int connectMs = 20000;
        int stepMs = 60000;
    };

    ~SmtpWorker() override { drop(); }

    // Set by the owner's destructor while a transfer may be running, hence atomic. progress()
    // reads it, and nothing clears it again.
    std::atomic<bool> abort{false};

    // One request of the owner's, carried out on the worker thread in the order given.
    struct Request {
        enum Kind { Open, Send, Close } kind = Close;
        Settings settings;
        SmtpMail::Message message;
        QByteArray text;
    };
    // Called on the owner's thread. The request waits in the inbox under the inbox's own lock,
    // and the queued call only wakes the worker: what crosses the threads is handed over by a
    // lock that every reader (a thread sanitizer too) can see.
    void post(Request r) {
        {
            std::lock_guard<std::mutex> g(m_inboxLock);
            m_inbox.push_back(std::move(r));
        }
        // One drain() empties the whole inbox, so a later wake may find nothing and simply
        // returns.
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }

    void open(const Settings& s) {
        // A second open() first ends the earlier connection, with no Closed signal for it.
        drop();
        m_silent = false;
        m_settings = s;
        const QString url = serverUrl(s.server);
        if (url.isEmpty()) return fail(-1, QStringLiteral("Bad SMTP server name"));
        m_curl = curl_easy_init();
        if (!m_curl) return fail(-1, QStringLiteral("Out of memory"));
        common();
        // libcurl copies string options, so the temporary may go right after the call.
        curl_easy_setopt(m_curl, CURLOPT_URL, url.toUtf8().constData());
        // Log in only: no mail command yet, the connection stays open for the message.
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        finish(curl_easy_perform(m_curl), SmtpMail::Ready);
    }

    void send(const SmtpMail::Message& m, const QByteArray& text) {
        // There is no handle before the first open(), after close(), or after an open() that
        // rejected the server name.
        if (!m_curl) return fail(-1, QStringLiteral("Not connected"));
        const QStringList to = SmtpMail::splitAddresses(m.recipients);
        if (to.isEmpty()) return fail(-1, QStringLiteral("No recipient"));
        if (!SmtpMail::safeLine(m.from) || !SmtpMail::safeLine(m.recipients) || !SmtpMail::safeLine(m.subject))
            return fail(-1, QStringLiteral("Address or subject holds a line break"));
        // libcurl keeps a pointer to this list, not a copy: it must last through the transfer, and
        // it is taken off the handle before it is freed.
        curl_slist* rcpt = nullptr;
        for (const QString& a : to) rcpt = curl_slist_append(rcpt, bracketed(a).constData());
        // The text, the read position and the notes on replies belong to one send; they are reset
        // so that no refusal of an earlier message counts towards this one.
        m_upload = text;
        m_sent = 0;
        m_refused.clear();
        m_verb.clear();
        m_dataReply = 0;
        m_dataText.clear();
        // Lifts the log-in-only mode set by open(); using the same handle lets libcurl reuse the
        // logged-in connection.
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 0L);
        const QByteArray from = bracketed(m.from.trimmed());
        curl_easy_setopt(m_curl, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(m_curl, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &SmtpWorker::readBody);
        curl_easy_setopt(m_curl, CURLOPT_READDATA, this);
        curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(m_upload.size()));
        const CURLcode rc = curl_easy_perform(m_curl);
        curl_easy_setopt(m_curl, CURLOPT_MAIL_RCPT, nullptr);
        curl_slist_free_all(rcpt);
        QStringList forGood, forNow, replies;
        // A reply of 550 gives 550 / 100 = 5 and is for good; 451 gives 4 and is for now.
        for (const Refusal& r : m_refused) {
            (r.code / 100 == 5 ? forGood : forNow) << r.address;
            replies << r.reply;
        }
        if (!m_refused.isEmpty()) emit recipientsRefused(forGood, forNow, replies.join(QStringLiteral("; ")));
        // Picks the most telling cause of a failure. With two recipients answered 550 and 550,
        // nobody is left to retry, so the code is Refused. With 550 and 451 a later try may reach
        // one of them, so libcurl's code goes out with the server's replies. A 5xx to the message
        // text is Refused even when some recipients were accepted. Anything else, such as a lost
        // connection, is left to finish().
        if (rc != CURLE_OK) {
            const bool everyRecipient = m_refused.size() >= to.size();
            if (everyRecipient && forNow.isEmpty()) return fail(SmtpMail::Refused, replies.join(QStringLiteral("; ")));
            if (m_dataReply / 100 == 5) return fail(SmtpMail::Refused, m_dataText);
            if (everyRecipient) return fail(static_cast<int>(rc), replies.join(QStringLiteral("; ")));
        }
        finish(rc, SmtpMail::Sent);
    }

    // After a failure nothing more is reported for this connection.
    void close() {
        // The handle is released even after a failure; only the Closed signal is held back then,
        // and the flag is reset for the next connection.
        drop();
        if (!m_silent) emit stateChanged(SmtpMail::Closed, 0);
        m_silent = false;
    }

signals:
    void stateChanged(int newState, int status);
    void errorOccurred(int code, const QString& text);
    void recipientsRefused(const QStringList& forGood, const QStringList& forNow, const QString& reply);

private slots:
    // The lock is held only while one request is taken out, so post() never waits for a network
    // exchange.
    void drain() {
        for (;;) {
            Request r;
            {
                std::lock_guard<std::mutex> g(m_inboxLock);
                if (m_inbox.empty()) return;
                r = std::move(m_inbox.front());
                m_inbox.pop_front();
            }
            switch (r.kind) {
                case Request::Open: open(r.settings); break;
                case Request::Send: send(r.message, r.text); break;
                case Request::Close: close(); break;
            }
        }
    }

private:
    std::mutex m_inboxLock;
    std::deque<Request> m_inbox;

    void common() {
        // libcurl may otherwise use signals for its timeouts, which does not suit a program with
        // several threads.
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        // The exchange is watched for the replies to the recipients and to the message text;
        // nothing of it is printed.
        curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &SmtpWorker::trace);
        curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
        // A recipient refused does not cost the others the message.
        curl_easy_setopt(m_curl, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
        // libcurl writes its error text into this member, so the buffer has to stay valid for as
        // long as the handle uses it.
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
        curl_easy_setopt(m_curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_settings.caFile.isEmpty()) curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_settings.caFile.toLocal8Bit().constData());
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_settings.connectMs));
        // This limit covers one whole curl_easy_perform(), so the log-in and the send each get the
        // full time.
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_settings.stepMs));
        // Each reply, the QUIT's included, is awaited no longer than a step.
        curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, static_cast<long>(m_settings.stepMs / 1000)));
        // libcurl calls the progress function only while this option is 0; without it the abort
        // flag would go unnoticed.
        curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &SmtpWorker::progress);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "smtp");
        // With an empty login no credentials are set on the handle.
        if (!m_settings.login.isEmpty()) {
            curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_settings.login.toUtf8().constData());
            curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_settings.password.toUtf8().constData());
        }
    }

    // Turns a libcurl result into the one signal the request ends with. The error buffer is
    // preferred because it describes the actual failure; the generic text for the code stands in
    // when it is empty.
    void finish(CURLcode rc, int state) {
        if (rc == CURLE_OK) {
            emit stateChanged(state, 0);
            return;
        }
        const QString detail = QString::fromUtf8(m_errorBuffer).trimmed();
        fail(static_cast<int>(rc), detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : detail);
    }

    // Codes are libcurl's own positive ones, -1 for checks made here, or Refused. The handle stays
    // in place until close() or the next open() drops it.
    void fail(int code, QString text) {
        // A failed connection is ended without a polite QUIT: a server that stopped answering
        // would otherwise hold the worker, and every later alarm, in the close.
        curl_socket_t sock = CURL_SOCKET_BAD;
        if (m_curl && curl_easy_getinfo(m_curl, CURLINFO_ACTIVESOCKET, &sock) == CURLE_OK && sock != CURL_SOCKET_BAD)
            ::shutdown(sock, SHUT_RDWR);
        // A libcurl message or a server reply might quote the password. The empty case is skipped
        // because replacing an empty string would scatter asterisks through the text.
        if (!m_settings.password.isEmpty()) text.replace(m_settings.password, QStringLiteral("****"));
        m_silent = true;
        emit errorOccurred(code, text);
    }

    void drop() {
        if (m_curl) curl_easy_cleanup(m_curl);  // QUIT on a live connection
        m_curl = nullptr;
        m_errorBuffer[0] = 0;
    }

    // Returns an empty string for a name it does not accept. "mail" gets port 25 and "mail:587"
    // keeps 587, while "mail:70000" fits the five-digit pattern but fails the range check.
    static QString serverUrl(const QString& server) {
        // A host name, an IPv4 address or a bracketed IPv6 address, and an optional port:
        // nothing that could change the URL's meaning gets through.
        static const QRegularExpression re(
            QStringLiteral(R"(^([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(?::(\d{1,5}))?$)"));
        const auto m = re.match(server.trimmed());
        if (!m.hasMatch()) return QString();
        const int port = m.captured(2).isEmpty() ? 25 : m.captured(2).toInt();
        if (port < 1 || port > 65535) return QString();
        return QStringLiteral("smtp://%1:%2").arg(m.captured(1)).arg(port);
    }

    static QByteArray bracketed(const QString& address) {
        const QString a = address.trimmed();
        if (a.startsWith(QLatin1Char('<')) && a.endsWith(QLatin1Char('>'))) return a.toUtf8();
        return '<' + a.toUtf8() + '>';
    }

    // Hands libcurl the next piece of the text. With a 16384-byte buffer, 20000 bytes go out as
    // 16384 and then 3616; a further call returns 0, which means the end.
    static size_t readBody(char* buffer, size_t size, size_t count, void* self) {
        auto* w = static_cast<SmtpWorker*>(self);
        const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size * count), w->m_upload.size() - w->m_sent);
        memcpy(buffer, w->m_upload.constData() + w->m_sent, static_cast<size_t>(n));
        w->m_sent += n;
        return static_cast<size_t>(n);
    }

    // Only the command word, and the address of a recipient, are looked at: the log-in's lines
    // carry credentials.
    static int trace(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* w = static_cast<SmtpWorker*>(self);
        const QByteArray line(data, static_cast<qsizetype>(size));
        if (type == CURLINFO_HEADER_OUT) {
            // Remembered so that reply() knows which command the next server line answers.
            w->m_verb = line.left(4).toUpper();
            if (w->m_verb == "RCPT") {
                const qsizetype open = line.indexOf('<'), close = line.indexOf('>', open);
                w->m_rcpt = open >= 0 && close > open ? QString::fromUtf8(line.mid(open + 1, close - open - 1)) : QString();
            }
        } else if (type == CURLINFO_HEADER_IN) {
            w->reply(line);
        }
        return 0;
    }

    void reply(const QByteArray& line) {
        // The last line of a reply: three digits and a blank (or nothing) after them.
        if (line.size() < 3 || !isdigit(uchar(line[0])) || !isdigit(uchar(line[1])) || !isdigit(uchar(line[2]))) return;
        // A hyphen marks a reply that goes on: "250-SIZE" is skipped and "250 OK" is evaluated.
        if (line.size() > 3 && line[3] == '-') return;
        const int code = line.left(3).toInt();
        const QString text = SmtpMail::plainText(QString::fromUtf8(line).trimmed()).left(200);
        if (m_verb == "RCPT") {
            if (code / 100 != 2) m_refused.push_back({m_rcpt, code, text + QStringLiteral(" (") + m_rcpt + QLatin1Char(')')});
            // Cleared so that one RCPT command can record one refusal at most.
            m_verb.clear();
        } else if (m_verb == "DATA" && code != 354) {
            m_dataReply = code;
            m_dataText = text;
        }
    }

    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<SmtpWorker*>(self)->abort.load() ? 1 : 0;
    }

    CURL* m_curl = nullptr;
    Settings m_settings;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    // Held as a member because readBody() takes pieces from it throughout the transfer.
    QByteArray m_upload;
    qsizetype m_sent = 0;
    // Set by fail() so that the close() after an error emits no Closed.
    bool m_silent = false;
    // The send under way, as its replies came in.
    struct Refusal {
        QString address;
        int code;
        QString reply;
    };
    QList<Refusal> m_refused;
    QByteArray m_verb;
    QString m_rcpt;
    int m_dataReply = 0;
    QString m_dataText;
};

SmtpMail::SmtpMail(QObject* parent) : QObject(parent) {
    // libcurl's global set-up concerns the whole process, so it runs once however many objects are
    // made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("SmtpMail"));
    // Made without a parent, since Qt does not move an object that has one to another thread.
    m_worker = new SmtpWorker;
    m_worker->moveToThread(m_thread);
    // The worker is deleted as its thread finishes, so its destructor closes the connection before
    // wait() returns in ~SmtpMail().
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &SmtpWorker::stateChanged, this, &SmtpMail::stateChanged, Qt::QueuedConnection);
    connect(m_worker, &SmtpWorker::errorOccurred, this, &SmtpMail::errorOccurred, Qt::QueuedConnection);
    connect(m_worker, &SmtpWorker::recipientsRefused, this, &SmtpMail::recipientsRefused, Qt::QueuedConnection);
    m_thread->start();
}

SmtpMail::~SmtpMail() {
    m_worker->abort = true;  // a step under way gives up at its next progress call
    m_thread->quit();
    m_thread->wait();
}

void SmtpMail::setTimeouts(int connectMs, int stepMs) {
    m_connectMs = connectMs;
    m_stepMs = stepMs;
}

void SmtpMail::setCaFile(const QString& path) { m_caFile = path; }

void SmtpMail::open(const QString& server, const QString& login, const QString& password) {
    m_worker->post({SmtpWorker::Request::Open, {server, login, password, m_caFile, m_connectMs, m_stepMs}, {}, {}});
}

void SmtpMail::send() {
    // The C locale gives the English day and month names a mail header needs, whatever the PC's
    // language.
    const QString date = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    // Minutes east of UTC: 330 becomes "+0530" and -210 becomes "-0330". The sign is written
    // apart, so the divisions work on the absolute value.
    const int off = QDateTime::currentDateTime().offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(off < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(off) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(off) % 60, 2, 10, QLatin1Char('0'));
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@kestova");
    // The message is copied and composed now, so changing `message` after this call does not
    // affect the queued send.
    const Message m = plain(message);
    const QByteArray text = compose(m, date + QLatin1Char(' ') + zone, id);
    m_worker->post({SmtpWorker::Request::Send, {}, m, text});
}

void SmtpMail::close() { m_worker->post({SmtpWorker::Request::Close, {}, {}, {}}); }

QString SmtpMail::plainText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control) out += c;
    return out;
}

QString SmtpMail::plainBody(const QString& body) {
    // Split first because plainText() would remove the separators too. A lone LF inside a line
    // does go: "a\nb\r\nc" becomes "ab\r\nc".
    QStringList lines = body.split(QStringLiteral("\r\n"));
    for (QString& l : lines) l = plainText(l);
    return lines.join(QStringLiteral("\r\n"));
}

SmtpMail::Message SmtpMail::plain(const Message& m) {
    return {plainText(m.from), plainText(m.recipients), plainText(m.subject), plainBody(m.body)};
}

bool SmtpMail::safeLine(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0) return false;
    return true;
}

QStringList SmtpMail::splitAddresses(const QString& list) {
    QStringList out;
    for (const QString& a : list.split(QLatin1Char(',')))
        if (!a.trimmed().isEmpty()) out << a.trimmed();
    return out;
}

// DEL (127) counts as outside ASCII here, as do all higher characters.
static bool isAscii(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() > 126) return false;
    return true;
}

QByteArray SmtpMail::encodeHeader(const QString& text) {
    if (isAscii(text)) return text.toLatin1();
    // "é" is the bytes C3 A9 in UTF-8, so it becomes "=?UTF-8?B?w6k=?=".
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray SmtpMail::compose(const Message& given, const QString& dateText, const QString& messageId) {
    // send() passes a message already made plain; a second pass changes nothing, and a direct
    // caller gets the same treatment.
    const Message m = plain(given);
    QByteArray out;
    auto header = [&out](const char* name, const QByteArray& value) { out += name + QByteArray(": ") + value + "\r\n"; };
    header("Date", dateText.toLatin1());
    header("From", encodeHeader(m.from.trimmed()));
    header("To", encodeHeader(splitAddresses(m.recipients).join(QStringLiteral(", "))));
    header("Subject", encodeHeader(m.subject));
    header("Message-ID", '<' + messageId.toLatin1() + '>');
    header("MIME-Version", "1.0");
    if (isAscii(m.body)) {
        header("Content-Type", "text/plain; charset=us-ascii");
        header("Content-Transfer-Encoding", "7bit");
        // The leading CR LF is the blank line that ends the headers; an empty body takes this
        // branch too.
        out += "\r\n" + m.body.toLatin1() + "\r\n";
    } else {
        header("Content-Type", "text/plain; charset=UTF-8");
        header("Content-Transfer-Encoding", "base64");
        out += "\r\n";
        const QByteArray b64 = m.body.toUtf8().toBase64();
        // Base64 lines in mail may hold at most 76 characters: 100 bytes encode to 136, sent as
        // lines of 76 and 60.
        for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + "\r\n";
    }
    return out;
}

#include "SmtpMail.moc"
