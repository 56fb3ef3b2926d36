#pragma once
// The log-on window: user name and password checked against the user table, password ageing
// applied, and on success that user made the current user. Modal; destroyed when it closes.
#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* owner);

    QLabel* lblLabels[2] = {};
    QLineEdit* UserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    int16_t loginTries = 0;

    // A short date text of the system, read back; two-digit years are taken near today.
    static QDate readShortDate(const QString& text, const QDate& today);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();
    void loginFailed();
    void passwordExpired(int slot);
};
