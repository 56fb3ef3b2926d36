#pragma once
// Starts the controller simulator (tests/peers/controller_sim.py) on a socat pty pair for one
// fixture and stops it again; talks to its control socket and reads its request log.
// Header-only so that test binaries and benchmarks can both use it.
#include "PeerProcess.h"
#include "platform/modbus/ModservIni.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class ControllerSim {
public:
    // nodes: "1:0,2:2,5:18" (node:ControllerType). Deferred: the folder (and so stationPort())
    // exists, the simulator starts with start().
    explicit ControllerSim(const QString& nodes, const QStringList& extra = {}, bool deferred = false)
        : m_args(QStringList{script(), QStringLiteral("--dir"), m_dir.path(), QStringLiteral("--nodes"), nodes} + extra) {
        if (!deferred) start();
    }
    ~ControllerSim() { stop(); }

    // Starts it (again) on the same folder and port: true when ready.
    bool start() {
        stop();
        m_proc.start(QStringLiteral("/usr/bin/python3"), m_args);
        m_ready = QTest::qWaitFor([this] { return QFile::exists(m_dir.filePath(QStringLiteral("ready"))) ||
                                                  !m_proc.running(); },
                                  20000) &&
                  QFile::exists(m_dir.filePath(QStringLiteral("ready")));
        return m_ready;
    }
    // A clean stop: the pty pair and its links go.
    void stop() {
        m_proc.stop();
        m_ready = false;
    }
    // The line goes away under the station: socat killed outright, the simulator ending with it.
    // Its links go too, as a device node goes with its adapter: a dangling link would lead to
    // whatever pty takes the number next. False when there was no socat to kill.
    bool killLine() {
        const QString pid = QString::number(m_proc.pid());
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (!children.open(QIODevice::ReadOnly)) return false;
        bool killed = false;
        for (const QByteArray& child : children.readAll().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child.trimmed())));
            if (child.trimmed().isEmpty() || !comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "socat") continue;
            killed = ::kill(child.trimmed().toInt(), SIGKILL) == 0;
        }
        QFile::remove(stationPort());
        QFile::remove(m_dir.filePath(QStringLiteral("ttySim")));
        if (killed) m_proc.waitGone(5000);
        m_ready = false;
        return killed;
    }
    ControllerSim(const ControllerSim&) = delete;
    ControllerSim& operator=(const ControllerSim&) = delete;

    bool ready() const { return m_ready; }
    QString stationPort() const { return m_dir.filePath(QStringLiteral("ttyStation")); }
    SerialSettings settings() const {
        SerialSettings s;
        s.port = stationPort();
        return s;
    }

    // The demo's Modserv.ini, as the configurator writes it, pointing at this simulator.
    QByteArray modservIni() const {
        QFile f(QStringLiteral(KESTOVA_SOURCE_DIR "/demo/Modserv.ini"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QByteArray out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            out += line.startsWith("PORT:=") ? "PORT:=" + stationPort().toLocal8Bit() + "\r\n" : line + "\n";
        }
        return out;
    }

    // One control line; the answer line ("ok ...", "error ...").
    QString command(const QString& line) {
        QLocalSocket sock;
        sock.connectToServer(m_dir.filePath(QStringLiteral("control.sock")));
        if (!sock.waitForConnected(3000)) return QStringLiteral("error no socket");
        sock.write(line.toUtf8() + '\n');
        sock.flush();
        QByteArray answer;
        while (!answer.contains('\n') && sock.waitForReadyRead(3000)) answer += sock.readAll();
        return QString::fromUtf8(answer).trimmed();
    }

    // Every request received so far, in order.
    QList<QJsonObject> requests() const {
        QList<QJsonObject> out;
        QFile f(m_dir.filePath(QStringLiteral("requests.jsonl")));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty()) out << QJsonDocument::fromJson(line).object();
        return out;
    }
    qsizetype requestCount() const { return requests().size(); }

    static QString script() { return QStringLiteral(KESTOVA_SOURCE_DIR "/tests/peers/controller_sim.py"); }

private:
    QTemporaryDir m_dir;
    QStringList m_args;
    PeerProcess m_proc;
    bool m_ready = false;
};
