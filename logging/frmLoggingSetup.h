#pragma once
// "System Data Logging Setup".
#include "core/SettingsDialog.h"

class frmLoggingSetup : public SettingsDialog {
    Q_OBJECT
public:
    explicit frmLoggingSetup(QWidget* owner) : SettingsDialog(QStringLiteral("System Data Logging Setup"), owner) {}
};
