// Whole-file saves: what the next save clears of what a killed one left behind.
#include "alarms/WebPageCls.h"
#include "alarms/emailCls.h"
#include "platform/files/TextFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace {
void backdate(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}
QStringList namesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
}  // namespace

// A save killed between writing its temporary and renaming it (where the file system has no
// unnamed temporary files) leaves "<name>.XXXXXX" beside the file: the next save of that file
// removes those no save has touched for minutes, and nothing else.
TEST_F(StationTest, StaleTemporariesOfKilledSavesGoAtTheNextSaveOfTheirFile) {
    const QString defaults = projectPath(QStringLiteral("Defaults"));
    const QStringList stale{QStringLiteral("eSmtp.cfg.QwErTy"), QStringLiteral("eSmtp.cfg.aBcdef")};
    const QStringList kept{QStringLiteral("eSmtp.cfg.backup"),  QStringLiteral("eSmtp.cfg.Backup"),  // the user's own
                           QStringLiteral("eSmtp.cfg.BACKUP"),  QStringLiteral("eSmtp.cfg.QwErTy7"),
                           QStringLiteral("eSmtp.cfg.QwEr1y"),  QStringLiteral("eUsers.cfg.QwErTy"),  // another file's
                           QStringLiteral("xeSmtp.cfg.QwErTy")};
    for (const QString& n : stale + kept) {
        writeProjectFile(QStringLiteral("Defaults/") + n, "x");
        backdate(defaults + QLatin1Char('/') + n);
    }
    writeProjectFile(QStringLiteral("Defaults/eSmtp.cfg.ZxCvBn"), "a save running now");

    ASSERT_TRUE(services->email->writeSmtpInfo());
    QStringList expected = kept + QStringList{QStringLiteral("eSmtp.cfg"), QStringLiteral("eSmtp.cfg.ZxCvBn")};
    expected.sort();
    EXPECT_EQ(namesIn(defaults), expected);

    // The web pages' writer the same, page by page.
    const QString web = projectPath(QStringLiteral("Web"));
    for (const char* n : {"Device0.html.AbCdEf", "Device1.html.AbCdEf"}) {
        writeProjectFile(QStringLiteral("Web/") + QLatin1String(n), "x");
        backdate(web + QLatin1Char('/') + QLatin1String(n));
    }
    ASSERT_TRUE(WebPageCls::WriteFile(QStringLiteral("<html></html>"), web + QStringLiteral("/Device0.html")));
    EXPECT_EQ(namesIn(web), (QStringList{QStringLiteral("Device0.html"), QStringLiteral("Device1.html.AbCdEf")}));
}
