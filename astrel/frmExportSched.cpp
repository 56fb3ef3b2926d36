/*
 * Copies schedule text files to a drive the user picks and reports how it went. The schedexport
 * functions do the file work without any window, while the dialog chooses the drive, validates the
 * user and shows the outcome. An export builds its target folder name from the clock at that
 * moment, so exports made in different seconds land in different folders. The opener must set the
 * public variables before an export, as they supply the source, the device name and the folder
 * prefix.
 */
#include "astrel/frmExportSched.h"

#include "comms/ctrlDataCls.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/files/DriveList.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace schedexport {

// Any source name other than "svSchedules" gets the "Profiles_" prefix. For "svSchedules" on 5
// March 2024 at 14:07:09 the result is "Programs_3-5-2024_14-7-9"; the time uses dashes because a
// colon is not allowed in Windows file names.
QString folderName(const QString& sourceDirName, const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    const QString prefix = sourceDirName == QLatin1String("svSchedules") ? QStringLiteral("Programs_") : QStringLiteral("Profiles_");
    return prefix + QStringLiteral("%1-%2-%3_%4-%5-%6").arg(d.month()).arg(d.day()).arg(d.year()).arg(t.hour()).arg(t.minute()).arg(t.second());
}

namespace {
// Replaces any file of the same name, as the export always did.
bool copyInto(const QString& file, const QString& target) {
    const QString to = QDir(target).filePath(QFileInfo(file).fileName());
    // QFile::copy refuses to overwrite, so an existing file has to go first. If it cannot be
    // removed, it stays as it was and the copy counts as failed.
    if (QFileInfo(to).isFile() && !QFile::remove(to)) return false;
    return QFile::copy(file, to);
}
}  // namespace

Result copyAll(const QString& sourceDir, const QString& target) {
    const QDir src(sourceDir);
    // Hidden and system files count here, so a folder holding just those is not reported as empty.
    // This test comes before mkpath, so an empty source creates no target folder.
    if (!src.exists() || src.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty()) return Result::SourceEmpty;
    if (!QDir().mkpath(target)) return Result::Failed;
    // QDir name filters ignore case by default, so "A.TXT" is taken too.
    const QStringList files = src.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (files.isEmpty()) return Result::NoScheduleFiles;
    bool all = true;
    // copyInto stands left of the && so that it still runs after a failure. If the second of three
    // files fails, the third is copied all the same and the result is Failed.
    for (const QString& f : files) all = copyInto(src.filePath(f), target) && all;
    return all ? Result::Copied : Result::Failed;
}

Result copyOne(const QString& file, const QString& target) {
    // The file is tested first, so a missing one leaves no new folder behind.
    if (!QFileInfo(file).isFile() || !QDir().mkpath(target)) return Result::Failed;
    return copyInto(file, target) ? Result::Copied : Result::Failed;
}

}  // namespace schedexport

frmExportSched::frmExportSched(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmExportSched"));
    setWindowTitle(QStringLiteral("Export Profiles"));
    frame::set(*this, frame::none(), frame::Border::Fixed);
    auto* v = new QVBoxLayout(this);
    auto* info = new QLabel(QStringLiteral("Select drive to export profile(s) to. Profile(s) can then be imported into the "
                                           "compatible device.  Note: Profile notes are not copied during export."));
    info->setWordWrap(true);
    v->addWidget(info);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("Export Dir:")));
    exportDirLab = new QLabel;
    // Plain text keeps characters in a path from being read as markup.
    exportDirLab->setTextFormat(Qt::PlainText);
    dirRow->addWidget(exportDirLab, 1);
    v->addLayout(dirRow);
    Drive1 = new QComboBox;
    for (const QString& d : drivelist::exportDrives()) Drive1->addItem(QDir::toNativeSeparators(d));
    v->addWidget(Drive1);
    copyInfoLab = new QLabel;
    copyInfoLab->setAlignment(Qt::AlignCenter);
    copyInfoLab->setVisible(false);
    v->addWidget(copyInfoLab);
    auto* buttons = new QHBoxLayout;
    allSchedBtn = new QPushButton(QStringLiteral("All Profiles"));
    curSchedBtn = new QPushButton(QStringLiteral("Current Profile"));
    doneSchedBtn = new QPushButton(QStringLiteral("Done"));
    // Enter closes the window unless another button has the focus, so it does not start an export
    // by accident.
    doneSchedBtn->setDefault(true);
    for (QPushButton* b : {allSchedBtn, curSchedBtn, doneSchedBtn}) buttons->addWidget(b);
    v->addLayout(buttons);
    // Connected after the drives are added, so filling the box does not run showTarget. The label
    // stays empty until the drive changes or showTarget is called, by which time the source folder
    // name must be set.
    connect(Drive1, &QComboBox::currentTextChanged, this, &frmExportSched::showTarget);
    connect(allSchedBtn, &QPushButton::clicked, this, &frmExportSched::exportAll);
    connect(curSchedBtn, &QPushButton::clicked, this, &frmExportSched::exportCurrent);
    connect(doneSchedBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// Gives the drive with forward slashes and no trailing one: "E:\" on Windows becomes "E:". A lone
// "/" is kept, as it is the root itself.
QString frmExportSched::chosenDrive() const {
    QString d = QDir::fromNativeSeparators(Drive1->currentText());
    while (d.size() > 1 && d.endsWith(QLatin1Char('/'))) d.chop(1);
    return d;
}

// Repeats the prefix rule of schedexport::folderName; change both together, or the label will
// promise a different folder from the one made.
QString frmExportSched::prefix() const {
    return f_profSourceDirName == QLatin1String("svSchedules") ? QStringLiteral("Programs_") : QStringLiteral("Profiles_");
}

void frmExportSched::showTarget() {
    const QString drive = chosenDrive();
    // The date part stays a pattern because the real time is not read until the export runs. A
    // slash is added after "E:" but not after a root "/".
    exportDirLab->setText(QDir::toNativeSeparators(drive + (drive.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                                                   prefix() + QStringLiteral("m-d-y_h-m-s")));
}

// Reads the clock on each call, so call it once per export and pass the result on.
QString frmExportSched::target() const {
    return QDir(chosenDrive()).filePath(schedexport::folderName(f_profSourceDirName, QDateTime::currentDateTime()));
}

// Override cursors form a stack in Qt, so a call with true must be followed by exactly one with
// false, or the wait cursor remains.
void frmExportSched::setBusy(bool busy) {
    for (QWidget* w : {static_cast<QWidget*>(Drive1), static_cast<QWidget*>(allSchedBtn), static_cast<QWidget*>(curSchedBtn),
                       static_cast<QWidget*>(doneSchedBtn)})
        w->setEnabled(!busy);
    copyInfoLab->setText(busy ? QStringLiteral("Copying Files. Please Wait...") : QString());
    copyInfoLab->setVisible(busy);
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

int frmExportSched::say(const QString& text, bool error, const QString& title) {
    return msgBoxPos(text, (error ? msg::Critical : msg::Information) | msg::OKOnly, title, this);
}

void frmExportSched::exportAll() {
    const QString source = svc().fileIo->projectPath(f_profSourceDirName);
    const QDir src(source);
    // The same test as in copyAll, made here first so that the user is not validated for an export
    // with nothing to copy.
    if (!src.exists() || src.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty()) {
        say(QStringLiteral("Source directory is empty!"));
        return;
    }
    // f_curAdd must be a valid index into deviceNames.
    if (!svc().security->validateUser(22, svc().ctrlData->deviceNames[f_curAdd], QStringLiteral("Exported all profiles"))) return;
    setBusy(true);
    const auto r = schedexport::copyAll(source, target());
    // Ends the busy state before a message opens, so the box appears with the normal cursor.
    setBusy(false);
    if (r == schedexport::Result::NoScheduleFiles) say(QStringLiteral("No *.txt files found."));
    if (r == schedexport::Result::Failed) say(QStringLiteral("Error during file copy. Please check destination disk."), true);
    else say(QStringLiteral("File copy complete!"));
}

void frmExportSched::exportCurrent() {
    // The name is used as a path just as it stands, not resolved through projectPath as the source
    // folder is.
    if (f_curProfName.isEmpty()) {
        say(QStringLiteral("You must load or save a profile before exporting!"), false, QStringLiteral("Export Profile"));
        return;
    }
    if (!svc().security->validateUser(22, svc().ctrlData->deviceNames[f_curAdd], QStringLiteral("Exported Profile ") + f_curProfName))
        return;
    // The file open in the caller, wherever it lies.
    if (schedexport::copyOne(f_curProfName, target()) != schedexport::Result::Copied)
        say(QStringLiteral("Error during file copy. Please check destination disk."), true);
    else
        say(QStringLiteral("File copy complete!"));
}
