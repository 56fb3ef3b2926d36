#pragma once
// "USB Relay Card Setup".
#include "core/SettingsDialog.h"

class frmRelayCard : public SettingsDialog {
    Q_OBJECT
public:
    explicit frmRelayCard(QWidget* owner) : SettingsDialog(QStringLiteral("USB Relay Card Setup"), owner) {}
};
