// The real station process, started in temporary project folders.
#include "support/DamagedFile.h"
#include "support/TestSupport.h"

#include "platform/crypto/Cipher.h"
#include "platform/crypto/Hex.h"
#include "platform/files/Settings.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {
class Station {
public:
    explicit Station(const QString& folder, const QString& runtimeDir) : m_folder(folder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtimeDir + QStringLiteral("/config"));
        env.insert(QStringLiteral("KESTOVA_MSGBOX_LOG"), folder + QStringLiteral("/boxes.log"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.contains(QStringLiteral("DISPLAY")) ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        m_proc.setProcessEnvironment(env);
        m_proc.setWorkingDirectory(folder);
        m_proc.setProgram(QStringLiteral(KESTOVA_BINARY));
    }
    ~Station() {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    void setEnv(const QString& name, const QString& value) {
        QProcessEnvironment env = m_proc.processEnvironment();
        env.insert(name, value);
        m_proc.setProcessEnvironment(env);
    }
    void start() { m_proc.start(); ASSERT_TRUE(m_proc.waitForStarted(10000)); }
    QStringList boxes() const {
        QFile f(m_folder + QStringLiteral("/boxes.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QProcess& proc() { return m_proc; }
    // Waits until the main window shows or the station ends. A station the X server turned away
    // at once is started again, once: the display belongs to the test machine, not the station.
    bool waitShown();

private:
    QString m_folder;
    QProcess m_proc;
    bool m_restarted = false;
};

QString box(const QString& title, int style, const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    return title + QLatin1Char('|') + QString::number(style) + QLatin1Char('|') + t;
}

QString readerBox(const char* second) {
    return box(QStringLiteral("BRK Kestova"), 0, QStringLiteral("The application has encountered an error while reading file\r\n") + QString::fromLatin1(second));
}

// Whether a running station holds the instance lock in this runtime folder. Read from the
// kernel's lock table: taking the lock to probe it could make a starting station think
// another one runs.
bool lockHeld(const QString& runtimeDir) {
    struct stat st {};
    if (::stat(QFile::encodeName(runtimeDir + QStringLiteral("/kestova.lock")).constData(), &st) != 0) return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QByteArray inode = ':' + QByteArray::number(qulonglong(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 5 && f[1] == "FLOCK" && f[5].endsWith(inode)) return true;
    }
    return false;
}

// Whether this process shows its main window, the last step of its start-up (other stations
// may share the display).
bool mainWindowShownBy(qint64 pid) {
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    tree.waitForFinished(10000);
    for (const QString& line : QString::fromUtf8(tree.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.contains(QStringLiteral("\"BRK Kestova\""))) continue;
        const QString id = line.trimmed().section(QLatin1Char(' '), 0, 0);
        QProcess prop;
        prop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID")});
        prop.waitForFinished(10000);
        if (!prop.readAllStandardOutput().trimmed().endsWith(" = " + QByteArray::number(pid))) continue;
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        info.waitForFinished(10000);
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        // The start-up window carries the application's name too, but not the screen's width.
        static const QRegularExpression width(QStringLiteral("Width: (\\d+)"));
        if (out.contains(QStringLiteral("IsViewable")) && width.match(out).captured(1).toInt() > 800) return true;
    }
    return false;
}

// Waits until the process shows its main window or ends. Looked at five times a second, not in a
// tight loop: each look starts a few X clients, and a flood of them on the shared X server can
// leave a starting station without a connection.
bool shownOrEnded(const QProcess& p, int timeoutMs = 30000) {
    const qint64 pid = p.processId();
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (p.state() != QProcess::Running || mainWindowShownBy(pid)) return true;
        if (t.elapsed() > timeoutMs) return false;
        QTest::qWait(200);
    }
}

bool Station::waitShown() {
    if (!shownOrEnded(m_proc)) return false;
    if (m_proc.state() != QProcess::NotRunning || m_restarted) return true;
    const QByteArray err = m_proc.readAllStandardError();
    if (!err.contains("could not connect to display")) {
        std::fputs(err.constData(), stderr);
        return true;
    }
    m_restarted = true;
    std::fprintf(stderr, "the X server turned the station away; starting it again: %s", err.constData());
    m_proc.start();
    return m_proc.waitForStarted(10000) && shownOrEnded(m_proc);
}

}  // namespace

class ProcessTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    QTemporaryDir project;
};

TEST_F(ProcessTest, FullStartOnTheDemoProject) {
    copyTree(demoFolder(), project.path());
    for (const QString& n : QDir(project.path() + QStringLiteral("/Defaults")).entryList(QDir::Files))
        ::chmod(QFile::encodeName(project.path() + QStringLiteral("/Defaults/") + n).constData(), 0644);
    Station s(project.path(), runtime.path());
    s.start();
    // Started: past the instance check, and with a display its main window is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lockHeld(runtime.path()) || s.proc().state() != QProcess::Running; }, 30000));
    // The start-up window carries the same title: only the main window of this process counts.
    if (qEnvironmentVariableIsSet("DISPLAY"))
        EXPECT_TRUE(s.waitShown());
    else
        QTest::qWait(5000);  // the start-up's last step comes about two seconds after the readers
    ASSERT_EQ(s.proc().state(), QProcess::Running) << s.proc().readAllStandardError().toStdString();
    EXPECT_EQ(s.boxes(), QStringList{});
    // Copied as `cp -r` copies, the demo's users, rights and mail settings came in readable by
    // all; the station made them its owner's alone.
    for (const char* n : {"us.sec", "usy.sec", "uop.sec", "usu.sec", "uad.sec", "op.sec", "eUsers.cfg", "eSmtp.cfg"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(project.path() + QStringLiteral("/Defaults/") + QLatin1String(n)).constData(), &st), 0) << n;
        EXPECT_EQ(st.st_mode & 077, 0u) << n;
    }
}

TEST_F(ProcessTest, SecondInstanceIsRefusedBeforeReadingAnything) {
    copyTree(demoFolder(), project.path());
    Station first(project.path(), runtime.path());
    first.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lockHeld(runtime.path()); }, 30000));
    QTemporaryDir empty;  // no Defaults/: any reader would complain
    Station second(empty.path(), runtime.path());
    second.start();
    ASSERT_TRUE(second.proc().waitForFinished(15000));
    EXPECT_EQ(second.proc().exitCode(), 1);
    EXPECT_EQ(second.boxes(), QStringList{box(QStringLiteral("BRK Kestova"), 32,
                                              QStringLiteral("The application is already running! Please check the\r\ntaskbar or background window for active version."))});
    EXPECT_EQ(first.proc().state(), QProcess::Running);

    // A station that dies leaves no lock behind.
    first.proc().kill();
    first.proc().waitForFinished(5000);
    Station third(project.path(), runtime.path());
    third.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lockHeld(runtime.path()); }, 30000));
    EXPECT_EQ(third.proc().state(), QProcess::Running);
}

TEST_F(ProcessTest, FolderWithoutDefaultsReportsEachReaderThenFails) {
    Station s(project.path(), runtime.path());
    s.start();
    ASSERT_TRUE(s.proc().waitForFinished(20000));
    EXPECT_EQ(s.proc().exitCode(), 1);
    const QStringList expected = {
        readerBox("Tags.tgn. The file is damaged or missing."),
        readerBox("ctrlNum.cfg. The file is damaged or missing."),
        readerBox("diNames.cfg. The file is damaged or missing."),
        readerBox("procAlmNames.cfg. The file is damaged or missing."),
        readerBox("userAlarms.cfg. The file is damaged or missing."),
        readerBox("Options.cfg. The file is damaged or missing."),
        readerBox("OptionsEnable.cfg. The file is damaged or missing."),
        readerBox("doNames.cfg. The file is damaged or missing."),
        readerBox("sysLogOptions.cfg. The file is damaged or missing."),
        readerBox("devLogOptions.cfg. The file is damaged or missing."),
        readerBox("commAlmSettings.cfg. The file is damaged or missing."),
    };
    const QStringList got = s.boxes();
    ASSERT_GE(got.size(), expected.size() + 1);
    EXPECT_EQ(got.mid(0, expected.size()), expected);
    // The security readers come next (their own messages); the recipients' file being missing
    // fails the start, whose message alone says so.
    for (const QString& b : got) EXPECT_FALSE(b.contains(QStringLiteral("eUsers.cfg"))) << b.toStdString();
    EXPECT_EQ(got.last(), box(QStringLiteral("BRK Kestova"), 16,
                              QStringLiteral("The application has encountered and error while initializing data.\r\n"
                                             "This is probably due to a file that is missing.\r\n"
                                             "Please re-install software from the CD or orig source.")));
}

TEST_F(ProcessTest, DamagedRecipientsFileIsNamedWithItsRecordAndTheStationStartsWithoutEmail) {
    Cipher cipher;
    cipher.setPassPhrase(settings::passPhrase());
    const QString general = QStringLiteral("The application has encountered and error while reading file \r\neUsers.cfg. "
                                           "The file is damaged or missing.\r\n"
                                           "No alarm is sent by e-mail or SMS until the recipients are entered again.");
    const auto named = [](const char* record) {
        return QStringLiteral("The application has encountered and error while reading file \r\neUsers.cfg. The file is damaged: record ") +
               QLatin1String(record) + QStringLiteral(".\r\nNo alarm is sent by e-mail or SMS until the recipients are entered again.");
    };
    struct Case {
        const char* what;
        std::optional<Damage> damage;
        const char* bob;
        QString text;
    };
    std::vector<Case> cases{{"a flag that reads yes", std::nullopt, "Bob,b@plant.test,,yes,0", named("2 (Bob) has e-mail alarms \"yes\" instead of 1 or 0")}};
    for (Damage d : allDamages())
        cases.push_back({damageName(d), d, "Bob,b@plant.test,,1,0",
                         d == Damage::Half ? named("2 does not decipher") : d == Damage::Random ? named("1 does not decipher") : general});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir runtimeDir, projectDir;
        copyTree(demoFolder(), projectDir.path());
        // Three recipients of one length: half of the file ends inside the second.
        const QString users = projectDir.filePath(QStringLiteral("Defaults/eUsers.cfg"));
        QFile f(users);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const char* line : {"Ann,a@plant.test,,1,0", c.bob, "Cyd,c@plant.test,,1,0"})
            f.write(hex::fromBytes(*cipher.encrypt(QByteArray(line))).toLatin1() + "\r\n");
        f.close();
        if (c.damage) {
            ASSERT_TRUE(damageFile(users, *c.damage));
        }

        Station s(projectDir.path(), runtimeDir.path());
        s.start();
        if (qEnvironmentVariableIsSet("DISPLAY"))
            EXPECT_TRUE(s.waitShown());
        else
            QTest::qWait(5000);  // the start-up's last step comes about two seconds after the readers
        EXPECT_EQ(s.proc().state(), QProcess::Running) << s.proc().readAllStandardError().toStdString();
        EXPECT_EQ(s.boxes(), QStringList{box(QStringLiteral("BRK Kestova"), 0, c.text)});
    }
}

// A damaged op.sec: the station starts with security and the audit trail on, says which file,
// and its audit trail records the start.
TEST_F(ProcessTest, ADamagedSecurityOptionsFileStartsWithSecurityOn) {
    const struct { const char* what; QByteArray content; } cases[] = {
        {"truncated", "False,False,90,Fa"}, {"first line blank", "\r\nFalse,False,90,False,300,False\r\n"}, {"empty", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder, run;
        copyTree(demoFolder(), folder.path());
        QDir(folder.path() + QStringLiteral("/Audit")).removeRecursively();
        QDir().mkpath(folder.path() + QStringLiteral("/Audit"));
        QFile op(folder.path() + QStringLiteral("/Defaults/op.sec"));
        ASSERT_TRUE(op.open(QIODevice::WriteOnly | QIODevice::Truncate));
        op.write(c.content);
        op.close();
        Station s(folder.path(), run.path());
        s.start();
        auto audit = [&] {
            QStringList lines;
            const QDir d(folder.path() + QStringLiteral("/Audit"));
            for (const QString& f : d.entryList(QDir::Files)) {
                QFile a(d.filePath(f));
                if (a.open(QIODevice::ReadOnly)) lines += QString::fromLatin1(a.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            }
            return lines;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return !audit().isEmpty() || s.proc().state() != QProcess::Running; }, 30000));
        ASSERT_EQ(s.proc().state(), QProcess::Running) << s.proc().readAllStandardError().toStdString();
        ASSERT_EQ(audit().size(), 1);
        EXPECT_TRUE(audit()[0].endsWith(QStringLiteral(",Kestova System,System,System Started"))) << audit()[0].toStdString();
        const QStringList boxes = s.boxes();
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("op.sec. The file is damaged or missing.")));
        EXPECT_TRUE(boxes[0].contains(folder.path() + QStringLiteral("/Defaults/op.sec"))) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("Security and the audit trail stay on")));
    }
}

// A FIFO, a folder, a device or a socket in place of a file the start-up reads, or a file far
// past what its format holds: the station names the file as damaged and starts, each reader in
// its own way, and never waits on the FIFO. The stations start side by side.
TEST_F(ProcessTest, FilesThatAreNoPlainFilesAreNamedAndTheStationStarts) {
    struct Case {
        const char* file;  // under Defaults/, or "Modserv.ini" through the environment
        Damage damage;
        const char* named;
    };
    const Case cases[] = {
        {"op.sec", Damage::Pipe, "op.sec. The file is damaged or missing."},
        {"us.sec", Damage::Pipe, "us.sec. The file is damaged or missing."},
        {"usy.sec", Damage::Pipe, "User Rights. The file is damaged or missing."},
        {"tags.tgn", Damage::Pipe, "Tags.tgn. The file is damaged or missing."},
        {"eSmtp.cfg", Damage::Socket, "esmtp.cfg. The file is damaged or missing."},
        {"screens.cfg", Damage::Folder, "screens.cfg. The file is damaged or missing."},
        {"Modserv.ini", Damage::Pipe, "Modserv.ini. The file is damaged or missing."},
        {"Modserv.ini", Damage::Device, "Modserv.ini. The file is damaged or missing."},
        {"Modserv.ini", Damage::Huge, "Modserv.ini. The file is damaged or missing."},
    };
    struct Run {
        std::unique_ptr<QTemporaryDir> project, runtime;
        std::unique_ptr<Station> station;
        std::unique_ptr<FifoWatch> watch;
        QString path;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        Run r;
        r.project = std::make_unique<QTemporaryDir>();
        r.runtime = std::make_unique<QTemporaryDir>();
        copyTree(demoFolder(), r.project->path());
        const bool modserv = QLatin1String(c.file) == QLatin1String("Modserv.ini");
        r.path = r.project->path() + (modserv ? QStringLiteral("/Modserv.ini") : QStringLiteral("/Defaults/") + QLatin1String(c.file));
        QFile good(r.path);
        EXPECT_TRUE(good.open(QIODevice::ReadOnly)) << c.file;
        EXPECT_TRUE(makeDamaged(r.path, good.readAll(), c.damage)) << c.file;
        r.station = std::make_unique<Station>(r.project->path(), r.runtime->path());
        if (modserv) r.station->setEnv(QStringLiteral("KESTOVA_MODSERV_INI"), r.path);
        if (c.damage == Damage::Pipe) r.watch = std::make_unique<FifoWatch>(r.path, std::chrono::seconds(20));
        r.station->start();
        runs.push_back(std::move(r));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        Run& r = runs[i];
        SCOPED_TRACE(std::string(c.file) + ", " + damageName(c.damage));
        if (qEnvironmentVariableIsSet("DISPLAY"))
            EXPECT_TRUE(r.station->waitShown());
        else
            QTest::qWait(5000);
        EXPECT_EQ(r.station->proc().state(), QProcess::Running) << r.station->proc().readAllStandardError().toStdString();
        if (r.watch) {
            EXPECT_FALSE(r.watch->tripped()) << "the station waited on the FIFO";
        }
        const QStringList boxes = r.station->boxes();
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes[0].contains(QLatin1String(c.named))) << boxes[0].toStdString();
        if (QLatin1String(c.file) == QLatin1String("Modserv.ini")) {
            EXPECT_TRUE(boxes[0].endsWith(r.path)) << boxes[0].toStdString();
        }
    }
}
