/*
 * Runs the station's start-up through the splash window's load() and checks the main window, the
 * services and the files in the test's own project folder. The main window exists once load()
 * returns, but the running timers and the alarm window come later from the event loop, so tests
 * that need those wait for them. Message boxes and exit codes collect in lists that the tests
 * read. A test that starts the station again must first delete the main window, clear
 * services->shell and release the instance lock.
 */
#include "alarms/AduCardCls.h"
#include "alarms/AlarmLog.h"
#include "alarms/WebPageCls.h"
#include "alarms/alarmCls.h"
#include "alarms/emailCls.h"
#include "comms/ctrlDataCls.h"
#include "core/fileIoCls.h"
#include "comms/commsCls.h"
#include "core/ProcessExit.h"
#include "core/frmLogger.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "platform/widgets/Twips.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QTableWidget>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

// Extends the station fixture with process-wide state that a start touches: the runtime directory,
// the working directory and the exit handler.
class StartupTest : public StationTest {
protected:
    // The base set-up goes first, because dir and services come from it.
    void SetUp() override {
        StationTest::SetUp();
        // What the start places in the user's runtime directory lands in the test's folder, apart
        // from a station that the same user may have running.
        qputenv("XDG_RUNTIME_DIR", dir->path().toLocal8Bit());
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir->path());
        // An exit request only adds its code to the list, so the test process lives on after a
        // confirmed close. The handler holds this fixture's pointer, so TearDown has to remove it.
        processexit::setHandler([this](int code) { exitCodes << code; });
    }
    // The handler goes first, then the working directory leaves the project folder, then the
    // windows are deleted while the services still exist. The base tear-down has to stay last.
    void TearDown() override {
        processexit::setHandler({});
        QDir::setCurrent(oldCwd);
        // A splash whose start-up has not run yet would run it on the next test's main window.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmSplash*>(w)) delete w;
        // Deleting a null pointer does nothing, so this also suits a test that never got a main
        // window.
        delete stationMainWindow();
        StationTest::TearDown();
    }
    QString oldCwd;
    // Codes of the requested exits in order; empty means that no exit was asked for.
    QList<int> exitCodes;
};

// Follows one run from the splash to the confirmed exit. The checks before the wait describe the
// state load() leaves behind, those after it the finished start.
TEST_F(StartupTest, FullStartOnTheDemoProject) {
    copyDemoDefaults();
    // The test does not delete the splash; if it is still a top-level window at the end, TearDown
    // does.
    auto* splash = new frmSplash(*services);
    splash->load();
    EXPECT_TRUE(boxes.isEmpty()) << (boxes.isEmpty() ? "" : boxes[0].text.toStdString());
    frmMain* main = stationMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(splash->theCount, 1);
    EXPECT_EQ(splash->versionLab->text(), QStringLiteral("Version 1.20.0"));
    EXPECT_FALSE(main->isVisible());  // hidden until the first child shows
    EXPECT_FALSE(main->commsTimer.isActive());
    EXPECT_EQ(services->comms->addressCount, 5);
    EXPECT_EQ(main->commsTimer.interval(), 300);

    // Waits for both conditions, so the checks below hold whichever of the two comes about first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->alarmLog != nullptr && main->commsTimer.isActive(); }, 5000));
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("BRK Kestova"));
    EXPECT_TRUE(services->logger->isMinimized());
    EXPECT_TRUE(services->alarmLog->isMinimized());
    EXPECT_EQ(services->alarmLog->statusText(), QStringLiteral("Total number of system alarms is 0"));
    EXPECT_EQ(services->alarmLog->Grid1->rowCount(), 0);
    EXPECT_TRUE(main->guiTimer.isActive());
    EXPECT_TRUE(services->alarmLog->Timer1.isActive());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());

    // The exit asks first; No leaves everything running.
    nextAnswer = msg::No;
    main->close();
    EXPECT_TRUE(main->commsTimer.isActive());
    EXPECT_TRUE(exitCodes.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Exit - are you sure?"));
    EXPECT_EQ(boxes[0].style, msg::Question | msg::YesNo);
    nextAnswer = msg::Yes;
    main->close();
    // Exactly one code: had the close answered with No also asked for an exit, the list would hold
    // two.
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_FALSE(main->commsTimer.isActive());
    EXPECT_FALSE(main->multiLogTimer.isActive());
    EXPECT_TRUE(services->alarmLog->isMinimized());  // the alarm window only minimises
}

TEST_F(StartupTest, AlarmWindowDefaultsToCentredInTheClientArea) {
    copyDemoDefaults();
    auto* splash = new frmSplash(*services);
    splash->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->alarmLog != nullptr; }, 5000));
    // The start leaves this window minimised, so its ordinary size can be read only after this
    // call. expandedTo() below takes the larger width and the larger height separately, so wide
    // columns can raise the width while the height stays at its default.
    services->alarmLog->showNormal();
    // Its default size, or what its columns need when that is more.
    EXPECT_EQ(services->alarmLog->size(), QSize(twips::toPx(8790), twips::toPx(3165)).expandedTo(services->alarmLog->minimumSizeHint()));
}

// A damaged op.sec starts the station with security and the audit trail on, and says which file.
TEST_F(StartupTest, SystemStartedIsAuditedOnlyWithSecurityAndAuditOn) {
    // The first and fourth fields are the two switches. Rows one and two turn on just one of them
    // and expect no audit line, row three turns on both and expects one. In the fifth row the
    // second line has both switches False, so the expected audit line shows that it was not taken
    // as the settings.
    const struct { const char* content; int lines; bool damaged; } cases[] = {
        {"False,False,90,True,300,False\r\n", 0, false},
        {"True,False,90,False,300,False\r\n", 0, false},
        {"True,False,90,True,300,False\r\n", 1, false},
        {"False,False,9", 1, true},                              // truncated
        {"\r\nFalse,False,90,False,300,False\r\n", 1, true},  // first line blank
        {"", 1, true},                                           // empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        copyDemoDefaults();
        // Emptied so that a pass counts only the lines of its own start.
        QDir(projectPath(QStringLiteral("Audit"))).removeRecursively();
        QDir().mkpath(projectPath(QStringLiteral("Audit")));
        writeProjectFile(QStringLiteral("Defaults/op.sec"), QByteArray(c.content));
        // Takes back the previous start, so that the next splash can build a new main window and
        // take the instance lock.
        delete stationMainWindow();
        services->shell = nullptr;
        services->instanceLock.release();
        boxes.clear();
        auto* splash = new frmSplash(*services);
        splash->load();
        // Read straight after load() with no event loop in between, so the audit line has to be on
        // disk by then.
        const QStringList files = QDir(projectPath(QStringLiteral("Audit"))).entryList(QDir::Files);
        QStringList lines;
        // Lines of all files are joined, so no audit file name is assumed; a file that cannot be
        // read adds none.
        for (const QString& f : files) lines += textfile::readLines(projectPath(QStringLiteral("Audit/") + f)).value_or(QStringList());
        // Must stop the test on a mismatch, as lines[0] below needs a list that is not empty.
        ASSERT_EQ(lines.size(), c.lines);
        if (c.lines) {
            EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",Kestova System,System,System Started")));
        }
        if (c.damaged) {
            EXPECT_TRUE(services->security->Enable21Cfr);
            EXPECT_TRUE(services->security->AuditOn);
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].text.contains(projectPath(QStringLiteral("Defaults/op.sec")))) << boxes[0].text.toStdString();
        } else {
            EXPECT_TRUE(boxes.isEmpty());
        }
        // Deleted before the deferred part of its start-up can run, since the next pass deletes
        // the main window.
        delete splash;
    }
}

// A project copied from a station whose file names ignore letter case may spell them otherwise:
// the station reads and writes the files it has.
TEST_F(StartupTest, FullStartFindsTheProjectFilesWhateverTheirLetterCase) {
    // The whole demo is copied, not only Defaults, because the Web and Alarm Logs folders are
    // renamed below as well.
    copyTree(demoFolder(), dir->path());
    // Content of its own in the files, written under their usual names by the station's writers.
    Services& s = *services;
    s.alarm->softAlarms[0] = SoftAlarm{1, 7, SoftAlarmType::High, 55.5, 1.5, QStringLiteral("Door open"), 3};
    s.email->setEUserInfo(emailCls::fullName, 0, QStringLiteral("Ann Smith"));
    // Starts at 1 so that the full name set above is kept.
    for (int f = 1; f < emailCls::FieldCount; ++f) s.email->setEUserInfo(f, 0, QStringLiteral("1"));
    s.aduCard->setSettings({3, 1, true, false, 5});
    ASSERT_TRUE(s.alarm->writeUserAlarms());
    ASSERT_TRUE(s.email->writeEUsers());
    ASSERT_TRUE(s.aduCard->writeAlmCardSettings());
    const QStringList alarms = formatUserAlarms(s.alarm->softAlarms);
    const QString relay = formatAduCfg(s.aduCard->settings());
    // Memory is cleared after the expected texts are taken, so a match after the start can come
    // only from the files.
    s.alarm->softAlarms = {};
    s.email->setEUserInfo(emailCls::fullName, 0, QString());
    s.aduCard->setSettings({});

    QDir project(dir->path());
    ASSERT_TRUE(project.rename(QStringLiteral("Defaults"), QStringLiteral("DEFAULTS")));
    ASSERT_TRUE(project.rename(QStringLiteral("Alarm Logs"), QStringLiteral("alarm logs")));
    ASSERT_TRUE(project.rename(QStringLiteral("Web"), QStringLiteral("web")));
    QDir defaults(project.filePath(QStringLiteral("DEFAULTS")));
    // The two names of a pair differ in letter case alone.
    const QList<std::pair<const char*, const char*>> renamed{
        {"userAlarms.cfg", "UserAlarms.CFG"}, {"eUsers.cfg", "EUSERS.cfg"},       {"web.cfg", "Web.Cfg"},
        {"adu.cfg", "ADU.CFG"},               {"tags.tgn", "Tags.TGN"},           {"ctrlNum.cfg", "CTRLNUM.cfg"},
        {"OptionsEnable.cfg", "optionsenable.cfg"}, {"screens.cfg", "Screens.cfg"}, {"us.sec", "US.SEC"},
        {"commAlmSettings.cfg", "commalmsettings.CFG"}};
    // A rename fails when its source is missing, so this also proves that each file was there
    // under its usual name.
    for (const auto& [from, to] : renamed) ASSERT_TRUE(defaults.rename(QLatin1String(from), QLatin1String(to))) << from;

    auto* splash = new frmSplash(s);
    splash->load();
    EXPECT_TRUE(boxes.isEmpty()) << (boxes.isEmpty() ? "" : boxes[0].text.toStdString());
    ASSERT_NE(stationMainWindow(), nullptr);
    // An empty message list would not prove that the files were read, so values loaded from them
    // are compared too.
    EXPECT_EQ(s.comms->addressCount, 5);
    EXPECT_TRUE(s.ctrlData->optionEnabled(0, 0));
    EXPECT_TRUE(s.webPage->webServerActive);
    // The folder is reported as it is spelt on disk, "web", not as the usual "Web".
    EXPECT_EQ(s.webPage->webServerDir, project.filePath(QStringLiteral("web")));
    EXPECT_EQ(formatUserAlarms(s.alarm->softAlarms), alarms);
    EXPECT_EQ(formatAduCfg(s.aduCard->settings()), relay);
    EXPECT_EQ(s.email->eUserInfo(emailCls::fullName, 0), QStringLiteral("Ann Smith"));

    // Writers replace the files that are there instead of adding twins in another case.
    ASSERT_TRUE(s.alarm->writeUserAlarms());
    s.alarm->almLogActive = true;
    s.alarm->writeAlmLog(QStringLiteral("Oven,High"), QStringLiteral("Alarm"));
    // The filter ignores case, so a new "Defaults" beside "DEFAULTS" would give two entries and
    // fail.
    EXPECT_EQ(project.entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(QStringLiteral("defaults"), Qt::CaseInsensitive),
              QStringList{QStringLiteral("DEFAULTS")});
    // QDir matches name patterns without regard to case by default, so a twin userAlarms.cfg
    // beside UserAlarms.CFG would be listed too.
    EXPECT_EQ(defaults.entryList({QStringLiteral("*alarms.cfg")}), QStringList{QStringLiteral("UserAlarms.CFG")});
    // Holds only on a file system that tells letter case apart; elsewhere "alarm logs" would
    // answer to this name.
    EXPECT_FALSE(project.exists(QStringLiteral("Alarm Logs")));
    EXPECT_EQ(QDir(project.filePath(QStringLiteral("alarm logs"))).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << (boxes.isEmpty() ? "" : boxes[0].text.toStdString());
}

// A project copied in with `cp -r` brings its users, rights and mail settings as they were
// (the demo's are readable by all): the start makes each that others may read or write its
// owner's alone again, and leaves the other files, and a mode stricter than that, as they are. The
// files' names may be spelt in any letter case.
TEST_F(StartupTest, TheStartMakesUsersRightsAndMailSettingsTheOwnersAlone) {
    // Modes are octal. 0640 loses the group's read right and becomes 0600, while 0400 already
    // belongs to the owner alone and must not be widened to 0600. The last two files are outside
    // the protected set, so even 0666 stays.
    const struct {
        const char* file;
        int before, after;
    } cases[] = {
        {"us.sec", 0644, 0600},     {"op.sec", 0604, 0600},      {"usy.sec", 0640, 0600},    {"uop.sec", 0666, 0600},
        {"usu.sec", 0660, 0600},    {"uad.sec", 0400, 0400},     {"secV.sec", 0602, 0600},   {"eUsers.cfg", 0644, 0600},
        {"eSmtp.cfg", 0606, 0600},  {"tags.tgn", 0644, 0644},    {"screens.cfg", 0666, 0666},
    };
    const struct {
        const char* defaults;
        bool renamed;
    } spellings[] = {{"Defaults", false}, {"DEFAULTS", true}};
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling.defaults);
        // Both spellings are removed, so that the second pass does not find the first one's folder
        // beside its own.
        QDir(projectPath(QStringLiteral("Defaults"))).removeRecursively();
        QDir(projectPath(QStringLiteral("DEFAULTS"))).removeRecursively();
        copyDemoDefaults();
        if (spelling.renamed) {
            ASSERT_TRUE(QDir(dir->path()).rename(QStringLiteral("Defaults"), QStringLiteral("DEFAULTS")));
        }
        const QString folder = projectPath(QLatin1String(spelling.defaults));
        // In the renamed pass "eUsers.cfg" becomes "EUSERS.CFG"; otherwise the name is unchanged.
        auto name = [&](const char* file) { return spelling.renamed ? QString::fromLatin1(file).toUpper() : QString::fromLatin1(file); };
        for (const auto& c : cases) {
            if (spelling.renamed) {
                ASSERT_TRUE(QDir(folder).rename(QLatin1String(c.file), name(c.file)));
            }
            // Set explicitly, because the modes of copied files depend on the demo's own; chmod()
            // is not subject to the umask.
            ASSERT_EQ(::chmod(QFile::encodeName(folder + QLatin1Char('/') + name(c.file)).constData(), mode_t(c.before)), 0);
        }
        delete stationMainWindow();
        services->shell = nullptr;
        services->instanceLock.release();
        auto* splash = new frmSplash(*services);
        splash->load();
        // Checked right after load(), so the modes have to be tightened before it returns, not in
        // the deferred part of the start.
        for (const auto& c : cases) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(folder + QLatin1Char('/') + name(c.file)).constData(), &st), 0) << c.file;
            // The mask drops the file type bits: a regular file's 0100600 is compared as 0600. The
            // setuid, setgid and sticky bits stay in the comparison.
            EXPECT_EQ(int(st.st_mode & 07777), c.after) << c.file;
        }
        delete splash;
    }
}
