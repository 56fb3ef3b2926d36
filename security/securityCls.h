#pragma once
// Users, levels, rights, the current user and the audit trail.
#include <QString>

#include <cstdint>

class securityCls {
public:
    bool Enable21Cfr = false;
    bool AuditOn = false;
    bool ReAuthenticate = false;
    bool AutoLogOut = false;
    int32_t LogOutTime = 0;
    QString CurUserName = QStringLiteral("Kestova System");
    QString CurUserFullName = QStringLiteral("Kestova System");
    int16_t CurUserLevel = 0;

    void readUsers();
    void readUserRights();
    void readSecOptions();

    // Rights checks; a False answer makes the caller drop the action.
    bool validateUser(int16_t right, const QString& device, const QString& action);
    bool CheckUserLevel(int16_t right);
    bool CheckUserLevelSilent(int16_t right);

    void sysWriteAtrail(const QString& device, const QString& action);
    void setSystemUser();
};
