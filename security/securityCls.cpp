/*
 * Keeps the users, the rights of the four levels, the security options and the current user in
 * memory, and moves them to and from the .sec files in the Defaults folder. A protected action
 * asks CheckUserLevel or validateUser, which look up the current user's level in the rights table
 * and agree at once while Enable21Cfr is off. validateUser can put a login window in front and
 * gives the station back to the former user after a denied or failed login. Audit lines go to one
 * file per day. The setters change memory only, so a change lasts only once the matching write
 * method has run.
 */
#include "security/securityCls.h"

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/Services.h"
#include "core/StationShell.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"
#include "security/PasswordHash.h"
#include "security/frmLogin.h"

#include <optional>
#include <QDir>
#include <QFileInfo>

namespace {
// The index is the level, in the order of levelNames(). Reordering this list would hand the rights
// of one level to another.
const char* const rightsFiles[4] = {"usy.sec", "uop.sec", "usu.sec", "uad.sec"};

QString defaultsPath(const QString& name) { return svc().fileIo->projectPath(QStringLiteral("\\Defaults\\") + name); }

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// The failure a whole-file write or an append reports: a missing folder or anything else.
Failure writeFailure(const QString& path) {
    // The inner path() is the folder part, so this asks whether the folder exists. A missing
    // folder gets its own error number; other causes are reported as a device error.
    if (!QFileInfo(QFileInfo(path).path()).isDir()) return {failure::PathNotFound, QStringLiteral("Path not found")};
    return {failure::DeviceIO, QStringLiteral("Device I/O error")};
}

void readFailed(const QString& text) { msg::box(text, msg::OKOnly); }

void writeFailed(const Failure& f, const QString& what) {
    // The two-text form of arg fills %2 and %3 in one pass, so a percent sign and digit inside the
    // description are not taken for a place marker.
    msg::box(QStringLiteral("Error %1 = %2. %3! Please Contact\r\nfactory with this error.").arg(f.number).arg(f.description, what),
             msg::Critical | msg::OKOnly);
}

QString auditField(const QString& s) { return textfile::csvField(s); }

[[noreturn]] void outOfRange() { throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range")); }
}  // namespace

const QString& securityCls::systemName() {
    static const QString n = QStringLiteral("Kestova System");
    return n;
}

const QStringList& securityCls::levelNames() {
    static const QStringList l = {QStringLiteral("System"), QStringLiteral("Operator"), QStringLiteral("Supervisor"),
                                  QStringLiteral("Administrator")};
    return l;
}

QString securityCls::UserAry(int theElem, int userPos) const {
    // Checked first because operator[] of std::array does not check its index: slot 29 passes,
    // slot 30 raises. The array is ordered slot first and field second, the reverse of the
    // parameters.
    if (theElem < 0 || theElem >= FieldCount || userPos < 0 || userPos >= SlotCount) outOfRange();
    return m_users[userPos][theElem];
}

void securityCls::setUserAry(int theElem, int userPos, const QString& value) {
    if (theElem < 0 || theElem >= FieldCount || userPos < 0 || userPos >= SlotCount) outOfRange();
    m_users[userPos][theElem] = value;
}

bool securityCls::right(int lvl, int index) const {
    // Index 0 is refused although it exists: each row holds RightCount + 1 switches so that right
    // n sits at index n.
    if (lvl < 0 || lvl > 3 || index < 1 || index > RightCount) outOfRange();
    return m_rights[lvl][index];
}

void securityCls::setRight(int lvl, int index, bool v) {
    if (lvl < 0 || lvl > 3 || index < 1 || index > RightCount) outOfRange();
    m_rights[lvl][index] = v;
}

void securityCls::setSystemUser() {
    CurUserName = systemName();
    CurUserFullName = systemName();
    CurUserLevel = 0;
}

void securityCls::autoLogOut() {
    // Worked out before setSystemUser() overwrites the three fields; compared afterwards they
    // would always match the station.
    const bool person = CurUserName != systemName() || CurUserFullName != systemName() || CurUserLevel != 0;
    setSystemUser();
    // Left open, a window opened by that person would act, and be audited, as the station.
    if (person) m_rightWindows.userTakenAway([this](int right) { return CheckUserLevelSilent(static_cast<int16_t>(right)); });
}

QString securityCls::fieldText(const QString& s) {
    QString t = s;
    // The text "Smith, J" becomes "Smith J": the comma goes, the blank stays.
    t.remove(QLatin1Char(',')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return t;
}

bool securityCls::passwordMatches(int userPos, const QString& typed) const {
    return pwhash::verify(typed, UserAry(password, userPos));
}

// Replaces the hash in memory only; writeUsers() must follow before it reaches us.sec. The field
// dateUpdated is left as it was.
void securityCls::setPassword(int userPos, const QString& plain) { setUserAry(password, userPos, pwhash::make(plain)); }

void securityCls::strengthenPasswordHash(int userPos, const QString& typed) {
    // The new hash is made from the typed text without checking it again, so call this only after
    // passwordMatches() has accepted that text for the same slot.
    if (!pwhash::weakerThanNew(UserAry(password, userPos))) return;
    const QString hash = pwhash::make(typed);
    if (hash.isEmpty()) return;  // the old hash still works; next time
    setUserAry(password, userPos, hash);
    writeUsers();
}

// ---- rights checks ----

bool securityCls::CheckUserLevel(int16_t progFunction, const QString& theDevice, const QString& Action, bool writeAudit) {
    // With security off the action is allowed and no audit line is written, even when writeAudit
    // is set.
    if (!Enable21Cfr) return true;
    // Guards the array lookup below. Right 0 or 94, or a level outside 0 to 3, is refused without
    // a message.
    if (CurUserLevel < 0 || CurUserLevel > 3 || progFunction < 1 || progFunction > RightCount) return false;
    if (m_rights[CurUserLevel][progFunction]) {
        if (AuditOn && writeAudit) writeAtrail(theDevice, Action);
        return true;
    }
    static const char* const levelWord[4] = {"system", "operator", "supervisor", "administrator"};
    msg::box(QStringLiteral("Access denied to %1 level security!").arg(QLatin1String(levelWord[CurUserLevel])),
             msg::Critical | msg::OKOnly);
    return false;
}

// Gives the same answer as CheckUserLevel but shows no message and writes no audit line, so
// autoLogOut() can hand it over as a plain question about a right.
bool securityCls::CheckUserLevelSilent(int16_t progFunction) {
    if (!Enable21Cfr) return true;
    if (CurUserLevel < 0 || CurUserLevel > 3 || progFunction < 1 || progFunction > RightCount) return false;
    return m_rights[CurUserLevel][progFunction];
}

bool securityCls::validateUser(int16_t secureLevel, const QString& theDevice, const QString& Action) {
    // Kept so that a refused login can give the station back to whoever was current before the
    // login window ran.
    const QString prevName = CurUserName, prevFull = CurUserFullName;
    const int16_t prevLevel = CurUserLevel;
    if (!Enable21Cfr) return true;
    if (!AuthUser) return CheckUserLevel(secureLevel, theDevice, Action, true);
    try {
        {
            // The inner block destroys the window before its outcome is handled, so an access
            // message does not appear while it still exists. The outcome is read from LoginSucceed
            // and LoginCancel.
            frmLogin login(svc().shell ? svc().shell->window() : nullptr);
            login.exec();
        }
        if (LoginSucceed) {
            // The check uses the current user as the login left it. When it passes, nothing is
            // restored and that user stays current after the action.
            if (CheckUserLevel(secureLevel, theDevice, Action, true)) return true;
            if (AuditOn) writeAtrail(theDevice, QStringLiteral("User access denied during ") + Action);
        } else if (LoginCancel) {
            // Cleared so that this cancel is not taken for the outcome of a later login. A cancel
            // leaves no audit line.
            LoginCancel = false;
            return false;
        } else if (AuditOn) {
            writeAtrail(theDevice, QStringLiteral("Login Failed during ") + Action);
        }
    } catch (...) {
    }
    // Reached when the right was denied, the login failed or an exception was caught; all three
    // count as a refusal. It must follow the audit calls above, because writeAtrail() takes its
    // name from CurUserFullName.
    CurUserName = prevName;
    CurUserFullName = prevFull;
    CurUserLevel = prevLevel;
    return false;
}

// ---- audit trail ----

QString securityCls::auditPath() const {
    // Month and day have no leading zero: 1 March 2026 gives "3-1-2026 Audit.atr". appendAudit()
    // builds the name in the same way, and the two must stay alike.
    const QDate d = clockx::now().date();
    return svc().fileIo->projectPath(
        QStringLiteral("\\Audit\\%1-%2-%3 Audit.atr").arg(d.month()).arg(d.day()).arg(d.year()));
}

void securityCls::appendAudit(const QString& who, const QString& theDevice, const QString& theAction, bool system) {
    // One clock reading serves both the file name and the line. Two readings around midnight could
    // put a line dated one day into the file of the other.
    const QDateTime now = clockx::now();
    const QDate d = now.date();
    const QString path = svc().fileIo->projectPath(
        QStringLiteral("\\Audit\\%1-%2-%3 Audit.atr").arg(d.month()).arg(d.day()).arg(d.year()));
    // Five fields: date, time, who, device and action. The last three are free text that may hold
    // a comma, so they pass through auditField().
    const QString line = clockx::dateText(d) + QLatin1Char(',') + clockx::timeText(now.time()) + QLatin1Char(',') +
                         auditField(who) + QLatin1Char(',') + auditField(theDevice) + QLatin1Char(',') + auditField(theAction);
    if (textfile::appendLine(path, line)) return;
    const Failure f = writeFailure(path);
    msg::box(QStringLiteral("Error %1 = %2. %3\r\nPlease contact factory with this error.")
                 .arg(f.number)
                 .arg(f.description, system ? QStringLiteral("Error while system writing to audit trail!")
                                            : QStringLiteral("Error writing to audit trail!")),
             msg::Critical | msg::OKOnly);
}

void securityCls::writeAtrail(const QString& theDevice, const QString& theAction) {
    appendAudit(CurUserFullName, theDevice, theAction, false);
}

void securityCls::sysWriteAtrail(const QString& theDevice, const QString& theAction) {
    appendAudit(systemName(), theDevice, theAction, true);
}

void securityCls::auditFailedWrite(const QString& theDevice, const QString& theAction, const QString& why) {
    if (!Enable21Cfr || !AuditOn || theAction.isEmpty()) return;
    QString reason = why;
    // A reason can run over several lines; its line breaks become blanks to keep the entry on one
    // line.
    reason.replace(QLatin1String("\r\n"), QLatin1String(" "));
    sysWriteAtrail(theDevice, theAction + QStringLiteral(": the write to the controller failed. ") + reason.trimmed());
}

// ---- files ----

void securityCls::readUsers() {
    // Emptied first so that a shorter file leaves nobody from the former list behind. After a
    // failed read only the records stored before the fault remain.
    for (auto& slot : m_users) slot.fill(QString());
    // A line: the hex of nonce, tag and seven fields.
    const auto lines = textfile::readLines(defaultsPath(QStringLiteral("us.sec")),
                                           textfile::capFor(SlotCount, 2 * (28 + FieldCount * (textfile::nameChars + 1))));
    bool ok = lines.has_value();
    if (ok) {
        int counter = 0;
        for (const QString& stored : *lines) {
            if (stored.isEmpty()) return;  // the users so far stay; the current user is not touched
            // A 31st record counts as damage; the 30 before it stay stored.
            if (counter >= SlotCount) {
                ok = false;
                break;
            }
            const QStringList f = svc().fileIo->decryptData(stored).split(QLatin1Char(','));
            // A damaged record is not half-stored: a user without a password hash could never log on.
            if (f.size() < FieldCount) {
                ok = false;
                break;
            }
            for (int i = 0; i < FieldCount; ++i) m_users[counter][i] = f[i];
            ++counter;
        }
    }
    if (!ok) {
        readFailed(QStringLiteral("The application has encountered and error while reading file \r\nus.sec. The file is damaged or missing."));
        return;
    }
    // Not reached after a damaged record or a blank line, so those cases leave the current user
    // alone.
    setSystemUser();
}

void securityCls::writeUsers() {
    QStringList out;
    for (const auto& slot : m_users) {
        // Free slots are skipped, so the file is packed: with slots 0 and 2 in use, the user of
        // slot 2 comes back in slot 1 at the next readUsers(). A slot number is therefore no
        // lasting identity.
        if (slot[userId].isEmpty()) continue;
        QStringList plain;
        // A comma left inside a field would split it on reading and shift the fields behind it.
        for (const QString& field : slot) plain << fieldText(field);
        out << svc().fileIo->encryptData(plain.join(QLatin1Char(',')));
    }
    const QString path = defaultsPath(QStringLiteral("us.sec"));
    if (!textfile::writePrivateLines(path, out)) writeFailed(writeFailure(path), QStringLiteral("Error writing users to file"));
}

void securityCls::readUserRights() {
    for (int lvl = 0; lvl < 4; ++lvl) {
        const auto lines = textfile::readLines(defaultsPath(QLatin1String(rightsFiles[lvl])), textfile::capFor(RightCount, textfile::numberChars));
        bool ok = lines.has_value();
        // Line n - 1 holds right n. A shorter file leaves the later rights at their former values,
        // and lines past the 93rd are not looked at.
        for (int n = 1; ok && n <= RightCount && n <= lines->size(); ++n) {
            const auto b = textfile::toSwitch(lines->at(n - 1));
            if (!b) ok = false;
            else m_rights[lvl][n] = *b;
        }
        if (!ok) {
            readFailed(QStringLiteral("The application has encountered and error while reading\r\n User Rights. The file is damaged or missing."));
            return;  // the files after the damaged one stay unread
        }
    }
}

void securityCls::writeUrights() {
    for (int lvl = 0; lvl < 4; ++lvl) {
        QStringList out;
        for (int n = 1; n <= RightCount; ++n) out << boolText(m_rights[lvl][n]);
        const QString path = defaultsPath(QLatin1String(rightsFiles[lvl]));
        // Stops at the first file that fails; the files of the levels before it already hold the
        // new rights.
        if (!textfile::writePrivateLines(path, out)) {
            writeFailed(writeFailure(path), QStringLiteral("Error writing users rights to file"));
            return;
        }
    }
}

void securityCls::readSecOptions() {
    const QString path = defaultsPath(QStringLiteral("op.sec"));
    const auto lines = textfile::readLines(path, textfile::capFor(1, 6 * (textfile::numberChars + 1)));
    // A line takes effect only whole.
    bool ok = lines.has_value() && !lines->isEmpty() && !lines->first().isEmpty();
    if (ok) {
        // With several lines, each whole one replaces the options of the one before, up to a blank
        // line.
        for (const QString& line : *lines) {
            if (line.isEmpty()) break;
            const QStringList e = line.split(QLatin1Char(','));
            std::optional<bool> sw[4];
            std::optional<qint16> num[2];
            // For example, "True,False,90,True,15,True" gives AgeDays 90 and LogOutTime 15, with
            // AuthUser the one switch that is off. With fewer than six fields the optionals stay
            // empty and the test below refuses the line.
            if (e.size() >= 6) {
                sw[0] = textfile::toSwitch(e[0]);
                sw[1] = textfile::toSwitch(e[1]);
                num[0] = textfile::toInt16(e[2]);
                sw[2] = textfile::toSwitch(e[3]);
                num[1] = textfile::toInt16(e[4]);
                sw[3] = textfile::toSwitch(e[5]);
            }
            if (!sw[0] || !sw[1] || !sw[2] || !sw[3] || !num[0] || !num[1]) {
                ok = false;
                break;
            }
            Enable21Cfr = *sw[0];
            AuthUser = *sw[1];
            AgeDays = *num[0];
            AuditOn = *sw[2];
            LogOutTime = *num[1];
            AutoLogOut = *sw[3];
        }
    }
    if (ok) return;
    // A damaged or missing file fails closed: rights are checked and the audit trail written
    // until an administrator saves the security options again.
    Enable21Cfr = true;
    // AuthUser, AgeDays, LogOutTime and AutoLogOut keep the values they hold at this point.
    AuditOn = true;
    readFailed(QStringLiteral("The application has encountered and error while reading file \r\nop.sec. The file is damaged or missing.") +
               QStringLiteral("\r\n\r\n") + QDir::toNativeSeparators(path) +
               QStringLiteral("\r\nSecurity and the audit trail stay on until the security options are saved\r\nagain; log on to use protected commands."));
}

void securityCls::writeSecOptions() {
    // readSecOptions() finds the options by position alone, so this order and the one there must
    // change together.
    const QString line = QStringList{boolText(Enable21Cfr), boolText(AuthUser), QString::number(AgeDays),
                                     boolText(AuditOn), QString::number(LogOutTime), boolText(AutoLogOut)}
                             .join(QLatin1Char(','));
    const QString path = defaultsPath(QStringLiteral("op.sec"));
    if (!textfile::writePrivateLines(path, {line})) writeFailed(writeFailure(path), QStringLiteral("Error writing security options to file"));
}
