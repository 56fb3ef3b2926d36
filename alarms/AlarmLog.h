#pragma once
// "System Alarm Log": the alarm grid and the alarm-scan timer. Never unloaded: closing minimises.
#include <QMdiSubWindow>
#include <QTimer>

class QTableWidget;
class QStatusBar;
class QLabel;

class AlarmLog : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit AlarmLog(QWidget* parent = nullptr);

    QTableWidget* Grid1 = nullptr;
    QStatusBar* AlmStatBar = nullptr;
    QLabel* statusPanel1 = nullptr;
    QTimer Timer1;  // alarm scan, 1500 ms

    void setStatusText(const QString& text);
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent* e) override;
};
