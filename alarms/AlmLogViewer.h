#pragma once
// "Alarm Log Viewer": one day's alarm log in a read-only grid, or a custom report of every line
// of every alarm log that holds a search text. It only reads the files.
#include "core/MdiChild.h"

#include <QStringList>

class QTableWidget;
class QToolBar;
class QStatusBar;
class QLabel;
class QProgressBar;
class QAction;

class AlmLogViewer : public MdiChild {
    Q_OBJECT
public:
    AlmLogViewer();

    QString alarmLogName;
    bool customReportActive = false;

    QTableWidget* Grid1 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QStatusBar* AlmStatBar = nullptr;
    QLabel* statusPanel = nullptr;
    QLabel* DcryLabel = nullptr;
    QProgressBar* ProgBar = nullptr;
    QAction* buttons[5] = {};

    void loadAlarmGrid();
    // Shows one file (after the dialog and the rights check).
    void showFile(const QString& path);
    void exportAlarmLog();
    void printAlarms();
    void customAlmReport();
    void cancelReport() { customReportActive = false; }
    QString statusText() const;

signals:
    void reportFinished();

protected:
    bool closeRefused() const override { return customReportActive; }

private:
    void setStatus(const QString& text);
    void resetGrid();
    void appendRow(const QStringList& fields);
    void reportStep();
    void endReport();
    void showBusy(bool on);

    QStringList m_reportFiles;
    int m_reportNext = 0;
    QString m_find;
    QAction* m_busyActs[2] = {};
};
