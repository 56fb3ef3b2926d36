#pragma once
// The Users menu commands and System Security: they decide whether to open the security
// windows and what to hand them.
class frmMain;
class QWidget;

void connectSecurityMenu(frmMain& main);

namespace secmenu {
void mnuLogOn_Click(QWidget* owner);
void mnuLogOff_Click();
void mnuCurUser_Click();
void mnuChngPsswrd_Click(QWidget* owner);
void mnuSecurity_Click(QWidget* owner);
}  // namespace secmenu
