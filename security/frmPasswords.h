#pragma once
// The security configuration window: users created and deleted, the rights of each level,
// and the security options. Users and accepted rights are stored at once, options on
// "Close and Save".
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

class frmPasswords : public QDialog {
    Q_OBJECT
public:
    explicit frmPasswords(QWidget* owner);

    QTabWidget* secTab = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* saveBtn = nullptr;
    // Tab 0 "Add User"
    QComboBox* userCombo = nullptr;
    QLineEdit* userIDTxt = nullptr;
    QLineEdit* nameTxt = nullptr;
    QLineEdit* pswrdTxt = nullptr;
    QLineEdit* cPswrdTxt = nullptr;
    QCheckBox* ageChk = nullptr;
    QPushButton* createUsrBtn = nullptr;
    // Tab 1 "Users"
    QTableWidget* userListGrid = nullptr;
    QPushButton* deleteBtn = nullptr;
    // Tab 2 "Rights and Options"
    QListWidget* UserLevel = nullptr;
    QPushButton* Command2 = nullptr;  // Accept
    QTreeWidget* urLV = nullptr;
    QPushButton* Command3 = nullptr;  // Select All
    QPushButton* Command4 = nullptr;  // Remove All
    QSpinBox* ageDaysX1 = nullptr;
    QCheckBox* timeOutChk = nullptr;
    QSpinBox* autoTimeX1 = nullptr;
    QCheckBox* secChk = nullptr;
    QCheckBox* auditChk = nullptr;
    QCheckBox* authChk = nullptr;

    // Grid row of the user chosen for deletion: 1 for the first user, 0 for none.
    int f_gridRowSelect = 0;

    // Rights list check mark of right n (1-based).
    bool rightChecked(int n) const;
    void setRightChecked(int n, bool on);
    int shownLevel() const;

private:
    void buildAddUserTab(QWidget* tab);
    void buildUsersTab(QWidget* tab);
    void buildRightsTab(QWidget* tab);
    void showLevelRights(int lvl);
    void selectFirstRow();
    int adminCount() const;

    void createUsrBtn_Click();
    void ageChk_Click();
    void deleteBtn_Click();
    void urLV_ItemCheck(int n);
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void secChk_Click();
    void auditChk_Click();
    void authChk_Click();
    void timeOutChk_Click();
    void saveBtn_Click();

};
