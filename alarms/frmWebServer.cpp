/*
 * Edits the web folder and the status pages' on/off switch, keeping both choices in the widgets
 * until Done/Save. The constructor loads them from the shared WebPageCls, and browse and
 * checkClicked change only the label and the check box. doneSave checks the user's right, moves
 * the values into WebPageCls, writes the settings file and then copies the page files into the
 * chosen folder. Saving and cancelling both end in done, which releases the page update flag.
 */
#include "alarms/frmWebServer.h"

#include "alarms/WebPageCls.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/browseDir.h"
#include "core/fileIoCls.h"
#include "platform/peripherals/LocalAddress.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"
#include "platform/files/RegularFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmWebServer::frmWebServer(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmWebServer"));
    setWindowTitle(QStringLiteral("Web Server Settings"));
    frame::set(*this, frame::Close, frame::Border::Fixed);
    auto* lay = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        // Plain text keeps a folder path with markup characters in it from being rendered as rich
        // text.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    ipAddHeadLab = label(QStringLiteral("Local Machine IP Address: "));
    ipAddLab = label(QStringLiteral("0.0.0.0"));
    dirHeadLab = label(QStringLiteral("Current Web Folder Directory:"));
    webDirLab = label(QString());
    webDirLab->setMinimumWidth(260);
    webDirLab->setFrameShape(QFrame::StyledPanel);
    browseBtn = new QPushButton(QStringLiteral("Browse"), this);
    browseBtn->setAutoDefault(false);
    webHeadLab = label(QStringLiteral("Web Server Enable/Disable: "));
    webChk = new QCheckBox(this);
    g->addWidget(ipAddHeadLab, 0, 0);
    g->addWidget(ipAddLab, 0, 1);
    g->addWidget(dirHeadLab, 1, 0, 1, 2);
    g->addWidget(webDirLab, 2, 0, 1, 2);
    g->addWidget(browseBtn, 2, 2);
    g->addWidget(webHeadLab, 3, 0);
    g->addWidget(webChk, 3, 1);
    lay->addLayout(g);
    auto* buttons = new QHBoxLayout;
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    doneBtn = new QPushButton(QStringLiteral("Done/Save"), this);
    doneBtn->setAutoDefault(false);
    // With auto-default off on Browse and Done/Save, Enter presses Cancel even when one of those
    // two has the focus, so a stray Enter does not save.
    cancelBtn->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(doneBtn);
    lay->addLayout(buttons);

    connect(browseBtn, &QPushButton::clicked, this, &frmWebServer::browse);
    // clicked comes from the user's action and not from setChecked, so loading the box below and
    // unticking it in checkClicked do not run the check again.
    connect(webChk, &QCheckBox::clicked, this, &frmWebServer::checkClicked);
    connect(doneBtn, &QPushButton::clicked, this, &frmWebServer::doneSave);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    const WebPageCls& web = *svc().webPage;
    ipAddLab->setText(localaddress::ipv4());
    webDirLab->setText(web.webServerDir);
    webChk->setChecked(web.webServerActive);
}

void frmWebServer::browse() {
    // Browsing starts from the folder in the label, which may be a choice not saved yet, and from
    // the home folder when the label is empty.
    const QString start = webDirLab->text().isEmpty() ? QDir::homePath() : webDirLab->text();
    const QString chosen = browseForFolder(this, QStringLiteral("Select Web Server Folder"), start);
    if (!chosen.isEmpty()) {
        webDirLab->setText(chosen);
        return;
    }
    // An empty result can mean a change of mind or the wish to have no folder, so the user
    // decides. No keeps the label as it was.
    if (msgBoxPos(QStringLiteral("You did not select a folder! Do you want to\r\nclear the current web folderpath?"), msg::YesNo,
                  QStringLiteral("Web Server"), this) == msg::Yes)
        webDirLab->clear();
}

void frmWebServer::checkClicked() {
    if (webChk->isChecked() && webDirLab->text().isEmpty()) {
        msgBoxPos(QStringLiteral("Web folder directory must be selected before\r\nweb server can be activated!"),
                  msg::Information | msg::OKOnly, QStringLiteral("Web Server"), this);
        webChk->setChecked(false);
    }
}

void frmWebServer::doneSave() {
    // The right is checked before anything shared is touched: a refusal leaves WebPageCls as it
    // was and the window open.
    if (!svc().security->validateUser(84, QStringLiteral("System"), QStringLiteral("Web server settings modifed."))) return;
    WebPageCls& web = *svc().webPage;
    const QString folder = webDirLab->text();
    // The folder is tested again because browse can clear it after the box was ticked. A ticked
    // box with an empty label is saved as inactive.
    web.webServerActive = webChk->isChecked() && !folder.isEmpty();
    web.webServerDir = folder;
    if (!web.writeWebFile()) return;  // reported; the window stays open and nothing is copied
    if (!folder.isEmpty()) copyWebFiles();  // a failed copy is reported and the window still closes
    accept();
}

bool frmWebServer::copyWebFiles() {
    const QString from = svc().fileIo->projectPath(QStringLiteral("\\Web"));
    for (const char* name : {"BrkLogo.jpg", "Temp.html"}) {
        const QString n = QString::fromLatin1(name);
        const QString source = WebPageCls::findNoCase(from, n);
        QFile src(source);
        // The && order matters: the target is written only after the source has opened. The first
        // failure ends the loop, so if Temp.html fails, BrkLogo.jpg has already been copied and
        // stays.
        const bool ok = regularfile::open(src, source) && textfile::writeAll(QDir(webDirLab->text()).filePath(n), src.readAll());
        if (!ok) {
            msgBoxPos(QStringLiteral("Error during file copy. Please check current web server directory."), msg::Critical | msg::OKOnly,
                      QString(), this);
            return false;
        }
    }
    return true;
}

void frmWebServer::done(int r) {
    // Cleared here and not in doneSave, because accept and reject both pass through done. Cancel
    // and Esc therefore let the page updates go on as well.
    svc().webPage->webpageUpdateDisable = false;
    QDialog::done(r);
}
