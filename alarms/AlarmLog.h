#pragma once
// "System Alarm Log": the alarm grid, the alarm-scan timer and the window's commands.
// Loaded once at start-up and never unloaded: closing minimises.
#include "alarms/AlarmRows.h"
#include "alarms/AlarmScan.h"
#include "alarms/AlmLogViewer.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

class QTableWidget;
class QStatusBar;
class QLabel;
class QToolBar;
class QAction;


class AlarmLog : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit AlarmLog(QWidget* parent = nullptr);
    ~AlarmLog() override;

    QToolBar* Toolbar1 = nullptr;
    QAction* buttons[6] = {};
    QTableWidget* Grid1 = nullptr;
    QStatusBar* AlmStatBar = nullptr;
    QLabel* statusPanel1 = nullptr;
    QTimer Timer1;  // alarm scan, 1500 ms

    // The scan timer; the shell starts it at the end of start-up and stops it around project
    // loads and Device Setup.
    void startScan() { Timer1.start(); }
    void stopScan() { Timer1.stop(); }

    AlarmRows& rows() { return m_rows; }
    AlarmScan& scan() { return m_scan; }
    bool beepLatch() const { return m_scan.beepLatch; }

    void setStatusText(const QString& text);
    QString statusText() const;

    // For the rest of the station: new rows and the system messages of other subsystems.
    bool wPlcAlmToGrid(const QString& almText, int source, int word, int bit) { return m_rows.wPlcAlmToGrid(almText, source, word, bit); }
    bool writeUserAlarmToGrid(const QString& theDevice, const QString& tMessage, const QString& almType) {
        return m_rows.writeUserAlarmToGrid(theDevice, tMessage, almType);
    }
    void restoreAlarmWindow();

    // Toolbar commands by button index 1 to 6.
    void toolbarClick(int index);
    void openAlarmViewer();
    void clearAlarm();
    void clearAllAlarms();
    void exportAlarmLog();
    void printAlarms();
    void silenceBeeper();
    // The double-click on a row (0-based).
    void acknowledgeRow(int row);

    AlmLogViewer* viewer() const { return m_viewer; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int activeRow() const;
    void showRow(int n);

    AlarmRows m_rows;
    AlarmScan m_scan{m_rows};
    QPointer<AlmLogViewer> m_viewer;
};
