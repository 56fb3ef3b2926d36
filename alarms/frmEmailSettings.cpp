/*
 * Lets the user edit the alarm recipients and the mail account that the shared emailCls object
 * holds. The constructor copies that object into the grid and the five account boxes. After that
 * the two halves differ: createAddress and deleteAddress change the recipient slots and write
 * their file straight away, so Cancel does not undo them, while the account boxes reach emailCls
 * only through closeAndSave. An empty full name marks a free slot, and the used slots have to
 * stand without gaps from slot 0, so that a grid row and its slot share one index.
 */
#include "alarms/frmEmailSettings.h"

#include "alarms/emailCls.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"
#include "security/TextFilters.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kRowHeight = 17;

// Masking changes only what is displayed; text() still returns the characters typed, so masked and
// plain boxes are loaded and saved alike.
QLineEdit* entry(QWidget* parent, bool masked) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(35);
    if (masked) e->setEchoMode(QLineEdit::Password);
    // Typed or pasted, a comma or line break never reaches a record of the two 8-bit files,
    // and nothing those files cannot hold.
    e->setValidator(DropCharsValidator::name(e, false));
    return e;
}
}  // namespace

frmEmailSettings::frmEmailSettings(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmEmailSettings"));
    setWindowTitle(QStringLiteral("Email Settings"));
    frame::set(*this, frame::Close, frame::Border::Fixed);
    resize(twips::toPx(6330), twips::toPx(3945));
    auto* lay = new QVBoxLayout(this);
    emailTab = new QTabWidget(this);
    lay->addWidget(emailTab, 1);

    auto* entryTab = new QWidget;
    auto* f0 = new QFormLayout(entryTab);
    eNameTxt = entry(entryTab, false);
    eAddTxt = entry(entryTab, false);
    smsAddTxt = entry(entryTab, false);
    eAlmChk = new QCheckBox(entryTab);
    smsAlmChk = new QCheckBox(entryTab);
    createAddBtn = new QPushButton(QStringLiteral("Create Address"), entryTab);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box would
    // then click one. Turning this off on every button here keeps Enter from creating, deleting or
    // saving anything.
    createAddBtn->setAutoDefault(false);
    f0->addRow(QStringLiteral("Full Name:"), eNameTxt);
    f0->addRow(QStringLiteral("Email Address:"), eAddTxt);
    f0->addRow(QStringLiteral("SMS Address:"), smsAddTxt);
    f0->addRow(QStringLiteral("Email Alarms:"), eAlmChk);
    f0->addRow(QStringLiteral("SMS Alarms:"), smsAlmChk);
    f0->addRow(QString(), createAddBtn);
    emailTab->addTab(entryTab, QStringLiteral("Address Entry"));

    auto* listTab = new QWidget;
    auto* l1 = new QVBoxLayout(listTab);
    emailListGrid = new QTableWidget(0, 5, listTab);
    emailListGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Full Name"), QStringLiteral("Email Address"), QStringLiteral("SMS Address"), QStringLiteral("Email"), QStringLiteral("SMS")});
    emailListGrid->verticalHeader()->hide();
    emailListGrid->verticalHeader()->setDefaultSectionSize(kRowHeight + 4);
    emailListGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    emailListGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    emailListGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[5] = {15, 25, 25, 7, 7};
    for (int c = 0; c < 5; ++c) emailListGrid->setColumnWidth(c, gridfit::chars(widths[c]) + 8);
    gridfit::headingsWhole(*emailListGrid->horizontalHeader());
    gridfit::showAllColumns(*emailListGrid);
    deleteEbtn = new QPushButton(QStringLiteral("Delete Address"), listTab);
    deleteEbtn->setAutoDefault(false);
    l1->addWidget(emailListGrid, 1);
    l1->addWidget(deleteEbtn, 0, Qt::AlignRight);
    emailTab->addTab(listTab, QStringLiteral("Email Addresses"));

    auto* smtpTab = new QWidget;
    auto* f2 = new QFormLayout(smtpTab);
    eLoginTxt = entry(smtpTab, true);
    eRetAddTxt = entry(smtpTab, false);
    ePasswordTxt = entry(smtpTab, true);
    eSmtpTxt = entry(smtpTab, false);
    eSubjectTxt = entry(smtpTab, false);
    f2->addRow(QStringLiteral("Login Name:"), eLoginTxt);
    f2->addRow(QStringLiteral("Return Address:"), eRetAddTxt);
    f2->addRow(QStringLiteral("Password:"), ePasswordTxt);
    f2->addRow(QStringLiteral("SMTP Server:"), eSmtpTxt);
    f2->addRow(QStringLiteral("Email Subject:"), eSubjectTxt);
    emailTab->addTab(smtpTab, QStringLiteral("Email Settings"));

    auto* buttons = new QHBoxLayout;
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    saveBtn = new QPushButton(QStringLiteral("Close and Save"), this);
    cancelBtn->setAutoDefault(false);
    saveBtn->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(saveBtn);
    lay->addLayout(buttons);

    connect(emailTab, &QTabWidget::currentChanged, this, &frmEmailSettings::tabShown);
    // The grid counts rows from 0 and f_gridRowSelect from 1, so a click on the third row passes
    // 3. A click on a heading passes 0, after which deleteAddress asks for a row instead of
    // deleting.
    connect(emailListGrid, &QTableWidget::cellClicked, this, [this](int row, int) { gridClicked(row + 1); });
    connect(emailListGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) { gridClicked(0); });
    connect(createAddBtn, &QPushButton::clicked, this, &frmEmailSettings::createAddress);
    connect(deleteEbtn, &QPushButton::clicked, this, &frmEmailSettings::deleteAddress);
    connect(saveBtn, &QPushButton::clicked, this, &frmEmailSettings::closeAndSave);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Load: the recipients and the account as they are now.
    emailTab->setCurrentIndex(0);
    const emailCls& e = *svc().email;
    // Free slots are skipped and the rest added in slot order, which gives row n the recipient of
    // slot n as long as the used slots have no gap.
    for (int i = 0; i <= e.lastSlot(); ++i)
        if (!e.eUserInfo(emailCls::fullName, i).isEmpty()) e.addEUserToList(*emailListGrid, i);
    // The order has to match emailCls::SmtpField, since the position in this array is the account
    // field's index; closeAndSave lists the boxes in the same order.
    QLineEdit* smtpBoxes[5] = {eLoginTxt, eRetAddTxt, ePasswordTxt, eSmtpTxt, eSubjectTxt};
    for (int i = 0; i < 5; ++i) smtpBoxes[i]->setText(e.eSmtpInfo(i));
}

int frmEmailSettings::box(const QString& text, int style, const QString& title) { return msgBoxPos(text, style, title, this); }

void frmEmailSettings::gridClicked(int row) { f_gridRowSelect = row; }

// Selecting a row from code does not emit cellClicked, so f_gridRowSelect is set by hand to keep
// the highlighted row and the row to delete the same.
void frmEmailSettings::selectFirstRow() {
    if (emailListGrid->rowCount() > 0) {
        emailListGrid->selectRow(0);
        f_gridRowSelect = 1;
    } else {
        f_gridRowSelect = 0;
    }
}

// Index 1 is the recipient list, the second tab added in the constructor; the number has to follow
// if the tabs are reordered.
void frmEmailSettings::tabShown(int index) {
    if (index == 1) selectFirstRow();
}

// Checks the entry, looks for a duplicate or a full list, asks for the right to change, and only
// then fills a slot. Every early return leaves the slots, the grid and the typed text as they
// were, so the user can correct the entry and try again.
void frmEmailSettings::createAddress() {
    const int info = msg::Information | msg::OKOnly;
    const QString name = eNameTxt->text();
    if (name.isEmpty() || eAddTxt->text().isEmpty()) {
        box(QStringLiteral("Login name and email address must be entered!"), info, QStringLiteral("Email Entry"));
        return;
    }
    if (smsAlmChk->isChecked() && smsAddTxt->text().isEmpty()) {
        box(QStringLiteral("SMS address must be entered when SMS alarm is checked!"), info, QStringLiteral("Email Entry"));
        return;
    }
    emailCls& e = *svc().email;
    // One pass answers both questions. The name is compared with every slot, case-sensitively, and
    // the test for a full list comes only at slot 29, so a name that already exists is reported as
    // such even when all 30 slots are taken.
    for (int i = 0; i <= e.lastSlot(); ++i) {
        if (e.eUserInfo(emailCls::fullName, i) == name) {
            box(QStringLiteral("Email Login Already Exists!"), info, QStringLiteral("Email Entry"));
            return;
        }
        // New recipients take the lowest free slot and deletions close the gap, so a used last
        // slot means that the list is full.
        if (i == e.lastSlot() && !e.eUserInfo(emailCls::fullName, i).isEmpty()) {
            box(QStringLiteral("Only 30 Addresses Maximum Allowed!"), info, QStringLiteral("New Address"));
            return;
        }
    }
    if (!svc().security->validateUser(80, QStringLiteral("System"), QStringLiteral("Email address for %1 added.").arg(name))) return;
    // The loop above returned if the last slot was in use, so this search stops at slot 29 at the
    // latest. With slots 0 to 4 used it ends at 5, which is also the index of the row appended
    // below.
    int slot = 0;
    while (!e.eUserInfo(emailCls::fullName, slot).isEmpty()) ++slot;
    e.setEUserInfo(emailCls::fullName, slot, name);
    e.setEUserInfo(emailCls::emailAddress, slot, eAddTxt->text());
    e.setEUserInfo(emailCls::smsAddress, slot, smsAddTxt->text());
    // The flags are kept as the texts "1" and "0", like the other fields of a slot.
    e.setEUserInfo(emailCls::emailAlarms, slot, eAlmChk->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    e.setEUserInfo(emailCls::smsAlarms, slot, smsAlmChk->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    e.addEUserToList(*emailListGrid, slot);
    if (e.writeEUsers()) box(QStringLiteral("New Email Address Entered!"), info, QStringLiteral("New Address"));
    eNameTxt->clear();
    eAddTxt->clear();
    smsAddTxt->clear();
    eAlmChk->setChecked(false);
    smsAlmChk->setChecked(false);
}

// Removes the chosen recipient by moving all later ones down a slot and rebuilding the grid from
// the result, then writes the file.
void frmEmailSettings::deleteAddress() {
    const int info = msg::Information | msg::OKOnly;
    if (emailListGrid->rowCount() == 0) {
        box(QStringLiteral("There are no email users to delete!"), info, QStringLiteral("Delete User"));
        return;
    }
    // The selection can be 0 after a click on a heading, and it is checked against the row count
    // because it is a plain number that the grid does not keep up to date.
    if (f_gridRowSelect <= 0 || f_gridRowSelect > emailListGrid->rowCount()) {
        box(QStringLiteral("Please click on user to delete!"), info, QStringLiteral("Delete User"));
        return;
    }
    // The 1-based row becomes a 0-based index that serves both as grid row and as slot number, so
    // this relies on the used slots having no gap.
    const int gone = f_gridRowSelect - 1;
    const QTableWidgetItem* cell = emailListGrid->item(gone, 0);
    const QString name = cell ? cell->text() : QString();
    if (box(QStringLiteral("Delete User %1?").arg(name), msg::Question | msg::YesNo, QStringLiteral("Delete Email")) != msg::Yes) return;
    if (!svc().security->validateUser(81, QStringLiteral("System"), QStringLiteral("Email address for %1 deleted.").arg(name))) return;
    emailListGrid->setRowCount(0);
    emailCls& e = *svc().email;
    int k = 0;
    // Copying within the same array works because k never passes i: each slot is read before it is
    // overwritten. With gone = 1, slot 0 stays, slot 2 goes to 1, slot 3 to 2, and so on until
    // slot 29 goes to 28.
    for (int i = 0; i <= e.lastSlot(); ++i) {
        if (i == gone) continue;
        for (int f = 0; f < emailCls::FieldCount; ++f) e.setEUserInfo(f, k, e.eUserInfo(f, i));
        if (!e.eUserInfo(emailCls::fullName, k).isEmpty()) e.addEUserToList(*emailListGrid, k);
        ++k;
    }
    // After the shift the last slot still holds its old content, which slot 28 now has too;
    // clearing it prevents a double entry and leaves the slot free for createAddress.
    for (int f = 0; f < emailCls::FieldCount; ++f) e.setEUserInfo(f, e.lastSlot(), QString());
    if (e.writeEUsers()) box(QStringLiteral("User %1 has been deleted!").arg(name), info, QStringLiteral("Delete Email"));
    selectFirstRow();
}

// Puts the typed account into emailCls, writes it, and closes the window only if the write
// succeeded.
void frmEmailSettings::closeAndSave() {
    if (!svc().security->validateUser(82, QStringLiteral("System"), QStringLiteral("Email settings saved."))) return;
    // This is only a reminder, shown when there are recipients to mail to; the save goes on with
    // the empty boxes.
    if ((eLoginTxt->text().isEmpty() || eRetAddTxt->text().isEmpty() || eSmtpTxt->text().isEmpty()) && emailListGrid->rowCount() > 0)
        box(QStringLiteral("Login Name, Return Address and SMTP server\r\nshould be entered for email to work properly"),
            msg::Information | msg::OKOnly, QStringLiteral("SMTP Info"));
    emailCls& e = *svc().email;
    // writeSmtpInfo takes no arguments, so the new values have to be in emailCls before the call;
    // the old ones are kept here to be put back if it fails.
    QString before[emailCls::FieldCount];
    const QLineEdit* boxes[emailCls::FieldCount] = {eLoginTxt, eRetAddTxt, ePasswordTxt, eSmtpTxt, eSubjectTxt};
    for (int i = 0; i < emailCls::FieldCount; ++i) {
        before[i] = e.eSmtpInfo(i);
        e.setESmtpInfo(i, boxes[i]->text());
    }
    if (!e.writeSmtpInfo()) {
        // Memory stays what the file holds; the window stays open with what was typed.
        for (int i = 0; i < emailCls::FieldCount; ++i) e.setESmtpInfo(i, before[i]);
        return;
    }
    accept();
}
