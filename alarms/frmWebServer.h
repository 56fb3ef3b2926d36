#pragma once
// "Web Server Settings".
#include "core/SettingsDialog.h"

class frmWebServer : public SettingsDialog {
    Q_OBJECT
public:
    explicit frmWebServer(QWidget* owner) : SettingsDialog(QStringLiteral("Web Server Settings"), owner) {}
};
