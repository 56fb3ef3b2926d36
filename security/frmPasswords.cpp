/*
 * Edits the security set-up in three tabs: new users, the user list, and the rights and options.
 * The constructor builds the tabs empty, then fills them from securityCls, which holds the user
 * table, the rights of each level and the option switches. Deleting a user and accepting the
 * rights of a level are written at once, while the option boxes and numbers reach securityCls in
 * saveBtn_Click(). Cancel therefore drops unsaved options but does not bring back a deleted user
 * or earlier rights. Levels are list positions from 0, with 3 the administrator; rights are
 * numbered from 1.
 */
#include "security/frmPasswords.h"

#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/UserCheck.h"
#include "platform/widgets/WindowFrame.h"
#include "security/TextFilters.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
void info(QWidget* w, const QString& text, const QString& title) { msgBoxPos(text, msg::Information, title, w); }
}  // namespace

frmPasswords::frmPasswords(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmPasswords"));
    setWindowTitle(QStringLiteral("Configure Security"));
    frame::set(*this, frame::Close, frame::Border::Fixed);
    resize(twips::toPx(6270), twips::toPx(5115));
    auto* v = new QVBoxLayout(this);
    secTab = new QTabWidget(this);
    auto* t0 = new QWidget;
    auto* t1 = new QWidget;
    auto* t2 = new QWidget;
    secTab->addTab(t0, QStringLiteral("Add User"));
    secTab->addTab(t1, QStringLiteral("Users"));
    secTab->addTab(t2, QStringLiteral("Rights and Options"));
    // The tabs come first because the filling further down uses the widgets they create.
    buildAddUserTab(t0);
    buildUsersTab(t1);
    buildRightsTab(t2);
    v->addWidget(secTab);
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    saveBtn = new QPushButton(QStringLiteral("Close and Save"), this);
    // No button in this window is an automatic default, so Enter in a text field does not press
    // one of them.
    cancelBtn->setAutoDefault(false);
    saveBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(saveBtn);
    v->addLayout(buttons);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveBtn, &QPushButton::clicked, this, &frmPasswords::saveBtn_Click);

    // Opening: the grid, the rights list, the users, the System level, the options.
    securityCls& sec = *svc().security;
    // The rows of the list must exist before its columns are measured and before showLevelRights()
    // can tick them.
    sec.readUrDescriptions(*urLV);
    // The rights show whole and many at a time: the window grows for them.
    gridfit::showAllColumns(*urLV, urLV->columnWidth(0));
    gridfit::keepRows(*urLV, 10);
    // Slots with an empty user ID are unused and get no row. Row and slot numbers agree as long as
    // the used slots run from 0 without a gap, and deleteBtn_Click() relies on that.
    for (int i = 0; i <= sec.UserArraySize(); ++i)
        if (!sec.UserAry(securityCls::userId, i).isEmpty()) sec.addUserToList(*userListGrid, i);
    UserLevel->setCurrentRow(0);
    showLevelRights(0);
    secTab->setCurrentIndex(0);
    userCombo->setCurrentIndex(0);
    // setChecked() does not send clicked, so filling the boxes runs none of the handlers below and
    // brings up none of their messages.
    secChk->setChecked(sec.Enable21Cfr);
    auditChk->setChecked(sec.AuditOn);
    authChk->setChecked(sec.AuthUser);
    timeOutChk->setChecked(sec.AutoLogOut);
    // The spin boxes hold a value to their range: a stored log-out time of 5 shows as 10, and 10
    // is what Close and Save would then write.
    ageDaysX1->setValue(sec.AgeDays);
    autoTimeX1->setValue(sec.LogOutTime);
}

void frmPasswords::buildAddUserTab(QWidget* tab) {
    auto* f = new QFormLayout(tab);
    userCombo = new QComboBox(tab);
    // The position in this list is the level number, as it is in the UserLevel list of the rights
    // tab.
    userCombo->addItems(securityCls::levelNames());
    // Makes one entry field. The first flag hides the text and picks the password filter, the
    // second drops blanks as well; the full name is the one field that keeps them, between its
    // words.
    auto line = [&](bool password, bool dropSpace) {
        auto* e = new QLineEdit(tab);
        e->setMaxLength(35);
        if (password) e->setEchoMode(QLineEdit::Password);
        // Typed or pasted, a comma or line break never reaches a user record.
        e->setValidator(password ? DropCharsValidator::record(e, dropSpace) : DropCharsValidator::name(e, dropSpace));
        return e;
    };
    userIDTxt = line(false, true);
    nameTxt = line(false, false);
    pswrdTxt = line(true, true);
    cPswrdTxt = line(true, true);
    ageChk = new QCheckBox(tab);
    createUsrBtn = new QPushButton(QStringLiteral("Create User"), tab);
    createUsrBtn->setAutoDefault(false);
    f->addRow(QStringLiteral("Select User Group:"), userCombo);
    f->addRow(QStringLiteral("Enter User ID:"), userIDTxt);
    f->addRow(QStringLiteral("Enter Full Name:"), nameTxt);
    f->addRow(QStringLiteral("Enter Password:"), pswrdTxt);
    f->addRow(QStringLiteral("Confirm Password:"), cPswrdTxt);
    f->addRow(QStringLiteral("Password Aging:"), ageChk);
    f->addRow(createUsrBtn);
    connect(createUsrBtn, &QPushButton::clicked, this, &frmPasswords::createUsrBtn_Click);
    // clicked comes from the user alone, so ageChk_Click() can clear the box without being called
    // again.
    connect(ageChk, &QCheckBox::clicked, this, &frmPasswords::ageChk_Click);
}

void frmPasswords::buildUsersTab(QWidget* tab) {
    auto* v = new QVBoxLayout(tab);
    userListGrid = new QTableWidget(0, 5, tab);
    userListGrid->setHorizontalHeaderLabels({QStringLiteral("Date Updated"), QStringLiteral("User ID"),
                                             QStringLiteral("User Full Name"), QStringLiteral("User Group"),
                                             QStringLiteral("Password Ageing")});
    const int widths[5] = {15, 20, 30, 15, 15};
    for (int c = 0; c < 5; ++c) userListGrid->setColumnWidth(c, gridfit::chars(widths[c]) + 8);
    gridfit::headingsWhole(*userListGrid->horizontalHeader());
    gridfit::showAllColumns(*userListGrid);
    userListGrid->verticalHeader()->hide();
    // The list is for looking and choosing; a typed change in a cell would not reach the user
    // table.
    userListGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    userListGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    userListGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    deleteBtn = new QPushButton(QStringLiteral("Delete User"), tab);
    deleteBtn->setAutoDefault(false);
    v->addWidget(userListGrid);
    v->addWidget(deleteBtn, 0, Qt::AlignRight);
    connect(deleteBtn, &QPushButton::clicked, this, &frmPasswords::deleteBtn_Click);
    // f_gridRowSelect counts from 1 so that 0 can mean no row: a click on the top row stores 1.
    connect(userListGrid, &QTableWidget::cellClicked, this, [this](int row, int) { f_gridRowSelect = row + 1; });
    // Opening the Users tab chooses its first row, so Delete User has a target without a click.
    connect(secTab, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) selectFirstRow();
    });
}

void frmPasswords::buildRightsTab(QWidget* tab) {
    auto* g = new QGridLayout(tab);
    auto* levelBox = new QGroupBox(QStringLiteral("User Level:"), tab);
    auto* lv = new QVBoxLayout(levelBox);
    UserLevel = new QListWidget(levelBox);
    // The same names in the same order as in userCombo, so the row number can be used directly as
    // the level.
    UserLevel->addItems(securityCls::levelNames());
    lv->addWidget(UserLevel);
    Command2 = new QPushButton(QStringLiteral("Accept"), levelBox);
    Command2->setToolTip(QStringLiteral("Click Accept to save changes for each user level."));
    Command2->setAutoDefault(false);
    lv->addWidget(Command2);
    auto* rightsBox = new QGroupBox(QStringLiteral("Select rights for each user level:"), tab);
    auto* rv = new QVBoxLayout(rightsBox);
    urLV = new QTreeWidget(rightsBox);
    urLV->setRootIsDecorated(false);
    rv->addWidget(urLV);
    auto* rb = new QHBoxLayout;
    Command3 = new QPushButton(QStringLiteral("Select All"), rightsBox);
    Command4 = new QPushButton(QStringLiteral("Remove All"), rightsBox);
    Command3->setAutoDefault(false);
    Command4->setAutoDefault(false);
    rb->addWidget(Command3);
    rb->addWidget(Command4);
    rv->addLayout(rb);
    auto* opts = new QFormLayout;
    ageDaysX1 = new QSpinBox(tab);
    // Both this range and the one for the log-out time fit in 16 bits, which the casts in
    // saveBtn_Click() depend on.
    ageDaysX1->setRange(0, 365);
    timeOutChk = new QCheckBox(tab);
    autoTimeX1 = new QSpinBox(tab);
    // op.sec holds the time as a 16-bit number: the entry stops where the file's reader does.
    autoTimeX1->setRange(10, 32767);
    secChk = new QCheckBox(QStringLiteral("Enable Security"), tab);
    auditChk = new QCheckBox(QStringLiteral("Enable Audit Trail."), tab);
    authChk = new QCheckBox(QStringLiteral("Enable Re-Authentication."), tab);
    opts->addRow(QStringLiteral("Enter Number Of Days Before Password Renewal Is Required:"), ageDaysX1);
    opts->addRow(QStringLiteral("Auto Log Out Enable/Disable:"), timeOutChk);
    opts->addRow(QStringLiteral("Auto Log Out Time (seconds):"), autoTimeX1);
    opts->addRow(secChk);
    opts->addRow(auditChk);
    opts->addRow(authChk);
    g->addWidget(levelBox, 0, 0);
    g->addWidget(rightsBox, 0, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(0, 1);
    g->addLayout(opts, 1, 0, 1, 2);
    // Showing another level overwrites the ticks, so changes to the previous level that were not
    // accepted are lost. Row -1 means that no level is chosen and leaves the list as it is.
    connect(UserLevel, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showLevelRights(row);
    });
    // The rights of a level are ticked by the program as well: only the user's tick is checked.
    connect(UserCheck::install(urLV), &UserCheck::toggled, this, [this](const QPersistentModelIndex& at) { urLV_ItemCheck(at.row() + 1); });
    connect(Command2, &QPushButton::clicked, this, &frmPasswords::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmPasswords::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmPasswords::Command4_Click);
    connect(secChk, &QCheckBox::clicked, this, &frmPasswords::secChk_Click);
    connect(auditChk, &QCheckBox::clicked, this, &frmPasswords::auditChk_Click);
    connect(authChk, &QCheckBox::clicked, this, &frmPasswords::authChk_Click);
    connect(timeOutChk, &QCheckBox::clicked, this, &frmPasswords::timeOutChk_Click);
}

// Right n stands in row n - 1, so right 1 is row 0. A number without a row counts as not ticked.
bool frmPasswords::rightChecked(int n) const {
    QTreeWidgetItem* it = urLV->topLevelItem(n - 1);
    return it && it->checkState(0) == Qt::Checked;
}

// Changes the tick in the list alone; Command2_Click() is what stores it. A number without a row
// is ignored.
void frmPasswords::setRightChecked(int n, bool on) {
    if (QTreeWidgetItem* it = urLV->topLevelItem(n - 1)) it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// With no row chosen the answer is level 0, so callers get a level they can use as an index.
int frmPasswords::shownLevel() const { return UserLevel->currentRow() < 0 ? 0 : UserLevel->currentRow(); }

void frmPasswords::showLevelRights(int lvl) {
    const securityCls& sec = *svc().security;
    // Stops at the shorter of the list and the rights table, so neither is read past its end.
    for (int i = 1; i <= urLV->topLevelItemCount() && i <= securityCls::RightCount; ++i)
        setRightChecked(i, sec.right(lvl, i));
}

// Also keeps f_gridRowSelect in step after the grid has been filled anew; with no users left it
// becomes 0, the value for no choice.
void frmPasswords::selectFirstRow() {
    if (userListGrid->rowCount() > 0) {
        userListGrid->selectRow(0);
        f_gridRowSelect = 1;
    } else {
        f_gridRowSelect = 0;
    }
}

// Counts from the user table, not the grid, so a deletion shows up here as soon as the slots have
// moved. The level is stored as text, hence the comparison with "3"; an unused slot has an empty
// level and is not counted.
int frmPasswords::adminCount() const {
    const securityCls& sec = *svc().security;
    int n = 0;
    for (int i = 0; i <= sec.UserArraySize(); ++i)
        if (sec.UserAry(securityCls::level, i) == QLatin1String("3")) ++n;
    return n;
}

void frmPasswords::createUsrBtn_Click() {
    // Lengths are tested before the two passwords are compared, so two equal entries of five
    // characters are still refused. The upper limit of 35 is kept by the fields themselves.
    if (userIDTxt->text().size() < 6 || nameTxt->text().size() < 6 || pswrdTxt->text().size() < 6 ||
        cPswrdTxt->text().size() < 6) {
        info(this, QStringLiteral("User ID, password and full name fields must be \r\nat least 6 chars long!"),
             QStringLiteral("Field Validate"));
        return;
    }
    if (pswrdTxt->text() != cPswrdTxt->text()) {
        info(this, QStringLiteral("Initial password does not \r\nmatch confirming password!"), QStringLiteral("Password Mismatch"));
        return;
    }
    // AddUser() gets the whole window; adding the user is left to securityCls.
    svc().security->AddUser(*this);
}

// Group 3 is the administrator, for whom ageing is refused.
void frmPasswords::ageChk_Click() {
    if (userCombo->currentIndex() == 3 && ageChk->isChecked()) {
        info(this, QStringLiteral("Password ageing can not be\r\nenabled for administators!"), QStringLiteral("Password Ageing"));
        ageChk->setChecked(false);
    }
}

void frmPasswords::deleteBtn_Click() {
    securityCls& sec = *svc().security;
    if (userListGrid->rowCount() == 0) {
        info(this, QStringLiteral("There are no users to delete!"), QStringLiteral("Delete User"));
        return;
    }
    if (f_gridRowSelect == 0) {
        info(this, QStringLiteral("Please click on user to delete!"), QStringLiteral("Delete User"));
        return;
    }
    const QTableWidgetItem* cell = userListGrid->item(f_gridRowSelect - 1, 2);
    // The name is copied before the question and before the grid is emptied, since emptying it
    // destroys the cell.
    const QString full = cell ? cell->text() : QString();
    // The grid row is used as the slot in the user table. Sorting the grid or leaving out a used
    // slot would make this delete somebody else.
    const int victim = f_gridRowSelect - 1;
    // An answer given after the automatic log-out closed the window is nobody's to act on.
    if (msgBoxPos(QStringLiteral("Delete User ") + full + QStringLiteral("?"), msg::YesNo | msg::Question,
                  QStringLiteral("Delete User"), this) == msg::Yes &&
        !RightWindows::closedByLogOut(this)) {
        // The grid is emptied and filled again as the slots move, which keeps rows and slots in
        // step.
        userListGrid->setRowCount(0);
        int dest = 0;
        // Closes the gap by moving each later user down one slot. With A, B, C in slots 0 to 2 and
        // B deleted, A is copied onto itself, B is skipped and C goes to slot 1. dest never passes
        // src, so no user is overwritten before being copied.
        for (int src = 0; src <= sec.UserArraySize(); ++src) {
            if (src == victim) continue;
            for (int f = 0; f < securityCls::FieldCount; ++f) sec.setUserAry(f, dest, sec.UserAry(f, src));
            if (!sec.UserAry(securityCls::userId, dest).isEmpty()) sec.addUserToList(*userListGrid, dest);
            ++dest;
        }
        // The last slot still holds what was there before the move, so it is emptied; otherwise a
        // user in it would be in the table twice. This also covers deleting the last slot itself.
        for (int f = 0; f < securityCls::FieldCount; ++f) sec.setUserAry(f, sec.UserArraySize(), QString());
        sec.writeUsers();
        sec.writeAtrail(QStringLiteral("System"), QStringLiteral("User ") + full + QStringLiteral(" deleted from system."));
        info(this, QStringLiteral("User ") + full + QStringLiteral(" has been deleted!"), QStringLiteral("Delete User"));
        // Without an administrator nobody of that level is left to change the security set-up, so
        // the three switches go off at once, in the boxes and in securityCls.
        if (adminCount() == 0) {
            info(this,
                 QStringLiteral("No Adminstrators exist in the system! Security will be disabled until an adminstator is added."),
                 QStringLiteral("Delete User"));
            secChk->setChecked(false);
            auditChk->setChecked(false);
            authChk->setChecked(false);
            sec.Enable21Cfr = false;
            sec.AuthUser = false;
            sec.AuditOn = false;
            // The day count is taken from the entry field, so a number typed but not yet saved is
            // stored along with the switches.
            sec.AgeDays = static_cast<int16_t>(ageDaysX1->value());
            sec.writeSecOptions();
        }
    }
    // Reached after a refusal too, so the choice goes back to the first row in either case.
    selectFirstRow();
}

// Holds right 74, access to security, on the administrator level. The tick is put back before the
// message, so it already stands while the message is open. Other rights, and right 74 on other
// levels, may be cleared freely.
void frmPasswords::urLV_ItemCheck(int n) {
    if (shownLevel() == 3 && n == 74 && !rightChecked(74)) {
        setRightChecked(74, true);
        info(this, QStringLiteral("Administrator level must have acccess to security.\r\nThis right can not be disabled for administrators."),
             QStringLiteral("Admin Rights"));
    }
}

// Stores the ticks for the level now shown and for no other, so each level has to be accepted
// before the next one is chosen. Rights beyond the end of the list keep their stored value.
void frmPasswords::Command2_Click() {
    securityCls& sec = *svc().security;
    const int lvl = shownLevel();
    for (int i = 1; i <= urLV->topLevelItemCount() && i <= securityCls::RightCount; ++i) sec.setRight(lvl, i, rightChecked(i));
    sec.writeUrights();
}

// Ticks the list for the level shown; nothing is stored until Accept.
void frmPasswords::Command3_Click() {
    for (int i = 1; i <= urLV->topLevelItemCount(); ++i) setRightChecked(i, true);
}

void frmPasswords::Command4_Click() {
    // Ticks set by the program do not pass through urLV_ItemCheck(), so the rule for right 74 is
    // applied here as well: for level 3 it stays ticked while the others are cleared.
    for (int i = 1; i <= urLV->topLevelItemCount(); ++i) setRightChecked(i, shownLevel() == 3 && i == 74);
}

// Audit trail and re-authentication depend on security, so turning it off takes both along. The
// two conditions below are tested on every click, and failing either one clears all three boxes.
void frmPasswords::secChk_Click() {
    if (!secChk->isChecked()) {
        auditChk->setChecked(false);
        authChk->setChecked(false);
    }
    auto allOff = [this] {
        secChk->setChecked(false);
        auditChk->setChecked(false);
        authChk->setChecked(false);
    };
    // Asked first, because the right tested next is of use only if there is an administrator to
    // hold it. AdminArray() answers from securityCls, not from the ticks in the list, so a tick
    // counts after Accept and not before.
    if (adminCount() == 0) {
        info(this, QStringLiteral("You must add an administrator to the\r\nsystem before turning security on."), QStringLiteral("Add User"));
        allOff();
    } else if (!svc().security->AdminArray(74)) {
        info(this, QStringLiteral("Administrators must have the right to access\r\nsecurity before security can be enabled."),
             QStringLiteral("Administrator Rights"));
        allOff();
    }
}

// Looks at the box for security, not at the stored switch, so both can be ticked in one visit,
// security first.
void frmPasswords::auditChk_Click() {
    if (!secChk->isChecked() && auditChk->isChecked()) {
        info(this, QStringLiteral("Security must be enabled before\r\naudit trail can be activated!"), QStringLiteral("Security"));
        auditChk->setChecked(false);
    }
}

void frmPasswords::authChk_Click() {
    if (!secChk->isChecked() && authChk->isChecked()) {
        info(this, QStringLiteral("Security must be enabled before\r\nre-authentication can be activated!"), QStringLiteral("Security"));
        authChk->setChecked(false);
    }
}

void frmPasswords::timeOutChk_Click() {
    if (!secChk->isChecked()) {
        info(this, QStringLiteral("Security must be enabled before\r\nauto log out can be activated!"), QStringLiteral("Security"));
        // Clears the box without sending clicked, so the message appears once. As with the other
        // options, the choice takes effect in saveBtn_Click().
        timeOutChk->setChecked(false);
    }
}

void frmPasswords::saveBtn_Click() {
    securityCls& sec = *svc().security;
    // The values are copied first, because both writeSecOptions() and the audit text below work
    // from securityCls and not from the boxes.
    sec.Enable21Cfr = secChk->isChecked();
    sec.AuthUser = authChk->isChecked();
    sec.AuditOn = auditChk->isChecked();
    sec.AutoLogOut = timeOutChk->isChecked();
    sec.AgeDays = static_cast<int16_t>(ageDaysX1->value());
    sec.LogOutTime = static_cast<int16_t>(autoTimeX1->value());
    sec.writeSecOptions();
    auto tf = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // With security and re-authentication on and the audit trail off, the text reads "Security
    // Edit. Security On/True- Audit/False- Reauth/True".
    sec.writeAtrail(QStringLiteral("System"), QStringLiteral("Security Edit. Security On/") + tf(sec.Enable21Cfr) +
                                                  QStringLiteral("- Audit/") + tf(sec.AuditOn) + QStringLiteral("- Reauth/") +
                                                  tf(sec.AuthUser));
    // The current user may have been deleted in this window; then the system user takes over. The
    // system user is left out of the search because it need not have a slot in the table. This
    // comes after the audit entry, which is written while the current user is still unchanged.
    if (sec.CurUserName != securityCls::systemName()) {
        bool found = false;
        for (int i = 0; i <= sec.UserArraySize(); ++i)
            if (sec.UserAry(securityCls::userId, i) == sec.CurUserName) found = true;
        if (!found) sec.setSystemUser();
    }
    accept();
}
