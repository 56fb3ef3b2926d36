/*
 * Runs the user and security commands of the menu against the shared security object. The log-on,
 * log-off and password handlers first check that security is enabled and, where it matters, who
 * the current user is, and only then open a dialog or change the user. connectSecurityMenu ties
 * the handlers to their menu actions through two small wrappers, one passing over absent items and
 * one catching exceptions.
 */
#include "app/securityMenu.h"

#include "core/Failure.h"
#include "core/LogCategories.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "app/frmMain.h"
#include "platform/widgets/MsgBox.h"
#include "security/frmChngPasswrd.h"
#include "security/frmLogin.h"
#include "security/frmPasswords.h"
#include "security/securityCls.h"
#include "security/RightWindows.h"

#include <QAction>

namespace secmenu {
namespace {
const QString disabledTitle = QStringLiteral("Security Disabled");
}

void mnuLogOn_Click(QWidget* owner) {
    if (!svc().security->Enable21Cfr) {
        msg::box(QStringLiteral("System security is not enabled!"), msg::Information, disabledTitle);
        return;
    }
    frmLogin login(owner);
    login.exec();
}

void mnuLogOff_Click() {
    securityCls& sec = *svc().security;
    if (!sec.Enable21Cfr) {
        msg::box(QStringLiteral("System security is not enabled!"), msg::Information, disabledTitle);
        return;
    }
    // Both name and level must match: a user with the system name but a level other than 0 can
    // still be logged off.
    if (sec.CurUserFullName == securityCls::systemName() && sec.CurUserLevel == 0) {
        msg::box(QStringLiteral("Current user is Kestova System. This is the lowest\r\nsecurity level and can not be logged off."),
                 msg::OKOnly, QStringLiteral("Log Off"));
        return;
    }
    // Copied first, because the closing message names this user after setSystemUser has run.
    const QString full = sec.CurUserFullName;
    if (msg::box(QStringLiteral("Log off ") + full + QStringLiteral(" . Are you sure?"), msg::OKCancel,
                 QStringLiteral("Log off")) != msg::OK)
        return;
    sec.setSystemUser();
    sec.LoginSucceed = false;
    msg::box(full + QStringLiteral(" has been logged off successfully!\r\nSystem will default to system level security."),
             msg::OKOnly, QStringLiteral("Log Off"));
}

void mnuCurUser_Click() {
    const securityCls& sec = *svc().security;
    if (sec.Enable21Cfr)
        msg::box(QStringLiteral("Current User is ") + sec.CurUserFullName, msg::Information, QStringLiteral("Current User"));
    else
        msg::box(QStringLiteral("Security is not enabled!"), msg::Information, disabledTitle);
}

void mnuChngPsswrd_Click(QWidget* owner) {
    const securityCls& sec = *svc().security;
    if (!sec.Enable21Cfr) {
        msgBoxPos(QStringLiteral("Security is not enabled!"), msg::Information, disabledTitle, owner);
        return;
    }
    // The level is not looked at here, unlike at log off: the system name alone ends the command.
    if (sec.CurUserFullName == securityCls::systemName()) {
        msgBoxPos(QStringLiteral("Default system level does not use a password!"), msg::Information,
                  QStringLiteral("Change Password"), owner);
        return;
    }
    // The entry is found by the login name, not the full name tested above, and -1 remains when
    // none matches. The loop includes UserArraySize() itself, using it as the last index and not
    // as a count. With matches at 2 and 5 the slot ends as 5.
    int slot = -1;
    for (int i = 0; i <= sec.UserArraySize(); ++i)
        if (sec.UserAry(securityCls::userId, i) == sec.CurUserName) slot = i;  // the last match wins
    if (slot < 0) {
        msgBoxPos(QStringLiteral("No users are logged on to system!"), msg::Information, QStringLiteral("Change Password"), owner);
        return;
    }
    frmChngPasswrd change(owner);
    change.setUser(slot);
    change.exec();
}

void mnuSecurity_Click(QWidget* owner) {
    if (!svc().security->validateUser(74, QStringLiteral("System"), QStringLiteral("Access system security"))) return;
    frmPasswords form(owner);
    // Registered before exec, which blocks until the window is closed, and with the same right
    // number that validateUser checked.
    rightwindows::opened(&form, 74);
    form.exec();
}
}  // namespace secmenu

void connectSecurityMenu(frmMain& main) {
    frmMain* m = &main;
    auto hook = [m](const char* name, auto fn) {
        // The main window is the context object, so Qt drops the connection when that window is
        // destroyed.
        if (QAction* a = m->item(QLatin1String(name))) QObject::connect(a, &QAction::triggered, m, fn);
    };
    // A failing step of a command is skipped without a report to the user; traced for developers.
    auto guarded = [](const char* name, auto fn) {
        // The returned lambda holds copies of name and fn, since it runs long after this function
        // has returned.
        return [name, fn] {
            // Qt does not support exceptions that escape a slot, so both kinds end here; only
            // KestovaError brings a number and a text to trace.
            try {
                fn();
            } catch (const KestovaError& e) {
                qCDebug(lcApp) << name << "step skipped:" << e.failure().number << e.failure().description;
            } catch (...) {
                qCDebug(lcApp) << name << "step skipped";
            }
        };
    };
    hook("mnuLogOn", guarded("mnuLogOn", [m] { secmenu::mnuLogOn_Click(m); }));
    hook("mnuLogOff", guarded("mnuLogOff", [] { secmenu::mnuLogOff_Click(); }));
    hook("mnuCurUser", guarded("mnuCurUser", [] { secmenu::mnuCurUser_Click(); }));
    hook("mnuChngPsswrd", guarded("mnuChngPsswrd", [m] { secmenu::mnuChngPsswrd_Click(m); }));
    hook("mnuSecurity", guarded("mnuSecurity", [m] { secmenu::mnuSecurity_Click(m); }));
}
