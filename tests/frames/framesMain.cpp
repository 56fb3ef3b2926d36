// The frame tests' main: a private X server (Xvfb) with openbox, the window manager the
// station's windows are checked under, then the application on that display. Listing the tests
// needs neither.
#include "frames/OwnDisplay.h"
#include "frames/WmClient.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Set once in main before the tests run; a failed start does not end main, the tests still run, on
// the offscreen platform.
QString g_failure;
bool finished = false;
// Exit handler: if anything calls exit() while the tests run, finished is still false and the
// process ends with status 1, whatever status was passed.
void endedEarly() {
    if (finished) return;
    std::fputs("FAILED: the test process ended before its tests finished\n", stderr);
    std::_Exit(1);
}

// Started as a child that ends with this process, however it ends.
pid_t spawn(const QString& program, const QStringList& args) {
    // Owns the bytes argv points into, so it is filled completely before the pointers are taken
    // and must outlive the exec.
    QList<QByteArray> bytes{program.toLocal8Bit()};
    for (const QString& a : args) bytes << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died between fork and prctl would never trigger the death signal; the
        // changed parent pid reveals it.
        if (::getppid() != parent) ::_exit(1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // 0 means the fork failed. A failed exec is not seen here: the child exits with 127 and its
    // pid is still returned.
    return pid > 0 ? pid : 0;
}

// The guard matters: kill() with pid 0 would signal this process's whole group.
void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
}

// Xvfb on the first free display, openbox on it; both end with the object.
class OwnDisplay {
public:
    QString start() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty()) return QStringLiteral("Xvfb is not installed (scripts/install-deps.sh installs it)");
        if (openbox.isEmpty()) return QStringLiteral("openbox is not installed (scripts/install-deps.sh installs it)");
        int fds[2];
        if (::pipe(fds) != 0) return QStringLiteral("no pipe for Xvfb");
        m_xvfb = spawn(xvfb, {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ::close(fds[1]);
        // Only Xvfb now holds the write end, so if it dies the read sees end of file at once
        // instead of waiting out the 20 seconds allowed per byte.
        QByteArray number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (m_xvfb && ::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.isEmpty()) return QStringLiteral("Xvfb did not start");
        m_display = ':' + number;
        // Set before openbox is spawned, which inherits it.
        qputenv("DISPLAY", m_display);
        m_openbox = spawn(openbox, {});
        WmClient x(m_display);
        // Up to 400 looks 25 ms apart, about 10 seconds.
        for (int i = 0; i < 400 && x.connected() && !x.windowManagerRuns(); ++i) QThread::msleep(25);
        if (!x.connected() || !x.windowManagerRuns()) return QStringLiteral("openbox did not start on ") + QString::fromLatin1(m_display);
        return {};
    }
    ~OwnDisplay() {
        // openbox is a client of Xvfb, so it goes first.
        stop(m_openbox);
        stop(m_xvfb);
    }

private:
    pid_t m_xvfb = 0, m_openbox = 0;
    QByteArray m_display;
};
}  // namespace

QString ownDisplayFailure() { return g_failure; }

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
    // Declared before display, so the folder is removed only after both servers have stopped.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    OwnDisplay display;
    if (!listing) g_failure = display.start();
    qputenv("QT_QPA_PLATFORM", listing || !g_failure.isEmpty() ? "offscreen" : "xcb");
    int rc = 0;
    {
        // The inner block destroys the application while its X server still runs.
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        std::atexit(endedEarly);
        rc = RUN_ALL_TESTS();
    }
    finished = true;
    return rc;
}
