#include "alarms/emailCls.h"
#include "core/PrivateFiles.h"
#include "core/browseDir.h"
#include "core/fileApiCls.h"
#include "core/fileIoCls.h"
#include "app/projectCommands.h"
#include "logging/frmLogOv.h"
#include "logging/loggingCls.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"
#include "support/MainWindowFixture.h"

#include <csignal>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QFile>
#include <QTimer>

namespace {
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class ProjectTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        main->commsTimer.start();
        // A saved project: the demo's files with one device switched off and no web.cfg.
        copyTree(projectPath(QStringLiteral("Defaults")), projectPath(QStringLiteral("saved")));
        QFile::remove(projectPath(QStringLiteral("saved/web.cfg")));
        QFile::remove(projectPath(QStringLiteral("saved/secV.sec")));
        writeProjectFile(QStringLiteral("saved/secV.sec"), "marker\r\n");
        writeProjectFile(QStringLiteral("saved/commAlmSettings.cfg"), "750,False,False,False,False\r\n");
        writeProjectFile(QStringLiteral("saved/sub/inner.cfg"), "x");
        writeProjectFile(QStringLiteral("Defaults/web.cfg"), "False,\r\n");
        setBrowseForFolderHandler([this](const QString& title, const QString&) {
            browseTitle = title;
            return chosenFolder;
        });
    }
    void TearDown() override {
        setBrowseForFolderHandler({});
        MainWindowTest::TearDown();
    }
    QString chosenFolder;
    QString browseTitle;
};

TEST_F(ProjectTest, GuardsRefuseInOrderEachWithItsMessage) {
    auto* ov = new frmLogOv;
    main->addChild(ov);
    ov->show();
    services->comms->devicesScanComplete = false;
    services->logging->deviceLogActive[kSystemLogSlot] = true;
    EXPECT_FALSE(projectLoadAllowed(*main));
    services->logging->deviceLogActive[kSystemLogSlot] = false;
    EXPECT_FALSE(projectLoadAllowed(*main));
    services->comms->devicesScanComplete = true;
    EXPECT_FALSE(projectLoadAllowed(*main));
    ov->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(projectLoadAllowed(*main));
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].text, QStringLiteral("You can not load a project\r\nwhile logging is active."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Load Project"));
    EXPECT_EQ(boxes[1].title, QStringLiteral("Device Scan"));
    EXPECT_TRUE(boxes[2].text.startsWith(QStringLiteral("This operation is not available while display windows are")));
}

TEST_F(ProjectTest, MarkerFileMustMatchExactly) {
    QFile::rename(projectPath(QStringLiteral("saved/secV.sec")), projectPath(QStringLiteral("saved/SecV.sec")));
    chosenFolder = projectPath(QStringLiteral("saved"));
    loadProject(*main);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The directory chosen was not created by\r\nby application. Please select another directory."));
    EXPECT_TRUE(main->commsTimer.isActive());  // nothing was stopped
    EXPECT_EQ(fileBytes(projectPath(QStringLiteral("Defaults/commAlmSettings.cfg"))).left(3), QByteArray("300"));
}

TEST_F(ProjectTest, LoadCopiesFilesKeepsMissingOnesAndRestartsScanning) {
    chosenFolder = projectPath(QStringLiteral("saved"));
    services->comms->deviceReadCount = 3;
    loadProject(*main);
    EXPECT_EQ(browseTitle, QStringLiteral("Select Kestova Project Folder"));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Project has been loaded! System will now\r\nscan all devices attached to system.")});
    EXPECT_EQ(main->commsTimer.interval(), 750);
    EXPECT_TRUE(main->commsTimer.isActive());
    EXPECT_TRUE(main->guiTimer.isActive());
    EXPECT_TRUE(services->alarmLog->Timer1.isActive());
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("Defaults/web.cfg"))));   // kept
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("Defaults/inner.cfg"))));  // sub-folders not copied
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("Defaults/sub"))));
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("Load Project.unfinished"))));  // a finished load leaves no marker
    for (const char* n : {"us.sec", "op.sec", "uad.sec", "eUsers.cfg", "eSmtp.cfg"})  // copied in for the owner alone
        EXPECT_EQ(QFile::permissions(projectPath(QStringLiteral("Defaults/") + QLatin1String(n))) &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions()) << n;
    EXPECT_EQ(main->statusText(), QStringLiteral("BRK Kestova"));
    EXPECT_FALSE(services->comms->devicesScanComplete);
    EXPECT_EQ(services->comms->deviceReadCount, 0);
}

TEST_F(ProjectTest, AMissingRecipientsFileIsNamedAndFailsTheLoadAndTheRestStillRuns) {
    QFile::remove(projectPath(QStringLiteral("Defaults/eUsers.cfg")));
    QFile::remove(projectPath(QStringLiteral("saved/eUsers.cfg")));
    chosenFolder = projectPath(QStringLiteral("saved"));
    loadProject(*main);
    EXPECT_EQ(boxTexts(), (QStringList{emailCls::recipientsFailedText(),
                                       QStringLiteral("Error opening project!. Select the\r\nFactory Defaults directory as source.")}));
    EXPECT_EQ(main->commsTimer.interval(), 750);  // the readers after it ran
    EXPECT_EQ(services->comms->addressCount, 5);
    EXPECT_TRUE(main->commsTimer.isActive());
    EXPECT_EQ(main->statusText(), QStringLiteral("BRK Kestova:"));
}

TEST_F(ProjectTest, ADamagedRecipientsFileIsNamedAndTheLoadSucceedsWithoutRecipients) {
    services->email->setEUserInfo(emailCls::fullName, 0, QStringLiteral("Earlier"));
    writeProjectFile(QStringLiteral("saved/eUsers.cfg"), "0011\r\n");
    chosenFolder = projectPath(QStringLiteral("saved"));
    loadProject(*main);
    EXPECT_EQ(boxTexts(), (QStringList{emailCls::recipientsDamagedText(1, QStringLiteral("does not decipher")),
                                       QStringLiteral("Project has been loaded! System will now\r\nscan all devices attached to system.")}));
    EXPECT_TRUE(services->email->eUserInfo(emailCls::fullName, 0).isEmpty());
    EXPECT_EQ(main->statusText(), QStringLiteral("BRK Kestova"));
}

TEST_F(ProjectTest, AnyOtherReaderReportsItselfAndTheLoadStillSucceeds) {
    writeProjectFile(QStringLiteral("saved/adu.cfg"), "garbage\r\n");
    chosenFolder = projectPath(QStringLiteral("saved"));
    loadProject(*main);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("adu.cfg"))) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].text, QStringLiteral("Project has been loaded! System will now\r\nscan all devices attached to system."));
}

// A project whose op.sec is damaged never leaves security off after its load.
TEST_F(ProjectTest, ADamagedSecurityOptionsFileLoadsWithSecurityOn) {
    const struct { bool securityBefore; const char* content; } cases[] = {
        {false, ""}, {true, ""}, {false, "False,False,90"}, {false, "\r\nFalse,False,90,False,300,False\r\n"}};
    securityCls& sec = *services->security;
    chosenFolder = projectPath(QStringLiteral("saved"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        sec.Enable21Cfr = c.securityBefore;
        sec.AuditOn = false;
        sec.AuthUser = false;
        sec.CurUserLevel = 3;
        sec.setAdminArray(74, true);
        writeProjectFile(QStringLiteral("saved/op.sec"), c.content);
        services->comms->devicesScanComplete = true;
        boxes.clear();
        loadProject(*main);
        EXPECT_TRUE(sec.Enable21Cfr);
        EXPECT_TRUE(sec.AuditOn);
        EXPECT_TRUE(boxTexts().join('|').contains(QStringLiteral("op.sec. The file is damaged or missing."))) << boxTexts().join('|').toStdString();
    }
}

TEST_F(ProjectTest, WithSecurityOnLoadAndSaveTakeTheSecurityRightAndAreAudited) {
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    securityCls& sec = *services->security;
    sec.Enable21Cfr = true;
    sec.AuditOn = true;
    sec.CurUserLevel = 1;
    sec.CurUserFullName = QStringLiteral("Ada Lovelace");
    sec.setOperArray(74, false);
    chosenFolder = projectPath(QStringLiteral("saved"));
    const QString target = projectsFolder() + QStringLiteral("/P1");
    CommonDialog::setHandler([&](const CommonDialog&, bool) { return std::optional<QString>(target); });
    loadProject(*main);
    saveProject(*main);
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("Access denied to operator level security!"),
                                       QStringLiteral("Access denied to operator level security!")}));
    EXPECT_EQ(main->commsTimer.interval(), 300);  // nothing was loaded
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/tags.tgn")));

    boxes.clear();
    sec.setOperArray(74, true);
    saveProject(*main);
    loadProject(*main);
    CommonDialog::setHandler({});
    EXPECT_EQ(boxTexts().size(), 2) << boxTexts().join('|').toStdString();
    EXPECT_EQ(main->commsTimer.interval(), 750);
    QStringList audit;
    for (const QString& f : QDir(projectPath(QStringLiteral("Audit"))).entryList(QDir::Files))
        audit += textfile::readLines(projectPath(QStringLiteral("Audit/") + f)).value_or(QStringList());
    // The granted right, then what was done.
    ASSERT_EQ(audit.size(), 4) << audit.join('|').toStdString();
    EXPECT_TRUE(audit[0].endsWith(QStringLiteral(",Ada Lovelace,System,Save Project")));
    EXPECT_TRUE(audit[2].endsWith(QStringLiteral(",Ada Lovelace,System,Load Project")));
    EXPECT_TRUE(audit[1].endsWith(QStringLiteral(",Ada Lovelace,System,Project saved to ") + QDir::toNativeSeparators(target)))
        << audit[1].toStdString();
    EXPECT_TRUE(audit[3].endsWith(QStringLiteral(",Ada Lovelace,System,Project loaded from ") + QDir::toNativeSeparators(chosenFolder)))
        << audit[3].toStdString();
    QDir(target).removeRecursively();
}

TEST_F(ProjectTest, SaveCopiesDefaultsAndReportsAFailedCopy) {
    const QString target = projectPath(QStringLiteral("Projects/Line 2"));
    writeProjectFile(QStringLiteral("Projects/Line 2/old.txt"), "keep");
    writeProjectFile(QStringLiteral("Projects/Line 2/tags.tgn"), "stale");
    CommonDialog::setHandler([&](const CommonDialog& d, bool save) {
        EXPECT_TRUE(save);
        EXPECT_EQ(d.dialogTitle, QStringLiteral("Save project as?"));
        EXPECT_EQ(d.initDir, projectsFolder());
        return std::optional<QString>(target);
    });
    saveProject(*main);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Project backup sucessful!")});
    EXPECT_EQ(fileBytes(target + QStringLiteral("/tags.tgn")), fileBytes(projectPath(QStringLiteral("Defaults/tags.tgn"))));
    EXPECT_EQ(fileBytes(target + QStringLiteral("/old.txt")), QByteArray("keep"));

    // A file stands where the project folder should be: nothing can be copied.
    boxes.clear();
    writeProjectFile(QStringLiteral("Projects/blocked"), "file");
    CommonDialog::setHandler([&](const CommonDialog&, bool) { return std::optional<QString>(projectPath(QStringLiteral("Projects/blocked"))); });
    saveProject(*main);
    CommonDialog::setHandler({});
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Error creating project directory!. Directory names must\r\ncontain legal characters for a directory name.")});
}

// Save Project through its menu item, the name typed into the folder the dialog opens in; Load
// Project through its menu item starts in that same folder and loads the project back.
TEST_F(ProjectTest, AProjectSavedWhereSaveOffersIsWhereLoadLooks) {
    QString offered, saved;
    CommonDialog::setHandler([&](const CommonDialog& d, bool) {
        offered = d.initDir;
        saved = d.initDir + QStringLiteral("/Line 3");
        return std::optional<QString>(saved);
    });
    main->item(QStringLiteral("mnuSave"))->trigger();
    CommonDialog::setHandler({});
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Project backup sucessful!")});
    ASSERT_TRUE(QFile::exists(saved + QStringLiteral("/secV.sec")));
    for (const char* n : {"us.sec", "op.sec", "uad.sec", "eUsers.cfg", "eSmtp.cfg"})  // copied out for the owner alone
        EXPECT_EQ(QFile::permissions(saved + QLatin1Char('/') + QLatin1String(n)) &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions()) << n;

    boxes.clear();
    QString start;
    setBrowseForFolderHandler([&](const QString&, const QString& folder) {
        start = folder;
        const QStringList there = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return there.isEmpty() ? QString() : folder + QLatin1Char('/') + there.first();
    });
    main->item(QStringLiteral("mnuOpen"))->trigger();
    EXPECT_EQ(QDir(start).canonicalPath().toStdString(), QDir(offered).canonicalPath().toStdString());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Project has been loaded! System will now\r\nscan all devices attached to system.")});
    // The user's data folder is shared by the tests of this program.
    QDir(saved).removeRecursively();
}

namespace {
// Whether the station's files hold some of project a's and some of project b's where the two differ.
bool filesMixed(const QString& base) {
    int fromA = 0, fromB = 0;
    for (const QString& n : QDir(base + QStringLiteral("/a")).entryList(QDir::Files)) {
        const QByteArray got = fileBytes(base + QStringLiteral("/Defaults/") + n);
        const QByteArray a = fileBytes(base + QStringLiteral("/a/") + n), b = fileBytes(base + QStringLiteral("/b/") + n);
        if (a == b) continue;
        fromA += got == a;
        fromB += got == b;
    }
    return fromA > 0 && fromB > 0;
}
}  // namespace

// Run only as the child of the test below: loads project a into the folder it is given, then
// project b, and kills itself inside that copy at the point it is told: before the first file
// replaces its target ("first"), before the first file of users, rights or mail settings does
// ("private"), before the last file does ("last"), or as soon as the files are a mix of both
// projects ("mixed").
TEST_F(ProjectTest, DISABLED_LoadUnderKillChild) {
    const QString base = qEnvironmentVariable("KESTOVA_LOAD_CHILD");
    const QString at = qEnvironmentVariable("KESTOVA_LOAD_KILL");
    ASSERT_FALSE(base.isEmpty());
    services->fileIo->defaultFilePath = base;
    chosenFolder = base + QStringLiteral("/a");
    services->comms->devicesScanComplete = true;
    loadProject(*main);
    boxes.clear();
    const qsizetype files = QDir(base + QStringLiteral("/b")).entryList(QDir::Files | QDir::Hidden).size();
    int copied = 0;
    fileApiCls::setCopiedHook([&](const QString& name) {
        ++copied;
        if ((at == QLatin1String("first") && copied == 1) || (at == QLatin1String("private") && privatefiles::isPrivate(name)) ||
            (at == QLatin1String("last") && copied == files) || (at == QLatin1String("mixed") && filesMixed(base))) {
            std::printf("cut at %s\n", qPrintable(name));
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    });
    chosenFolder = base + QStringLiteral("/b");
    services->comms->devicesScanComplete = true;
    loadProject(*main);
    fileApiCls::setCopiedHook({});
    FAIL() << "the load of project b was not cut at " << at.toStdString() << " (" << copied << " files copied)";
}

// A load killed half way can leave the files of two projects; the marker it leaves makes the next
// start of the real station say so and write it to the audit trail.
TEST_F(ProjectTest, AnInterruptedLoadIsReportedAtTheNextStart) {
    const QString base = projectPath(QStringLiteral("station"));
    copyTree(demoFolder(), base);
    QDir(base + QStringLiteral("/Audit")).removeRecursively();
    QDir().mkpath(base + QStringLiteral("/Audit"));
    // Two projects that differ in files spread over the set.
    copyTree(base + QStringLiteral("/Defaults"), base + QStringLiteral("/a"));
    copyTree(base + QStringLiteral("/Defaults"), base + QStringLiteral("/b"));
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    put(base + QStringLiteral("/b/commAlmSettings.cfg"), "750,False,False,False,False\r\n");
    put(base + QStringLiteral("/b/secV.sec"), fileBytes(base + QStringLiteral("/a/secV.sec")).replace("\r\n", " \r\n"));
    put(base + QStringLiteral("/b/tags.tgn"), fileBytes(base + QStringLiteral("/a/tags.tgn")).replace("Loop1 PV", "Loop1 PVb"));
    put(base + QStringLiteral("/b/Options.cfg"), fileBytes(base + QStringLiteral("/a/Options.cfg")).replace("Event 1,", "Step 1,"));
    ASSERT_FALSE(filesMixed(base));
    const QString marker = base + QStringLiteral("/Load Project.unfinished");
    // The station's own users, rights and mail settings are its owner's alone; the projects
    // loaded came in readable by all (the demo's files, copied as they are).
    privatefiles::tighten(base + QStringLiteral("/Defaults"));
    const auto openToOthers = [&] {
        QStringList open;
        const QDir d(base + QStringLiteral("/Defaults"));
        for (const QString& n : d.entryList(QDir::Files | QDir::Hidden)) {
            const QString name = n.endsWith(QStringLiteral(".kestova-copy")) ? n.chopped(13) : n;
            if (privatefiles::isPrivate(name) && (QFile::permissions(d.filePath(n)) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)))
                open << n;
        }
        return open;
    };
    ASSERT_EQ(openToOthers(), QStringList());
    for (const char* from : {"/a", "/b"}) {
        const QDir d(base + QLatin1String(from));
        for (const QString& n : d.entryList(QDir::Files))
            QFile::setPermissions(d.filePath(n), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    QProcessEnvironment env = killableChildEnvironment(dir->path() + QStringLiteral("/child-tmp"));
    env.insert(QStringLiteral("KESTOVA_LOAD_CHILD"), base);
    // The child cuts its own load at each point, whatever the speed of the machine.
    for (const char* at : {"first", "private", "last", "mixed"}) {
        env.insert(QStringLiteral("KESTOVA_LOAD_KILL"), QLatin1String(at));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=ProjectTest.DISABLED_LoadUnderKillChild")});
        ASSERT_TRUE(child.waitForStarted(5000));
        ASSERT_TRUE(child.waitForFinished(300000)) << at;
        const QByteArray out = child.readAllStandardOutput();
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << at << ": " << out.toStdString() << child.readAllStandardError().toStdString();
        ASSERT_TRUE(out.contains("cut at ")) << at << ": " << out.toStdString();
        // Wherever the load was cut, no file of users, rights or mail settings was open to others,
        // and the marker is left for the next start.
        EXPECT_EQ(openToOthers().join(QLatin1Char(' ')).toStdString(), "") << at;
        ASSERT_TRUE(QFile::exists(marker)) << at << ": a cut load left no marker";
    }
    ASSERT_TRUE(filesMixed(base));

    // The real station, started on that folder.
    QTemporaryDir runtime;
    QProcessEnvironment stationEnv = QProcessEnvironment::systemEnvironment();
    stationEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    stationEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.path() + QStringLiteral("/config"));
    stationEnv.insert(QStringLiteral("KESTOVA_MSGBOX_LOG"), runtime.path() + QStringLiteral("/boxes.log"));
    stationEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess station;
    station.setProcessEnvironment(stationEnv);
    station.setWorkingDirectory(base);
    station.start(QStringLiteral(KESTOVA_BINARY), {});
    ASSERT_TRUE(station.waitForStarted(10000));
    auto audit = [&] {
        QStringList lines;
        const QDir d(base + QStringLiteral("/Audit"));
        for (const QString& f : d.entryList(QDir::Files)) lines += textfile::readLines(d.filePath(f)).value_or(QStringList());
        return lines;
    };
    const QString boxesPath = runtime.path() + QStringLiteral("/boxes.log");
    const bool audited = QTest::qWaitFor(
        [&] { return (!audit().isEmpty() && fileBytes(boxesPath).endsWith('\n')) || station.state() != QProcess::Running; }, 30000);
    const QByteArray boxesLog = fileBytes(boxesPath);
    station.kill();
    station.waitForFinished(5000);
    ASSERT_TRUE(audited);
    const QString from = QDir::toNativeSeparators(QDir::cleanPath(base + QStringLiteral("/a")));
    const QString fromB = QDir::toNativeSeparators(QDir::cleanPath(base + QStringLiteral("/b")));
    ASSERT_EQ(audit().size(), 1);
    const QString line = audit()[0];
    EXPECT_TRUE(line.endsWith(QStringLiteral(",Kestova System,System,Project load from ") + from +
                              QStringLiteral(" was interrupted. Project files may be mixed.")) ||
                line.endsWith(QStringLiteral(",Kestova System,System,Project load from ") + fromB +
                              QStringLiteral(" was interrupted. Project files may be mixed.")))
        << line.toStdString();
    EXPECT_TRUE(boxesLog.startsWith("Load Project|48|The last project load was interrupted before all files were copied.\\n"))
        << boxesLog.toStdString();
    EXPECT_FALSE(QFile::exists(marker));  // told once
}
