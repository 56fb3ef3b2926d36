#pragma once
// "Export Profiles": copies the schedule files of one project schedules folder ("Schedules" of
// the Astrel view, "svSchedules" of the Quillon SV view) into a new dated folder on a chosen
// drive. Depends only on its three public variables, set by the opener before it is shown.
#include <QDateTime>
#include <QDialog>
#include <QString>

#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

namespace schedexport {
// "Profiles_<M>-<D>-<YYYY>_<h>-<m>-<s>" ("Programs_" for "svSchedules"), no leading zeros.
QString folderName(const QString& sourceDirName, const QDateTime& when);
enum class Result { Copied, SourceEmpty, NoScheduleFiles, Failed };
// Every "*.txt" of sourceDir into target (made when missing); Copied only when every copy worked.
Result copyAll(const QString& sourceDir, const QString& target);
// The one file into target under its own name.
Result copyOne(const QString& file, const QString& target);
}  // namespace schedexport

class frmExportSched : public QDialog {
    Q_OBJECT
public:
    explicit frmExportSched(QWidget* parent = nullptr);

    QString f_curProfName;        // the caller's open schedule file; empty for none
    QString f_profSourceDirName;  // "Schedules" or "svSchedules"
    int16_t f_curAdd = 0;         // the caller's device index

    void showTarget();  // the target pattern behind the chosen drive
    void exportAll();
    void exportCurrent();
    QString chosenDrive() const;

    QComboBox* Drive1 = nullptr;
    QLabel* exportDirLab = nullptr;
    QLabel* copyInfoLab = nullptr;
    QPushButton* allSchedBtn = nullptr;
    QPushButton* curSchedBtn = nullptr;
    QPushButton* doneSchedBtn = nullptr;

private:
    QString prefix() const;
    QString target() const;
    void setBusy(bool busy);
    int say(const QString& text, bool error = false, const QString& title = QString());
};
