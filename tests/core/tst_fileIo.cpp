/*
 * Checks how fileIoCls cuts path texts, tests for files and folders, and wraps the open and save
 * dialogs. The path tests compare returned texts only, while the existence tests first create real
 * entries in the project folder. The errorLog.csv in that folder serves as evidence: refused texts
 * must leave lines in it, and a cancelled dialog must not create it. The dialog handler is shared
 * by the whole program, so the test that sets it also clears it.
 */
#include "core/fileIoCls.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
struct PathCase {
    const char* in;
    // Ends at the first dot of the last path part, so "Log 1.2.csv" gives "Log 1" and ".csv" gives
    // nothing.
    const char* base;      // GetTheBase / GetFileNameNoExt
    // Dots in folder names don't count: "C:\Proj.A\Run.7.csv" is cut to "C:\Proj.A\Run".
    const char* noExt;     // GfullPathNoExt
    // Keeps the closing separator; a text without any separator comes back whole, as "file.txt"
    // does.
    const char* pathOnly;  // GetPathOnly
    const char* fileName;  // GetFileName
};

// The rows with outer blanks, a doubled separator or a single leading backslash pin down exact
// results: "\Data\Log.csv" comes back whole as its own file name, while "/home/op/..." is cut
// normally.
const PathCase pathCases[] = {
    {"C:\\Data\\Log 1.2.csv", "Log 1", "C:\\Data\\Log 1", "C:\\Data\\", "Log 1.2.csv"},
    {"report", "report", "report", "report", "report"},
    {"C:\\a.b\\file", "file", "C:\\a.b\\file", "C:\\a.b\\", "file"},
    {"C:\\Data\\.csv", "", "C:\\Data\\", "C:\\Data\\", ".csv"},
    {"C:\\Data\\", "", "C:\\Data\\", "C:\\Data\\", ""},
    {"C:\\Proj.A\\Run.7.csv", "Run", "C:\\Proj.A\\Run", "C:\\Proj.A\\", "Run.7.csv"},
    {"file.txt", "file", "file", "file.txt", "file.txt"},
    {"", "", "", "", ""},
    {"\\", "", "\\", "\\", "\\"},
    {" C:\\Data\\Log.csv ", "Log", " C:\\Data\\Log", " C:\\Data\\", "Log.csv"},
    {"\\Data\\Log.csv", "Log", "\\Data\\Log", "\\Data\\", "\\Data\\Log.csv"},
    {"C:\\Data\\\\Log.csv", "Log", "C:\\Data\\\\Log", "C:\\Data\\\\", "\\Log.csv"},
    // Linux paths: an absolute path's leading "/" is a folder like any other.
    {"/home/op/Log Files/Run.2.csv", "Run", "/home/op/Log Files/Run", "/home/op/Log Files/", "Run.2.csv"},
};
}  // namespace

TEST_F(StationTest, PathFunctionsCutTextOnly) {
    const fileIoCls& f = *services->fileIo;
    for (const PathCase& c : pathCases) {
        const QString in = QString::fromLatin1(c.in);
        // Names the input in a failure message, since the loop runs on after a failed EXPECT.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(f.GetTheBase(in), QString::fromLatin1(c.base));
        EXPECT_EQ(f.GetFileNameNoExt(in), QString::fromLatin1(c.base));
        EXPECT_EQ(f.GfullPathNoExt(in), QString::fromLatin1(c.noExt));
        EXPECT_EQ(f.GetPathOnly(in), QString::fromLatin1(c.pathOnly));
        EXPECT_EQ(f.GetFileName(in), QString::fromLatin1(c.fileName));
    }
}

TEST_F(StationTest, FileNameExtensionAndOverlongTexts) {
    const fileIoCls& f = *services->fileIo;
    EXPECT_EQ(f.GetFileNameExt(QStringLiteral("C:\\Data\\Log 1.2.csv")), QStringLiteral("csv"));
    // With no dot in the text, the last path part itself is returned as the extension.
    EXPECT_EQ(f.GetFileNameExt(QStringLiteral("C:\\Data\\report")), QStringLiteral("report"));
    EXPECT_EQ(f.GetFileNameExt(QStringLiteral("C:\\Data\\")), QString());
    EXPECT_EQ(f.GetTheBase(QString(40000, QLatin1Char('a'))), QString());
    // Both refusals leave a line in the error log.
    QFile log(projectPath(QStringLiteral("errorLog.csv")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    EXPECT_TRUE(lines[0].contains("in function fileIoCls - clsFileIO.clsFileIO.GetFileNameExt occurred."));
    EXPECT_TRUE(lines[1].contains("in function fileIoCls - clsFileIO.GetTheBase occurred."));
}

TEST_F(StationTest, ExistenceTests) {
    const fileIoCls& f = *services->fileIo;
    writeProjectFile(QStringLiteral("a.csv"), "x");
    writeProjectFile(QStringLiteral(".hidden.csv"), "x");
    // A folder named like a file, to show that FileExist goes by the kind of entry and not by its
    // name.
    QDir(dir->path()).mkdir(QStringLiteral("old.csv"));
    EXPECT_TRUE(f.FileExist(projectPath(QStringLiteral("a.csv"))));
    // A wildcard counts as existing when a file matches it; here a.csv does.
    EXPECT_TRUE(f.FileExist(projectPath(QStringLiteral("*.csv"))));
    EXPECT_FALSE(f.FileExist(projectPath(QStringLiteral(".hidden.csv"))));
    EXPECT_FALSE(f.FileExist(projectPath(QStringLiteral("old.csv"))));
    EXPECT_FALSE(f.FileExist(projectPath(QStringLiteral("none/x.csv"))));
    EXPECT_TRUE(f.DirExists(dir->path()));
    EXPECT_FALSE(f.DirExists(projectPath(QStringLiteral("a.csv"))));
    EXPECT_FALSE(f.DirExists(projectPath(QStringLiteral("missing"))));
}

TEST_F(StationTest, SharedDialogCancelReturnsEmptyAndLogsNothing) {
    CommonDialog::setHandler([](const CommonDialog&, bool) { return std::optional<QString>(); });
    EXPECT_EQ(services->fileIo->openFile(QStringLiteral("Schedule Files(*.txt)|*.txt"), QStringLiteral("Open"), QString(), dir->path()), QString());
    EXPECT_EQ(services->fileIo->saveFile(QStringLiteral("Schedules(*.txt)|*.txt"), QStringLiteral("Save"), QStringLiteral("Default.txt"), dir->path()), QString());
    EXPECT_FALSE(QFileInfo::exists(projectPath(QStringLiteral("errorLog.csv"))));
    // The dialog keeps settings from one use to the next.
    QString seenExt;
    CommonDialog::setHandler([&](const CommonDialog& d, bool) { seenExt = d.defaultExt; return std::optional<QString>(QStringLiteral("/x/y.txt")); });
    EXPECT_EQ(services->fileIo->openFile(QString(), QString(), QString(), QString()), QStringLiteral("/x/y.txt"));
    // The last call passed only empty texts, so "txt" is left from the earlier calls.
    EXPECT_EQ(seenExt, QStringLiteral("txt"));
    // The handler holds a reference to the local seenExt and must not outlive this test.
    CommonDialog::setHandler({});
}
