#include "security/securityCls.h"

// Users and rights arrive with the security subsystem; until then security stays off,
// every right is granted and nothing is audited.
void securityCls::readUsers() { setSystemUser(); }
void securityCls::readUserRights() {}
void securityCls::readSecOptions() {}

bool securityCls::validateUser(int16_t, const QString&, const QString&) { return !Enable21Cfr; }
bool securityCls::CheckUserLevel(int16_t) { return !Enable21Cfr; }
bool securityCls::CheckUserLevelSilent(int16_t) { return !Enable21Cfr; }

void securityCls::sysWriteAtrail(const QString&, const QString&) {}

void securityCls::setSystemUser() {
    CurUserName = QStringLiteral("Kestova System");
    CurUserFullName = QStringLiteral("Kestova System");
    CurUserLevel = 0;
}
