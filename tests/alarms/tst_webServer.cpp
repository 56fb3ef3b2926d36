// The web settings window: folder, switch, saving and the copy of the template and logo.
#include "support/TestSupport.h"

#include "alarms/WebPageCls.h"
#include "alarms/frmWebServer.h"
#include "core/browseDir.h"
#include "core/fileIoCls.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {
// Each case gets its own copy of the demo Web folder as the source of the files to be served, and
// an empty target folder to receive them. The window is built inside the cases because it takes
// its fields from the settings at construction.
class WebServerTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        QDir().mkpath(projectPath(QStringLiteral("Defaults")));
        copyTree(demoFolder() + QStringLiteral("/Web"), projectPath(QStringLiteral("Web")));
        target = projectPath(QStringLiteral("served"));
        QDir().mkpath(target);
        web = services->webPage.get();
    }
    void TearDown() override {
        // The handler is set outside the fixture and one of them captures this, so it has to be
        // removed before the fixture is destroyed.
        setBrowseForFolderHandler({});
        StationTest::TearDown();
    }
    // An absent file and an empty one both give an empty array, which the cases below use as the
    // sign that nothing was saved.
    QByteArray webCfg() {
        QFile f(projectPath(QStringLiteral("Defaults/web.cfg")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    WebPageCls* web = nullptr;
    QString target;
};

TEST_F(WebServerTest, LoadShowsTheSettingsAndSaveAppliesWritesAndCopies) {
    web->webServerDir = QStringLiteral("/old");
    frmWebServer w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Web Server Settings"));
    EXPECT_EQ(w.webDirLab->text(), QStringLiteral("/old"));
    EXPECT_FALSE(w.webChk->isChecked());
    EXPECT_FALSE(w.ipAddLab->text().isEmpty());
    // Cancel is the default button, so pressing Enter does not save by accident.
    EXPECT_TRUE(w.cancelBtn->isDefault());
    // The handler stands in for the folder dialog and returns at once; it has to be in place
    // before browse is called.
    setBrowseForFolderHandler([this](const QString& title, const QString&) {
        EXPECT_EQ(title, QStringLiteral("Select Web Server Folder"));
        return target;
    });
    w.browse();
    EXPECT_EQ(w.webDirLab->text(), target);
    // The tick is accepted because a folder was chosen first; the next case shows the opposite
    // order.
    w.webChk->click();
    EXPECT_TRUE(w.webChk->isChecked());
    w.doneSave();
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_TRUE(web->webServerActive);
    EXPECT_EQ(web->webServerDir, target);
    EXPECT_EQ(webCfg(), "True," + target.toLatin1() + "\r\n");
    EXPECT_EQ(bytes(target + QStringLiteral("/Temp.html")), bytes(projectPath(QStringLiteral("Web/Temp.html"))));
    EXPECT_EQ(bytes(target + QStringLiteral("/BrkLogo.jpg")), bytes(projectPath(QStringLiteral("Web/BrkLogo.jpg"))));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(WebServerTest, CheckingWithoutAFolderIsRefused) {
    frmWebServer w;
    w.webChk->click();
    // The click has already changed the box when the check runs, so the refusal has to take the
    // tick off again as well as show the message.
    EXPECT_FALSE(w.webChk->isChecked());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Web folder directory must be selected before\r\nweb server can be activated!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Web Server"));
}

TEST_F(WebServerTest, CancelledBrowserAsksWhetherToClearTheFolder) {
    web->webServerDir = target;
    setBrowseForFolderHandler([](const QString&, const QString&) { return QString(); });
    frmWebServer w;
    // The answer is set before browse because the message box is answered from it during the call.
    // No keeps the path, and Yes empties the label.
    nextAnswer = msg::No;
    w.browse();
    EXPECT_EQ(w.webDirLab->text(), target);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("You did not select a folder! Do you want to\r\nclear the current web folderpath?"));
    nextAnswer = msg::Yes;
    w.browse();
    EXPECT_TRUE(w.webDirLab->text().isEmpty());
}

TEST_F(WebServerTest, SavingWithoutAFolderSwitchesThePagesOffAndCopiesNothing) {
    web->webServerActive = true;
    web->webServerDir = target;
    frmWebServer w;
    // Only the label is cleared; the switch was on when the window opened. Saving with an empty
    // folder must turn it off, or the pages would stay active with nowhere to go.
    w.webDirLab->clear();
    w.doneSave();
    EXPECT_FALSE(web->webServerActive);
    EXPECT_EQ(webCfg(), "False,\r\n");
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/Temp.html")));
}

TEST_F(WebServerTest, RefusedRightChangesNothing) {
    securityCls& s = *services->security;
    s.Enable21Cfr = true;
    s.CurUserLevel = 1;
    // Right 84 is the one asked for on saving, here withdrawn from level 1, the current user's
    // level. The result stays at 0 and neither settings, file nor target folder are touched.
    s.setRight(1, 84, false);
    frmWebServer w;
    w.webDirLab->setText(target);
    w.doneSave();
    EXPECT_EQ(w.result(), 0);
    EXPECT_TRUE(web->webServerDir.isEmpty());
    EXPECT_TRUE(webCfg().isEmpty());
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/Temp.html")));
}

TEST_F(WebServerTest, FailedCopyIsReportedAndTheWindowCloses) {
    // With the logo missing, the template is not copied either, so the logo is first in the
    // copying order. The settings were applied before that and are kept despite the failure.
    QFile::remove(projectPath(QStringLiteral("Web/BrkLogo.jpg")));
    frmWebServer w;
    w.webDirLab->setText(target);
    w.doneSave();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error during file copy. Please check current web server directory."));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/Temp.html")));  // the first failure ends the copying
    EXPECT_EQ(web->webServerDir, target);
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
}

TEST_F(WebServerTest, FailedSettingsWriteKeepsTheWindowOpenWithNothingCopied) {
    // A default folder that does not exist makes the settings write fail. Copying comes after that
    // write, so it never begins, and the window stays open for another try.
    services->fileIo->defaultFilePath = projectPath(QStringLiteral("gone"));
    frmWebServer w;
    w.webDirLab->setText(target);
    w.doneSave();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Error writing web options to file!")));
    EXPECT_EQ(w.result(), 0);
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/Temp.html")));
}

TEST_F(WebServerTest, ClosingClearsTheUpdateFlag) {
    web->webpageUpdateDisable = true;
    {
        frmWebServer w;
        w.cancelBtn->click();
        EXPECT_EQ(w.result(), int(QDialog::Rejected));
    }
    EXPECT_FALSE(web->webpageUpdateDisable);
    EXPECT_TRUE(webCfg().isEmpty());
}
}  // namespace
