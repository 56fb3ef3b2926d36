/*
 * Tries the station's file helpers on real files in a temporary project folder, and the idle time
 * sum on plain numbers. The last test checks that a copy broken off at any moment leaves whole
 * files behind. For that it starts this same program as a child, with a filter that picks the
 * disabled test which copies without end, and kills it again and again. The child learns its
 * folder from an environment variable.
 */
#include "core/PrivateFiles.h"
#include "core/fileApiCls.h"
#include "core/windowApiCls.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

TEST_F(StationTest, CopyFilesCopiesFilesOnlyAndReplacesOldCopies) {
    fileApiCls& api = *services->fileApi;
    for (const char* n : {"src/a.cfg", "src/b.cfg", "src/c.txt", "src/sub/inner.cfg"}) writeProjectFile(QString::fromLatin1(n), "new");
    // An older copy with other content, so that reading "new" later proves it was replaced.
    writeProjectFile(QStringLiteral("dst/a.cfg"), "old");
    const QString src = projectPath(QStringLiteral("src/")), dst = projectPath(QStringLiteral("dst/"));
    // Three files and one folder make 4. The pattern *.* takes in names without a dot as well,
    // such as sub.
    EXPECT_EQ(api.rgbCopyFiles(src, dst, QStringLiteral("*.*")), 4);  // the sub-folder counts, but is not copied
    QFile a(dst + QStringLiteral("a.cfg"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("new"));
    EXPECT_TRUE(QFile::exists(dst + QStringLiteral("c.txt")));
    EXPECT_FALSE(QDir(dst + QStringLiteral("sub")).exists());
    EXPECT_TRUE(boxes.isEmpty());

    EXPECT_EQ(api.rgbCopyFiles(dst, projectPath(QStringLiteral("other/")), QStringLiteral("*.nts")), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("No *.nts files found."));
}

TEST_F(StationTest, FolderListings) {
    fileApiCls& api = *services->fileApi;
    QDir(dir->path()).mkpath(QStringLiteral("empty"));
    // An empty folder gives one empty string, not an empty list, so a caller cannot go by the
    // list's size.
    EXPECT_EQ(api.AllFiles(projectPath(QStringLiteral("empty/"))), QStringList{QString()});
    writeProjectFile(QStringLiteral("logs/a.csv"), "1");
    // A folder whose name fits the pattern, to show that folders are left out.
    QDir(dir->path()).mkpath(QStringLiteral("logs/old.csv"));
    const QString logs = projectPath(QStringLiteral("logs"));
    EXPECT_EQ(api.findfilesapi(logs, QStringLiteral("*.csv")), QStringList{logs + QStringLiteral("/a.csv")});
    EXPECT_EQ(api.findfilesapi(logs + QLatin1Char('/'), QStringLiteral("*.csv")), QStringList{logs + QStringLiteral("/a.csv")});
    // With no match at all the list holds the one word Directory, which a caller must not take for
    // a path. The next check differs: there a folder matched, and the list is empty.
    EXPECT_EQ(api.findfilesapi(projectPath(QStringLiteral("empty")), QStringLiteral("*.csv")), QStringList{QStringLiteral("Directory")});
    EXPECT_EQ(api.findfilesapi(logs, QStringLiteral("old*")), QStringList{});  // only folders matched
    // AllFiles gives bare names, where findfilesapi gives whole paths.
    EXPECT_EQ(api.AllFiles(logs + QStringLiteral("/*.csv")), QStringList{QStringLiteral("a.csv")});
}

TEST_F(StationTest, FindStringInFileCountsBytesFromOne) {
    fileApiCls& api = *services->fileApi;
    writeProjectFile(QStringLiteral("abc.txt"), "abcabc");
    writeProjectFile(QStringLiteral("empty.txt"), "");
    const QString f = projectPath(QStringLiteral("abc.txt"));
    // In abcabc, ca starts at the third byte, so the answer is 3. Case counts, 0 means not found,
    // and an empty search text is found at 1.
    const struct { const char* find; const char* pos; } cases[] = {{"ca", "3"}, {"CA", "0"}, {"", "1"}, {"abc", "1"}, {"cabc", "3"}, {"x", "0"}};
    for (const auto& c : cases) EXPECT_EQ(api.findStringInFileAPI(f, QString::fromLatin1(c.find)), QString::fromLatin1(c.pos)) << c.find;
    EXPECT_EQ(api.findStringInFileAPI(projectPath(QStringLiteral("empty.txt")), QStringLiteral("a")), QStringLiteral("0"));
    // A file that cannot be read gives an empty text, which differs from the 0 of a search without
    // a find.
    EXPECT_EQ(api.findStringInFileAPI(projectPath(QStringLiteral("missing.txt")), QStringLiteral("a")), QString());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST(IdleTime, RoundsHalvesToEvenAndWraps) {
    // Times are in milliseconds: 1500 is 1.5 s and goes to 2, while 2500 is 2.5 s and also goes to
    // 2, the even neighbour. The last start lies 1000 below the 32-bit wrap, so 1000 + 500 gives
    // 1500 again.
    const struct { uint32_t last, now; int32_t seconds; } cases[] = {
        {0, 1500, 2}, {0, 2500, 2}, {0, 400, 0}, {1000, 91400, 90}, {0xFFFFFC18u, 500, 2}};  // 1.5 s across the wrap
    for (const auto& c : cases) EXPECT_EQ(windowApiCls::idleSeconds(c.last, c.now), c.seconds) << c.now;
}

// Run only as the child of the test below: copies two versions of a project over one folder,
// again and again, until it is killed.
TEST(CopyUnderKill, DISABLED_Child) {
    const QString base = qEnvironmentVariable("KESTOVA_COPY_CHILD");
    // Without the variable the paths below would start at the root folder, so the test stops
    // before it copies.
    ASSERT_FALSE(base.isEmpty());
    fileApiCls api;
    // Even rounds copy a and odd rounds b, so each file in dst keeps changing between the two
    // contents.
    for (int i = 0;; ++i) api.rgbCopyFiles(base + (i % 2 ? QStringLiteral("/b/") : QStringLiteral("/a/")), base + QStringLiteral("/dst/"), QStringLiteral("*.*"));
}

TEST_F(StationTest, AKilledCopyNeverLeavesAFileMissingOrHalfWritten) {
    const QString base = dir->path();
    // Different letters and different lengths, so a file cut short or mixed from both equals
    // neither.
    QByteArray a(64 * 1024, 'a'), b(48 * 1024, 'b');
    const QStringList names{"tags.tgn", "eUsers.cfg", "op.sec", "us.sec", "ctrlNum.cfg", "screens.cfg"};
    // The sources readable by all, as a project copied in with `cp -r` leaves them; the
    // station's own users, rights and mail settings its owner's alone.
    const auto mode = [](const QString& path) {
        struct stat st {};
        // Permission bits without the file type, or -1 if the file cannot be looked up, which
        // equals no expected mode.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const QString& n : names) {
        writeProjectFile(QStringLiteral("a/") + n, a);
        writeProjectFile(QStringLiteral("b/") + n, b);
        // Each file is in place before the first kill, so one found missing later was lost by a
        // copy.
        writeProjectFile(QStringLiteral("dst/") + n, a);
        for (const char* sub : {"/a/", "/b/"}) ::chmod(QFile::encodeName(base + QLatin1String(sub) + n).constData(), 0644);
        ::chmod(QFile::encodeName(base + QStringLiteral("/dst/") + n).constData(), privatefiles::isPrivate(n) ? 0600 : 0644);
    }
    QProcessEnvironment env = killableChildEnvironment(base + QStringLiteral("/child-tmp"));
    env.insert(QStringLiteral("KESTOVA_COPY_CHILD"), base);
    // A fixed seed gives the same series of delays in each run.
    QRandomGenerator rng(7);
    for (int round = 0; round < 30; ++round) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=CopyUnderKill.DISABLED_Child")});
        ASSERT_TRUE(child.waitForStarted(5000));
        // Waits 100 to 249 ms, so that the kills fall at different points of the copying.
        QTest::qWait(100 + int(rng.bounded(150)));
        child.kill();
        child.waitForFinished(5000);
        for (const QString& n : names) {
            QFile f(base + QStringLiteral("/dst/") + n);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << round << " " << n.toStdString() << " is missing";
            const QByteArray got = f.readAll();
            ASSERT_TRUE(got == a || got == b) << round << " " << n.toStdString() << " holds " << got.size() << " bytes";
            // Never readable by others for a moment, nor a copy of one cut short; the others
            // take their source's mode.
            EXPECT_EQ(mode(f.fileName()), privatefiles::isPrivate(n) ? 0600 : 0644) << round << " " << n.toStdString();
            const QString cut = f.fileName() + QStringLiteral(".kestova-copy");
            // A part file left by the kill is allowed, but for a private name it must give group
            // and others no rights at all.
            if (privatefiles::isPrivate(n) && QFile::exists(cut)) {
                EXPECT_EQ(mode(cut) & 077, 0) << round << " " << n.toStdString() << " cut short";
            }
        }
    }
    // The next copy clears what a killed one left.
    fileApiCls().rgbCopyFiles(base + QStringLiteral("/a/"), base + QStringLiteral("/dst/"), QStringLiteral("*.*"));
    // Hidden files are counted too, so a leftover part file of any name would raise the number
    // above six.
    EXPECT_EQ(QDir(base + QStringLiteral("/dst")).entryList(QDir::Files | QDir::Hidden).size(), names.size());
}
