#pragma once
// "Device Setup": devices on and off, device and tag names, the polling interval and the four
// alarm switches. Polling, the GUI refresh and the alarm scan stand still while it is open.
#include <QDialog>

class QTableWidget;
class QSpinBox;
class QCheckBox;
class QPushButton;

class frmControlSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmControlSetup(QWidget* owner = nullptr);
    ~frmControlSetup() override;

    QTableWidget* cdata = nullptr;
    QSpinBox* CupdateTime = nullptr;
    QCheckBox* Check1 = nullptr;      // alarm logging
    QCheckBox* Check2 = nullptr;      // beep on comms error
    QCheckBox* beepAlmChk = nullptr;  // single beep on new alarm
    QCheckBox* beepAckChk = nullptr;  // beep until acknowledged
    QPushButton* cancelBtn = nullptr;
    QPushButton* doneBtn = nullptr;

    void save();

    // Characters a device or tag name can never hold (they would break the project files).
    static bool acceptableName(const QString& text);
    static constexpr int kNameLength = 20;

private:
    void fill();
    void lockCells(int row, int16_t type, int loops, int points);
    void restartTimers();
    bool m_timersRestarted = false;
};
