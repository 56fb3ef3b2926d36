#pragma once
// "System Data Logging Setup": the system log's tags (at most 256), interval, folder, date/time
// names and start-up switch; saves sysLogOptions.cfg and tags.tgn, starts and stops the log.
#include "logging/logSetupDialog.h"

class frmLoggingSetup : public logSetupDialog {
    Q_OBJECT
public:
    explicit frmLoggingSetup(QWidget* owner);

    QCheckBox* dtCheck = nullptr;
    QCheckBox* SLCheck = nullptr;

private:
    void gridClick();
    void selectAll(bool on);
    void save();
    void start();
    void stop();
    void switchesClicked();
    int m_autoLog = 0;
    int m_startUp = 0;
};
