#pragma once
// "Email Settings".
#include "core/SettingsDialog.h"

class frmEmailSettings : public SettingsDialog {
    Q_OBJECT
public:
    explicit frmEmailSettings(QWidget* owner) : SettingsDialog(QStringLiteral("Email Settings"), owner) {}
};
