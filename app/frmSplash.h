#pragma once
// The start-up window. Its load step builds the running station in a fixed order; ten ticks
// later it opens the error and alarm windows and hands over to the main window's timers.
#include <QDialog>
#include <QTimer>

class QLabel;
class Services;
class frmMain;

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(Services& services);

    // Runs the load step; ends the process on a start-up failure or a second instance.
    void load();

    int16_t theCount = 0;
    QTimer Timer1;
    QLabel* versionLab = nullptr;
    QLabel* iLabelX1 = nullptr;

    static QString versionText();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool checkPrevInstance();  // false: another instance runs and the start ends
    void readConfiguration();
    void onTick();
    Services& m_svc;
    frmMain* m_main = nullptr;  // owned by Qt; lives past this window
};

// Fails the start-up: the message, then the process ends at once.
void startupFailure();
