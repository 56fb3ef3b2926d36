#include "core/fileApiCls.h"
#include "core/windowApiCls.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

TEST_F(StationTest, CopyFilesCopiesFilesOnlyAndReplacesOldCopies) {
    fileApiCls& api = *services->fileApi;
    for (const char* n : {"src/a.cfg", "src/b.cfg", "src/c.txt", "src/sub/inner.cfg"}) writeProjectFile(QString::fromLatin1(n), "new");
    writeProjectFile(QStringLiteral("dst/a.cfg"), "old");
    const QString src = projectPath(QStringLiteral("src/")), dst = projectPath(QStringLiteral("dst/"));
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
    EXPECT_EQ(api.AllFiles(projectPath(QStringLiteral("empty/"))), QStringList{QString()});
    writeProjectFile(QStringLiteral("logs/a.csv"), "1");
    QDir(dir->path()).mkpath(QStringLiteral("logs/old.csv"));
    const QString logs = projectPath(QStringLiteral("logs"));
    EXPECT_EQ(api.findfilesapi(logs, QStringLiteral("*.csv")), QStringList{logs + QStringLiteral("/a.csv")});
    EXPECT_EQ(api.findfilesapi(logs + QLatin1Char('/'), QStringLiteral("*.csv")), QStringList{logs + QStringLiteral("/a.csv")});
    EXPECT_EQ(api.findfilesapi(projectPath(QStringLiteral("empty")), QStringLiteral("*.csv")), QStringList{QStringLiteral("Directory")});
    EXPECT_EQ(api.findfilesapi(logs, QStringLiteral("old*")), QStringList{});  // only folders matched
    EXPECT_EQ(api.AllFiles(logs + QStringLiteral("/*.csv")), QStringList{QStringLiteral("a.csv")});
}

TEST_F(StationTest, FindStringInFileCountsBytesFromOne) {
    fileApiCls& api = *services->fileApi;
    writeProjectFile(QStringLiteral("abc.txt"), "abcabc");
    writeProjectFile(QStringLiteral("empty.txt"), "");
    const QString f = projectPath(QStringLiteral("abc.txt"));
    const struct { const char* find; const char* pos; } cases[] = {{"ca", "3"}, {"CA", "0"}, {"", "1"}, {"abc", "1"}, {"cabc", "3"}, {"x", "0"}};
    for (const auto& c : cases) EXPECT_EQ(api.findStringInFileAPI(f, QString::fromLatin1(c.find)), QString::fromLatin1(c.pos)) << c.find;
    EXPECT_EQ(api.findStringInFileAPI(projectPath(QStringLiteral("empty.txt")), QStringLiteral("a")), QStringLiteral("0"));
    EXPECT_EQ(api.findStringInFileAPI(projectPath(QStringLiteral("missing.txt")), QStringLiteral("a")), QString());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST(IdleTime, RoundsHalvesToEvenAndWraps) {
    const struct { uint32_t last, now; int32_t seconds; } cases[] = {
        {0, 1500, 2}, {0, 2500, 2}, {0, 400, 0}, {1000, 91400, 90}, {0xFFFFFC18u, 500, 2}};  // 1.5 s across the wrap
    for (const auto& c : cases) EXPECT_EQ(windowApiCls::idleSeconds(c.last, c.now), c.seconds) << c.now;
}
