#pragma once
// "Email Settings": the alarm recipients (created and deleted one at a time, each change written
// at once) and the SMTP account (written by Close and Save).
#include <QDialog>

class QTabWidget;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QTableWidget;

class frmEmailSettings : public QDialog {
    Q_OBJECT
public:
    explicit frmEmailSettings(QWidget* owner = nullptr);

    QTabWidget* emailTab = nullptr;
    QLineEdit* eNameTxt = nullptr;
    QLineEdit* eAddTxt = nullptr;
    QLineEdit* smsAddTxt = nullptr;
    QCheckBox* eAlmChk = nullptr;
    QCheckBox* smsAlmChk = nullptr;
    QPushButton* createAddBtn = nullptr;
    QTableWidget* emailListGrid = nullptr;
    QPushButton* deleteEbtn = nullptr;
    QLineEdit* eLoginTxt = nullptr;
    QLineEdit* eRetAddTxt = nullptr;
    QLineEdit* ePasswordTxt = nullptr;
    QLineEdit* eSmtpTxt = nullptr;
    QLineEdit* eSubjectTxt = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* saveBtn = nullptr;

    int f_gridRowSelect = 0;  // grid row (from 1) the delete acts on; 0 when none

    void createAddress();
    void deleteAddress();
    void closeAndSave();
    void tabShown(int index);
    void gridClicked(int row);

private:
    void selectFirstRow();
    int box(const QString& text, int style, const QString& title);
};
