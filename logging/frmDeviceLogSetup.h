#pragma once
// The device-log set-up dialog of the device in loggingCls::logSetupDevNum: the device's tags,
// interval and alarm interval, folder and automatic-logging switches; saves devLogOptions.cfg
// and tags.tgn, starts and stops the log and writes operator messages into it.
#include "logging/logSetupDialog.h"

#include <cstdint>

class frmDeviceLogSetup : public logSetupDialog {
    Q_OBJECT
public:
    explicit frmDeviceLogSetup(QWidget* owner);

    const int16_t devNum;
    QLineEdit* opMessToFileTxt = nullptr;
    QPushButton* saveOpBtn = nullptr;
    QSpinBox* almLogInterval = nullptr;
    QCheckBox* profLogChk = nullptr;
    QCheckBox* diLogChk = nullptr;

private:
    QString deviceName() const;
    void switchClicked(bool schedule);
    void gridClick();
    void selectAll(bool on);
    void save();
    void start();
    void stop();
    void operatorMessage();
    void closeClicked();  // not QDialog::done
    void looks();
    int m_digital = 0;
    int m_schedule = 0;
};
