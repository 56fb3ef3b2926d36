#pragma once
// "USB Relay Card Setup": which relays carry the main alarm contact and the auto-dialer
// contact, whether each is in use, and how long the dialer pulse lasts.
#include <QDialog>

class QLabel;
class QComboBox;
class QCheckBox;
class QSpinBox;
class QPushButton;

class frmRelayCard : public QDialog {
    Q_OBJECT
public:
    explicit frmRelayCard(QWidget* owner = nullptr);

    QLabel* statusLab = nullptr;
    QComboBox* mRelayAssignCombo = nullptr;
    QCheckBox* almEnbChk = nullptr;
    QComboBox* aRelayAssignCombo = nullptr;
    QCheckBox* adEnbChk = nullptr;
    QSpinBox* resetTime = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* saveBtn = nullptr;

    // "Close and Save": rights, settings, adu.cfg; the window closes only when all went through.
    void save();
};
