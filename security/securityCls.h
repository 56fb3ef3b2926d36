#pragma once
// Users, levels, rights, the security options, the current user and the audit trail.
// Everything runs on the GUI thread.
#include "core/AccessCheck.h"
#include "security/RightWindows.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class QTreeWidget;
class QTableWidget;
class frmPasswords;

class securityCls : public AccessCheck {
public:
    static constexpr int FieldCount = 7;   // fields of a user record
    static constexpr int SlotCount = 30;   // user slots 0 to 29
    static constexpr int RightCount = 93;  // rights 1 to 93
    enum Field { userId = 0, fullName, userGroup, password, level, dateUpdated, passwordAgeing };

    // "Kestova System": the identity of nobody logged on, and of what the station does by itself.
    static const QString& systemName();
    // "System", "Operator", "Supervisor", "Administrator": the level texts, index = level.
    static const QStringList& levelNames();

    // Field theElem (0-6) of slot userPos (0-29); outside the bounds raises KestovaError 9.
    // Field `password` holds the salted hash, never the password itself.
    QString UserAry(int theElem, int userPos) const;
    void setUserAry(int theElem, int userPos, const QString& value);
    int UserArraySize() const { return SlotCount - 1; }

    // Right index (1-93) of a level; outside the bounds raises KestovaError 9.
    bool SysArray(int index) const { return right(0, index); }
    bool OperArray(int index) const { return right(1, index); }
    bool SuperArray(int index) const { return right(2, index); }
    bool AdminArray(int index) const { return right(3, index); }
    void setSysArray(int index, bool v) { setRight(0, index, v); }
    void setOperArray(int index, bool v) { setRight(1, index, v); }
    void setSuperArray(int index, bool v) { setRight(2, index, v); }
    void setAdminArray(int index, bool v) { setRight(3, index, v); }
    bool right(int lvl, int index) const;
    void setRight(int lvl, int index, bool v);

    bool Enable21Cfr = false;
    bool LoginSucceed = false;
    bool LoginCancel = false;
    bool AuthUser = false;
    bool AuditOn = false;
    bool AutoLogOut = false;
    int16_t AgeDays = 0;
    QString CurUserName;
    QString CurUserFullName;
    int16_t CurUserLevel = 0;
    int16_t LogOutTime = 0;

    // Rights checks; a False answer makes the caller drop the action.
    bool CheckUserLevel(int16_t progFunction, const QString& theDevice = QString(), const QString& Action = QString(),
                        bool writeAudit = false);
    bool CheckUserLevelSilent(int16_t progFunction);
    bool validateUser(int16_t secureLevel, const QString& theDevice, const QString& Action) override;

    // One audit line in the name of the current user / of the system identity.
    void writeAtrail(const QString& theDevice, const QString& theAction);
    void sysWriteAtrail(const QString& theDevice, const QString& theAction);
    // A change audited before it was sent whose write to the controller then failed: one more
    // line, in the system's name, so the trail never shows the change as done. Written whenever
    // the change itself was (security and the audit trail on).
    void auditFailedWrite(const QString& theDevice, const QString& theAction, const QString& why);
    // Today's audit file, from the station clock.
    QString auditPath() const;

    // Work on the controls of the configuration window.
    void readUrDescriptions(QTreeWidget& urLV);
    void AddUser(frmPasswords& form);
    void addUserToList(QTableWidget& userListGrid, int usrPos);

    void writeUrights();
    void readUserRights();
    void readUsers();
    void writeUsers();
    void writeSecOptions();
    void readSecOptions();

    void setSystemUser();
    // The automatic log-out: the station's own identity becomes the current user; when that
    // takes a person away, the windows opened under that person's rights are closed (RightWindows).
    void autoLogOut();
    RightWindows& rightWindows() { return m_rightWindows; }
    // Password of a slot: checked and replaced through the hash only.
    bool passwordMatches(int userPos, const QString& typed) const;
    void setPassword(int userPos, const QString& plain);
    // After a good log-on: a hash made with fewer iterations than new ones is made again from
    // the password just typed and us.sec rewritten; the date of the last change stays.
    void strengthenPasswordHash(int userPos, const QString& typed);
    // Text for a comma-separated file: commas and line breaks removed.
    static QString fieldText(const QString& s);

private:
    void appendAudit(const QString& who, const QString& theDevice, const QString& theAction, bool system);

    std::array<std::array<QString, FieldCount>, SlotCount> m_users;
    std::array<std::array<bool, RightCount + 1>, 4> m_rights{};
    RightWindows m_rightWindows;
};
