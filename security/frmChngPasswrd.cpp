/*
 * Builds a password entry window for one slot of the user table and carries the change through to
 * the stored table and the audit trail. The caller names the slot with setUser() before showing
 * the window; the position starts at 0, so without that call the entries would be checked against
 * the first user. Accept runs its checks in a fixed order and leaves the window open when one
 * fails. Nothing in securityCls is altered until the closing question has been answered with Yes.
 */
#include "security/frmChngPasswrd.h"

#include "core/Clock.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/WindowFrame.h"
#include "security/TextFilters.h"
#include "security/securityCls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmChngPasswrd::frmChngPasswrd(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmChngPasswrd"));
    setWindowTitle(QStringLiteral("Change User Password"));
    frame::set(*this, frame::Close, frame::Border::Fixed);
    auto* v = new QVBoxLayout(this);
    pswdHeadLab = new QLabel(QStringLiteral("Change password for user:"), this);
    // Plain text keeps a full name that holds markup characters from being shown as formatted
    // text.
    pswdHeadLab->setTextFormat(Qt::PlainText);
    pswdHeadLab->setAlignment(Qt::AlignCenter);
    QFont bold = font();
    bold.setBold(true);
    pswdHeadLab->setFont(bold);
    v->addWidget(pswdHeadLab);
    auto* form = new QFormLayout;
    auto entry = [&](const char* name, const char* label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(35);
        e->setEchoMode(QLineEdit::Password);
        e->setFont(bold);
        form->addRow(QLatin1String(label), e);
        return e;
    };
    // The order of these calls gives the order of the rows and of the Tab key. The original entry
    // gets no filter, so it is compared as typed.
    oPswrdTxt = entry("oPswrdTxt", "Original Password:");
    ncPswrdTxt = entry("ncPswrdTxt", "New Password:");
    ccPswrdTxt = entry("ccPswrdTxt", "Confirm Password:");
    // The new password may hold neither a blank (the log-on drops it) nor a comma.
    ncPswrdTxt->setValidator(DropCharsValidator::record(ncPswrdTxt, true));
    ccPswrdTxt->setValidator(DropCharsValidator::record(ccPswrdTxt, true));
    v->addLayout(form);
    acceptChngPswdBtn = new QPushButton(QStringLiteral("Accept"), this);
    acceptChngPswdBtn->setObjectName(QStringLiteral("acceptChngPswdBtn"));
    acceptChngPswdBtn->setDefault(true);
    cancelChngPswBtn = new QPushButton(QStringLiteral("Cancel"), this);
    cancelChngPswBtn->setObjectName(QStringLiteral("cancelChngPswBtn"));
    // With the focus on Cancel, Enter still presses Accept; Cancel takes a click or the space bar.
    cancelChngPswBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(acceptChngPswdBtn);
    buttons->addWidget(cancelChngPswBtn);
    v->addLayout(buttons);
    // Ties the window to its size hint, so it widens by itself when setUser() puts a long name in
    // the heading.
    v->setSizeConstraint(QLayout::SetFixedSize);
    connect(acceptChngPswdBtn, &QPushButton::clicked, this, &frmChngPasswrd::acceptChngPswdBtn_Click);
    connect(cancelChngPswBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void frmChngPasswrd::setUser(int slot) {
    f_UserPosition = static_cast<int16_t>(slot);
    pswdHeadLab->setText(QStringLiteral("Change password for user: ") +
                         svc().security->UserAry(securityCls::fullName, slot));
}

void frmChngPasswrd::acceptChngPswdBtn_Click() {
    securityCls& sec = *svc().security;
    const QString oldPw = oPswrdTxt->text(), newPw = ncPswrdTxt->text(), confirm = ccPswrdTxt->text();
    if (oldPw.size() < 6 || newPw.size() < 6 || confirm.size() < 6) {
        msgBoxPos(QStringLiteral("Password fields must be at least 6 chars long!"), msg::Information, QStringLiteral("Field Entry"), this);
        return;
    }
    if (!sec.passwordMatches(f_UserPosition, oldPw)) {
        msgBoxPos(QStringLiteral("Original password does not match!"), msg::Information, QStringLiteral("Password Mismatch"), this);
        return;
    }
    if (newPw != confirm) {
        msgBoxPos(QStringLiteral("New password does not match confirming password!"), msg::Information,
                  QStringLiteral("Password Mismatch"), this);
        return;
    }
    // The stored password is still the old one here; after setPassword() this test would match
    // every time.
    if (sec.passwordMatches(f_UserPosition, newPw)) {
        msgBoxPos(QStringLiteral("New password can not be the same as old password!"), msg::Information,
                  QStringLiteral("Change Password"), this);
        return;
    }
    const QString full = sec.UserAry(securityCls::fullName, f_UserPosition);
    // Unlike a failed check, an answer other than Yes closes the window, as rejected and with
    // nothing changed.
    if (msgBoxPos(QStringLiteral("Change Password For ") + full + QStringLiteral("?"), msg::YesNo,
                  QStringLiteral("Change Password"), this) != msg::Yes) {
        reject();
        return;
    }
    // The owner of the password becomes the current user before the audit entry is written.
    sec.CurUserName = sec.UserAry(securityCls::userId, f_UserPosition);
    sec.CurUserFullName = full;
    sec.CurUserLevel = static_cast<int16_t>(sec.UserAry(securityCls::level, f_UserPosition).toInt());
    sec.setPassword(f_UserPosition, newPw);
    // The log-on counts the age of a password from this date; left as it was, an expired password
    // would still count as expired after the change. It is set before writeUsers() so that
    // password and date are stored together.
    sec.setUserAry(securityCls::dateUpdated, f_UserPosition, clockx::dateText(clockx::now().date()));
    sec.writeUsers();
    sec.writeAtrail(QStringLiteral("System"), QStringLiteral("Password changed for ") + full);
    msgBoxPos(QStringLiteral("Password for ") + sec.CurUserFullName + QStringLiteral(" changed!"), msg::Information,
              QStringLiteral("Change Password"), this);
    accept();
}
