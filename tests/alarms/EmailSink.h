#pragma once
// The loopback mail server of the e-mail tests (tests/peers/smtp_sink.py): started on a free
// port for one test, its events (connections, log-ins, messages) read back as JSON. It can be
// stopped and started again on the same port, its events going on in the same file.
#include "support/PeerProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class EmailSink {
public:
    explicit EmailSink(const QStringList& args = {}) : m_args(args) { start(); }
    ~EmailSink() { stop(); }
    EmailSink(const EmailSink&) = delete;
    EmailSink& operator=(const EmailSink&) = delete;

    // Listening again where it was (a free port the first time); false when it did not come up.
    bool start() {
        const QString portFile = m_dir.filePath(QStringLiteral("port"));
        QFile::remove(portFile);
        QStringList args{QStringLiteral(KESTOVA_SOURCE_DIR "/tests/peers/smtp_sink.py"), QStringLiteral("--dir"), m_dir.path()};
        if (m_port > 0) args << QStringLiteral("--port") << QString::number(m_port);
        m_proc.start(QStringLiteral("/usr/bin/python3"), args + m_args);
        (void)QTest::qWaitFor([&] { return QFile::exists(portFile) || !m_proc.running(); }, 20000);
        QFile f(portFile);
        if (!f.open(QIODevice::ReadOnly)) return false;
        m_port = f.readAll().trimmed().toInt();
        return m_port > 0;
    }
    // The server goes away: connections to its port are refused until it starts again.
    void stop() { m_proc.stop(); }

    int port() const { return m_port; }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    QList<QJsonObject> events(const QString& kind) const {
        QList<QJsonObject> out;
        QFile f(m_dir.filePath(QStringLiteral("events.jsonl")));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("event")).toString() == kind) out << o;
        }
        return out;
    }
    QList<QJsonObject> messages() const { return events(QStringLiteral("message")); }

private:
    QStringList m_args;
    QTemporaryDir m_dir;
    PeerProcess m_proc;
    int m_port = 0;
};
