/*
 * Checks a typed name and password against the user table and leaves the outcome in securityCls,
 * where LoginSucceed, LoginCancel and the CurUser fields tell the caller what happened. A match
 * goes on to the ageing check and then either makes that user current or ends the log-on and opens
 * the password change window. A mismatch is counted, and the third one in the same window falls
 * back to the system user. Every way through the buttons ends in accept(), reject() or done(), or
 * leaves the window open for another try.
 */
#include "security/frmLogin.h"

#include "core/Clock.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/StationShell.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/WindowFrame.h"
#include "security/TextFilters.h"
#include "security/frmChngPasswrd.h"
#include "security/securityCls.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

frmLogin::frmLogin(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    frame::set(*this, frame::Close, frame::Border::Fixed);
    auto* grid = new QGridLayout(this);
    lblLabels[0] = new QLabel(QStringLiteral("User Name"), this);
    lblLabels[1] = new QLabel(QStringLiteral("&Password:"), this);
    UserName = new QLineEdit(this);
    UserName->setObjectName(QStringLiteral("UserName"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : {UserName, txtPassword}) {
        e->setMaxLength(32);
        // A blank is never part of a name or password; a comma or line break would split the audit line.
        e->setValidator(e == UserName ? DropCharsValidator::name(e, true) : DropCharsValidator::record(e, true));
        e->installEventFilter(this);
    }
    lblLabels[1]->setBuddy(txtPassword);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    grid->addWidget(lblLabels[0], 0, 0);
    grid->addWidget(UserName, 0, 1);
    grid->addWidget(lblLabels[1], 1, 0);
    grid->addWidget(txtPassword, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);

    securityCls& sec = *svc().security;
    loginTries = 0;
    sec.LoginSucceed = false;
    // A cancel left over from an earlier showing must not make the next failure look cancelled.
    sec.LoginCancel = false;
}

// QDialog answers Escape with a plain reject(), which would leave LoginCancel false. Clicking the
// button instead sends the key through cmdCancel_Click().
void frmLogin::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The selection waits for the next turn of the event loop, because the mouse press that brought
// the focus would otherwise place the cursor and undo it. The event itself goes on to the field as
// usual.
bool frmLogin::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(o)) QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    return QDialog::eventFilter(o, e);
}

// Tries the system's short format first, then ISO; a text neither can read comes back as an
// invalid date.
QDate frmLogin::readShortDate(const QString& text, const QDate& today) {
    const QLocale loc = QLocale::system();
    QDate d = loc.toDate(text, QLocale::ShortFormat);
    if (!d.isValid()) d = QDate::fromString(text, Qt::ISODate);
    // Qt reads a two-digit year as 19xx. With today in 2025 the limit is 1975: "24" is read as
    // 1924 and moved to 2024, while "80" stays 1980. A system format with four-digit years is
    // taken as it is.
    if (d.isValid() && !loc.dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy")))
        while (d.year() < today.year() - 50) d = d.addYears(100);
    return d;
}

void frmLogin::cmdOK_Click() {
    securityCls& sec = *svc().security;
    const QString name = UserName->text(), pass = txtPassword->text();
    if (name.isEmpty() || pass.isEmpty()) {
        msgBoxPos(QStringLiteral("You must enter a userName and password to Login!"), msg::Information, QStringLiteral("User Login"), this);
        return;
    }
    int slot = -1;
    // UserArraySize() is the last index, so it is included. Unused slots have an empty user ID and
    // can not match, since an empty name was turned away above.
    for (int i = 0; i <= sec.UserArraySize(); ++i)
        if (sec.UserAry(securityCls::userId, i) == name) {
            slot = i;
            break;
        }
    // An unknown name and a wrong password get the same answer and both count as a try.
    if (slot < 0 || !sec.passwordMatches(slot, pass)) return loginFailed();

    // Ageing is looked at after the password has matched, so a wrong one does not lead to the
    // change window.
    if (textfile::switchOn(sec.UserAry(securityCls::passwordAgeing, slot))) {
        const QDate today = clockx::now().date();
        const QDate updated = readShortDate(sec.UserAry(securityCls::dateUpdated, slot), today);
        if (!updated.isValid()) {
            svc().error->errorToUser(QStringLiteral("UserLogin"), {failure::TypeMismatch, QStringLiteral("Type mismatch")});
            return;
        }
        // The day the limit is reached already counts as expired: with AgeDays 30 and a change on
        // 1 March, 30 March (29 days) passes and 31 March (30 days) does not.
        if (updated.daysTo(today) >= sec.AgeDays) return passwordExpired(slot);
    }
    sec.CurUserName = sec.UserAry(securityCls::userId, slot);
    sec.CurUserFullName = sec.UserAry(securityCls::fullName, slot);
    sec.CurUserLevel = static_cast<int16_t>(sec.UserAry(securityCls::level, slot).toInt());
    // Needs the typed text, which is known by now to be the right password for this slot.
    sec.strengthenPasswordHash(slot, pass);
    msgBoxPos(sec.CurUserFullName + QStringLiteral(" Logged In!"), msg::Information, QStringLiteral("Log On"), this);
    sec.LoginSucceed = true;
    accept();
}

void frmLogin::passwordExpired(int slot) {
    securityCls& sec = *svc().security;
    msgBoxPos(QStringLiteral("Password has expired! Please change password."), msg::Information, QStringLiteral("Password Expired"), this);
    sec.LoginSucceed = false;
    // The log-on window is closed first, so the change window is owned by the main window, or by
    // none if there is no shell. The log-on stays rejected even if the password is then changed.
    done(QDialog::Rejected);
    frmChngPasswrd change(svc().shell ? svc().shell->window() : nullptr);
    change.setUser(slot);
    change.exec();
}

void frmLogin::loginFailed() {
    securityCls& sec = *svc().security;
    msgBoxPos(QStringLiteral("Incorrect userName or password! Please try again."), msg::Information, QStringLiteral("User Login"), this);
    sec.LoginSucceed = false;
    txtPassword->clear();
    // The first and second failures return here with the name kept for another try; the third goes
    // on.
    if (++loginTries <= 2) return;
    // The audit text names nobody, so the typed name is put in CurUserFullName before the entry is
    // written. setSystemUser() must come after it.
    sec.CurUserFullName = UserName->text();
    if (sec.AuditOn) sec.writeAtrail(QStringLiteral("System"), QStringLiteral("Incorrect login and password."));
    sec.setSystemUser();
    sec.LoginSucceed = false;
    msgBoxPos(QStringLiteral("User Login tries exceeded! User level set to\r\nsystem operator level. Information written to Audit Trail."),
              msg::Critical, QStringLiteral("User Login"), this);
    reject();
}

void frmLogin::cmdCancel_Click() {
    securityCls& sec = *svc().security;
    sec.LoginCancel = true;
    sec.LoginSucceed = false;
    reject();
}
