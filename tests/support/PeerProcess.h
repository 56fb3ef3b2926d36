#pragma once
// A helper program a test talks to (the controller simulator, the mail server), started for one
// fixture and stopped with it. Normally a QProcess of the test. A test built with
// ThreadSanitizer cannot start one itself (the sanitizer's runtime loses the test's threads when
// Qt forks), so when $KESTOVA_PEER_LAUNCHER names the socket of tests/support/peer_launcher.py,
// that launcher, a process outside the test, starts and stops it instead.
// Header-only so that test binaries and benchmarks can both use it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess() { stop(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts program with args; its standard output is dropped, its errors go to the test's. It
    // ends with the test: a test process that dies (a sanitizer's report, a crash) leaves no peer
    // behind holding the test runner's output open.
    void start(const QString& program, const QStringList& args) {
        if (launcher().isEmpty()) {
            const pid_t test = ::getpid();
            m_proc.setChildProcessModifier([test] {
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (::getppid() != test) ::raise(SIGTERM);
            });
            m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_proc.setStandardOutputFile(QProcess::nullDevice());
            m_proc.start(program, args);
            return;
        }
        m_pid = ask(QJsonObject{{QStringLiteral("start"), QJsonArray::fromStringList(QStringList{program} + args)}})
                    .value(QStringLiteral("pid"))
                    .toInt();
    }
    bool running() const {
        if (launcher().isEmpty()) return m_proc.state() != QProcess::NotRunning;
        return m_pid > 0 && ask(QJsonObject{{QStringLiteral("alive"), m_pid}}).value(QStringLiteral("alive")).toBool();
    }
    // Its process id (0 when not started), for a test that signals it or its children.
    int pid() const { return launcher().isEmpty() ? int(m_proc.processId()) : m_pid; }
    // Waits up to ms for it to end by itself: true when it has gone.
    bool waitGone(int ms) {
        if (launcher().isEmpty()) return m_proc.state() == QProcess::NotRunning || m_proc.waitForFinished(ms);
        QElapsedTimer t;
        t.start();
        while (running()) {
            if (t.elapsed() > ms) return false;
            QThread::msleep(20);
        }
        return true;
    }
    // Ends it (SIGTERM, then SIGKILL after 5 s) and waits until it has gone.
    void stop() {
        if (launcher().isEmpty()) {
            if (m_proc.state() != QProcess::NotRunning) {
                m_proc.terminate();
                if (!m_proc.waitForFinished(5000)) m_proc.kill();
                m_proc.waitForFinished(2000);
            }
            return;
        }
        if (m_pid > 0) ask(QJsonObject{{QStringLiteral("stop"), m_pid}});
        m_pid = 0;
    }

private:
    static QString launcher() { return qEnvironmentVariable("KESTOVA_PEER_LAUNCHER"); }
    static QJsonObject ask(const QJsonObject& request) {
        QLocalSocket sock;
        sock.connectToServer(launcher());
        if (!sock.waitForConnected(5000)) return {};
        sock.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        sock.flush();
        QByteArray answer;
        while (!answer.contains('\n') && sock.waitForReadyRead(10000)) answer += sock.readAll();
        return QJsonDocument::fromJson(answer).object();
    }

    QProcess m_proc;
    int m_pid = 0;
};
