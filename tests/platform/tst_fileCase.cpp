// Project paths are found whatever the letter case of their parts on disk.
#include "platform/files/FileCase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FileCase, PartsTakeTheSpellingOnDiskAndMissingPartsStayAsWritten) {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath(QStringLiteral("DEFAULTS/Sub"));
    QFile(root + QStringLiteral("/DEFAULTS/UserAlarms.CFG")).open(QIODevice::WriteOnly);
    QFile(root + QStringLiteral("/DEFAULTS/tags.tgn")).open(QIODevice::WriteOnly);
    const struct {
        const char* relative;
        const char* expected;
    } cases[] = {
        {"/Defaults/userAlarms.cfg", "/DEFAULTS/UserAlarms.CFG"},
        {"\\defaults\\TAGS.TGN", "/DEFAULTS/tags.tgn"},
        {"DEFAULTS/tags.tgn", "/DEFAULTS/tags.tgn"},          // as written
        {"/Defaults/new.cfg", "/DEFAULTS/new.cfg"},           // a file a writer creates
        {"/Alarm Logs/x.alf", "/Alarm Logs/x.alf"},           // a missing folder and below it
        {"/defaults/sub/", "/DEFAULTS/Sub/"},                 // a trailing separator stays
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filecase::under(root, QLatin1String(c.relative)), root + QLatin1String(c.expected)) << c.relative;
}
