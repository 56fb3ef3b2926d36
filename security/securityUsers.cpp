// The user operations that work on the controls of the configuration window.
#include "core/Clock.h"
#include "core/Failure.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/Twips.h"
#include "security/PasswordHash.h"
#include "security/frmPasswords.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>

// Adds one unchecked item per line of secV.sec in file order, so an item's place follows from the
// place of its line. The tree is not cleared first, so a second call would list the rights twice.
// If the file cannot be read, only the heading is set.
void securityCls::readUrDescriptions(QTreeWidget& urLV) {
    urLV.setColumnCount(1);
    urLV.setHeaderLabels({QStringLiteral("USER RIGHTS")});
    urLV.setColumnWidth(0, twips::toPx(3500));
    const auto lines = textfile::readLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\secV.sec")),
                                           textfile::capFor(RightCount, 4 * textfile::nameChars));
    if (!lines) {
        msg::box(QStringLiteral("Error %1 = %2Error reading user descriptions!\r\nThe file is damaged or missing.")
                     .arg(failure::FileNotFound)
                     .arg(QStringLiteral("File not found")),
                 msg::OKOnly);
        return;
    }
    for (const QString& l : *lines) {
        // The parent given here makes the tree the owner of the item, so nothing has to delete it.
        auto* it = new QTreeWidgetItem(&urLV, QStringList{l});
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, Qt::Unchecked);
    }
}

void securityCls::addUserToList(QTableWidget& grid, int usrPos) {
    if (usrPos < 0 || usrPos >= SlotCount) return;
    // The old row count is the index of the new last row: with 3 rows the user goes into row 3.
    const int row = grid.rowCount();
    grid.setRowCount(row + 1);
    grid.setRowHeight(row, twips::toPx(17 * 15));
    // The grid has its own column order, with the date first. The password hash and the level
    // number are left out of it.
    const Field cols[5] = {dateUpdated, userId, fullName, userGroup, passwordAgeing};
    for (int c = 0; c < 5; ++c) {
        auto* it = new QTableWidgetItem(m_users[usrPos][cols[c]]);
        grid.setItem(row, c, it);
    }
}

void securityCls::AddUser(frmPasswords& form) {
    // Cleaned before the comparisons because writeUsers() strips the same characters: "jo,e" would
    // otherwise pass as new and come back from us.sec as a second "joe".
    const QString id = fieldText(form.userIDTxt->text());
    const QString full = fieldText(form.nameTxt->text());
    if (id == systemName()) {
        msgBoxPos(QStringLiteral("UserID already exists as Kestova System!\r\nPlease select another user name."),
                  msg::Information, QStringLiteral("New User"), &form);
        return;
    }
    // Free slots are compared too. Their userId is empty, so an empty id matches one and is
    // refused.
    for (const auto& slot : m_users)
        if (slot[userId] == id) {
            msgBoxPos(QStringLiteral("UserID Already Exists!"), msg::Information, QStringLiteral("New User"), &form);
            return;
        }
    int free = -1;
    // The test on free ends the search at the lowest free slot; -1 remains when the 30 slots are
    // taken.
    for (int i = 0; i < SlotCount && free < 0; ++i)
        if (m_users[i][userId].isEmpty()) free = i;
    if (free >= 0) {
        // Made before the slot is touched, so a failed hash leaves the slot free.
        const QString hash = pwhash::make(form.pswrdTxt->text());
        if (hash.isEmpty()) {
            msgBoxPos(QStringLiteral("Error %1 = %2. Error adding user to system! Please Contact\r\nfactory with this error.")
                          .arg(failure::InvalidCall)
                          .arg(QStringLiteral("Invalid procedure call or argument")),
                      msg::Critical, QString(), &form);
            return;
        }
        auto& s = m_users[free];
        s[userId] = id;
        s[fullName] = full;
        s[userGroup] = form.userCombo->currentText();
        s[password] = hash;
        // The position in the box is stored as the level, so its entries must stay in level order.
        s[level] = QString::number(form.userCombo->currentIndex());
        s[dateUpdated] = clockx::dateText(clockx::now().date());
        s[passwordAgeing] = form.ageChk->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
        addUserToList(*form.userListGrid, free);
        writeUsers();
        writeAtrail(QStringLiteral("System"), QStringLiteral("User ") + full + QStringLiteral(" added to system."));
        msgBoxPos(QStringLiteral("User ") + full + QStringLiteral(" has been added!"), msg::Information,
                  QStringLiteral("New User"), &form);
    } else {
        msgBoxPos(QStringLiteral("Only 30 Users Maximum Allowed!"), msg::Information, QStringLiteral("New User"), &form);
    }
    // Reached after a user was added and when the list is full. The refusals above return earlier
    // and leave the typed text to be corrected.
    form.userIDTxt->clear();
    form.nameTxt->clear();
    form.pswrdTxt->clear();
    form.cPswrdTxt->clear();
    form.ageChk->setChecked(false);
    form.userCombo->setCurrentIndex(0);
}
