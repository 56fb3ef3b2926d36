#pragma once
// The "Export Profiles" dialog of the Quillon SV window: copies the open schedule file, or every
// schedule file of the project's svSchedules folder, into a new folder
// "Programs_<M>-<D>-<YYYY>_<h>-<m>-<s>" under a chosen target folder (a removable drive).
#include <QDateTime>
#include <QDialog>

class QLabel;
class QLineEdit;

namespace svexport {
// "Programs_12-7-2026_9-5-3" (no leading zeros).
QString folderName(const QDateTime& when);
// Copies the files into targetRoot/folder; false when the folder cannot be made or a copy fails.
bool copy(const QStringList& files, const QString& targetRoot, const QString& folder, QString* error);
}  // namespace svexport

class SvExport : public QDialog {
    Q_OBJECT
public:
    SvExport(const QString& currentProfile, const QString& sourceDir, int16_t device, QWidget* owner);

    QString f_curProfName;
    QString f_profSourceDirName;
    QLabel* exportDirLab = nullptr;
    QLineEdit* Drive1 = nullptr;

    void exportAll();
    void exportCurrent();

private:
    void exportFiles(const QStringList& files);
    void showTarget();
    QString m_folder;
};
