#pragma once
// The password change window for one user of the table. It never receives the stored
// password: the original entry is checked against the user's hash.
#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class frmChngPasswrd : public QDialog {
    Q_OBJECT
public:
    explicit frmChngPasswrd(QWidget* owner);

    // Sets f_UserPosition and the heading "Change password for user: <full name>".
    void setUser(int slot);

    int16_t f_UserPosition = 0;
    QLabel* pswdHeadLab = nullptr;
    QLineEdit* oPswrdTxt = nullptr;
    QLineEdit* ncPswrdTxt = nullptr;
    QLineEdit* ccPswrdTxt = nullptr;
    QPushButton* acceptChngPswdBtn = nullptr;
    QPushButton* cancelChngPswBtn = nullptr;

private:
    void acceptChngPswdBtn_Click();
};
