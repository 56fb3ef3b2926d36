#pragma once
// "About BRK Kestova": title, version and a button that starts the system-information program.
#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

    void StartSysInfo();
    // The first system-information program found on this machine; "" when there is none.
    static QString sysInfoProgram();

protected:
    void paintEvent(QPaintEvent* e) override;
};
