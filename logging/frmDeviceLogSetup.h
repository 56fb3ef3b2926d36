#pragma once
// The device-log set-up dialog; it works on the device that loggingCls::logSetupDevNum names
// when it is created.
#include "core/Services.h"
#include "core/SettingsDialog.h"
#include "logging/loggingCls.h"

class frmDeviceLogSetup : public SettingsDialog {
    Q_OBJECT
public:
    explicit frmDeviceLogSetup(QWidget* owner)
        : SettingsDialog(QStringLiteral("Logging Setup"), owner), devNum(svc().logging->logSetupDevNum) {
        setObjectName(QStringLiteral("frmDeviceLogSetup"));
    }

    const int16_t devNum;
};
