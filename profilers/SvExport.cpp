/*
 * Copies schedule files into a time-stamped folder below a target the operator picks, and reports
 * the result in a message. The folder name is made once when the dialog opens, so every export
 * from one dialog goes to the same folder. Both export buttons only collect file paths and pass
 * them to exportFiles, which runs svexport::copy on the target typed at that moment.
 */
#include "profilers/SvExport.h"

#include "core/MMsgBoxPos.h"
#include "platform/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace svexport {
// Hyphens separate the time parts because a colon is not allowed in Windows file names.
QString folderName(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    return QStringLiteral("Programs_%1-%2-%3_%4-%5-%6").arg(d.month()).arg(d.day()).arg(d.year()).arg(t.hour()).arg(t.minute()).arg(t.second());
}

// Stops at the first failure and leaves the files already copied in place. error must point to a
// string, as it is written without a test.
bool copy(const QStringList& files, const QString& targetRoot, const QString& folder, QString* error) {
    const QString target = QDir(targetRoot).filePath(folder);
    // mkpath also succeeds when the folder is already there, so a second export from the same
    // dialog can go on.
    if (!QDir().mkpath(target)) {
        *error = QStringLiteral("The folder ") + target + QStringLiteral(" can not be made.");
        return false;
    }
    for (const QString& f : files) {
        const QString to = QDir(target).filePath(QFileInfo(f).fileName());
        // QFile::copy does not overwrite, so a file left by an earlier export is removed first.
        // The result is ignored, since usually there is nothing to remove.
        QFile::remove(to);
        if (!QFile::copy(f, to)) {
            *error = QStringLiteral("The file ") + f + QStringLiteral(" can not be copied.");
            return false;
        }
    }
    return true;
}
}  // namespace svexport

SvExport::SvExport(const QString& currentProfile, const QString& sourceDir, int16_t, QWidget* owner)
    : QDialog(owner), f_curProfName(currentProfile), f_profSourceDirName(sourceDir) {
    setObjectName(QStringLiteral("frmExportSched"));
    setWindowTitle(QStringLiteral("Export Profiles"));
    m_folder = svexport::folderName(QDateTime::currentDateTime());
    auto* v = new QVBoxLayout(this);
    auto* pick = new QHBoxLayout;
    Drive1 = new QLineEdit(QDir::homePath());
    auto* browse = new QPushButton(QStringLiteral("..."));
    pick->addWidget(Drive1, 1);
    pick->addWidget(browse);
    v->addLayout(pick);
    exportDirLab = new QLabel;
    // Plain text keeps a path holding markup characters from being shown as rich text.
    exportDirLab->setTextFormat(Qt::PlainText);
    v->addWidget(exportDirLab);
    auto* buttons = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("All Profiles"));
    auto* current = new QPushButton(QStringLiteral("Current Profile"));
    auto* done = new QPushButton(QStringLiteral("Done"));
    for (QPushButton* b : {all, current, done}) buttons->addWidget(b);
    v->addLayout(buttons);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), Drive1->text());
        // A cancelled folder dialog returns an empty string, and the earlier target then stays.
        if (!d.isEmpty()) Drive1->setText(d);
    });
    // Typing and browsing both end in a text change, so the label follows either way.
    connect(Drive1, &QLineEdit::textChanged, this, &SvExport::showTarget);
    connect(all, &QPushButton::clicked, this, &SvExport::exportAll);
    connect(current, &QPushButton::clicked, this, &SvExport::exportCurrent);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // The starting text was set before the connection was made, so the label has to be filled once
    // by hand.
    showTarget();
}

void SvExport::showTarget() { exportDirLab->setText(QDir(Drive1->text()).filePath(m_folder)); }

// An empty list is no error: the folder is made and the message reports 0 profiles.
void SvExport::exportFiles(const QStringList& files) {
    QString error;
    if (!svexport::copy(files, Drive1->text(), m_folder, &error))
        msgBoxPos(error, msg::Critical | msg::OKOnly, QStringLiteral("Export Profiles"), this);
    else
        msgBoxPos(QStringLiteral("%1 profile(s) exported to ").arg(files.size()) + exportDirLab->text(), msg::Information | msg::OKOnly,
                  QStringLiteral("Export Profiles"), this);
}

// Takes the .txt files directly in the source folder, not those in subfolders, with absolute paths
// so that the copy does not depend on the working directory.
void SvExport::exportAll() {
    QStringList files;
    for (const QFileInfo& f : QDir(f_profSourceDirName).entryInfoList({QStringLiteral("*.txt")}, QDir::Files))
        files << f.absoluteFilePath();
    exportFiles(files);
}

void SvExport::exportCurrent() {
    // Without an open file there is no path to copy, so the operator is told before a target
    // folder is made.
    if (f_curProfName.isEmpty()) {
        msgBoxPos(QStringLiteral("You must load or save a profile before exporting!"), msg::Information | msg::OKOnly,
                  QStringLiteral("Export Profiles"), this);
        return;
    }
    exportFiles({f_curProfName});
}
