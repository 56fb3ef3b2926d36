/*
 * Keeps the list of alarm rows and carries each new alarm to the window, the alarm log and, for
 * device and software alarms, a notification. Changes to the list are announced by signals after
 * they are made, so listeners can read the new state. The operator's commands follow one path:
 * test the row, ask, check the user, test the index again, then change the list and write the log.
 * They run inside guarded, so a KestovaError ends the command with a line in the error log, and
 * whatever was done before it stays done.
 */
#include "alarms/AlarmRows.h"
#include "comms/ControllerType.h"

#include "alarms/HardwareAlarmMap.h"
#include "alarms/alarmCls.h"
#include "alarms/emailCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Clock.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/peripherals/SmtpMail.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

namespace {
const QString kDeviceAlarm = QStringLiteral("Device Alarm");
const QString kSystemAlarm = QStringLiteral("System Alarm");

// Stands in for the bounds check that plain array indexing lacks. Within the commands the error
// ends in the error log; a direct caller of isActive has to catch it.
[[noreturn]] void outOfRange() { throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range")); }

// Runs one command; a failure is one error-log line under its key and nothing is shown.
template <typename F>
void guarded(const char* key, F&& fn) {
    // Only KestovaError is caught; other exceptions pass through. A return inside fn leaves just
    // the command body, not the method around it.
    try {
        fn();
    } catch (const KestovaError& e) {
        svc().error->writeErrorLog(QStringLiteral("AlarmLog - ") + QLatin1String(key), e.failure());
    }
}
}  // namespace

QString alfFields(const QString& device, const QString& text, const QString& when, const QString& type) {
    return textfile::csvField(device) + QLatin1Char(',') + textfile::csvField(text) + QLatin1Char(',') + textfile::csvField(when) + QLatin1Char(',') + textfile::csvField(type);
}

QString AlarmRows::nowText() { return clockx::nowStampText(); }

QString AlarmRows::notificationText(const AlarmGridRow& r, const QString& when) {
    // Names and texts from the project's files keep no line break of theirs: the message has
    // exactly its three lines, whatever a tags file holds.
    const QString first = r.source == AlarmSource::SoftAlarm
                              ? QStringLiteral("New system alarm.")
                              : QStringLiteral("New alarm for device ") + SmtpMail::plainText(r.device) + QLatin1Char('.');
    return first + QStringLiteral("\r\nDate and time of alarm is: ") + SmtpMail::plainText(when) +
           QStringLiteral(".\r\nAlarm message: ") + SmtpMail::plainText(r.text);
}

// The row is stored before the signals because the listener reads it back by the index it is
// given, count() - 1.
void AlarmRows::append(const AlarmGridRow& r) {
    m_rows.push_back(r);
    emit rowAdded(count() - 1);
    emit countChanged(count());
}

// Does not emit countChanged. Callers do so when they have finished, so clearing many rows
// refreshes the status text once.
void AlarmRows::removeAt(int n) {
    m_rows.removeAt(n);
    emit rowRemoved(n);
}

void AlarmRows::missed() {
    ++m_notShown;
    // The count has not changed, but the status text built from m_notShown has.
    emit countChanged(count());
}

// With 400 rows and one missed alarm the text ends in "is 400 - 1 newer alarm not shown (the
// window holds 400 rows)".
QString AlarmRows::statusText() const {
    QString t = QStringLiteral("Total number of system alarms is ") + QString::number(count());
    if (m_notShown > 0)
        t += QStringLiteral(" - %1 newer %2 not shown (the window holds %3 rows)")
                 .arg(m_notShown)
                 .arg(m_notShown == 1 ? QStringLiteral("alarm") : QStringLiteral("alarms"))
                 .arg(kMaxRows);
    return t;
}

bool AlarmRows::wPlcAlmToGrid(const QString& almText, int source, int word, int bit) {
    // Declared outside the lambda so that the result survives an error: if the row was added and
    // the log then fails, true is still returned.
    bool added = false;
    guarded("wPlcAlmToGrid", [&] {
        Services& s = svc();
        const bool soft = source == AlarmSource::SoftAlarm;
        // Must come before deviceNames is indexed. The software alarm source is let through
        // because it takes the fixed name "System".
        if (!soft && (source < 0 || source >= kDevices)) outOfRange();
        AlarmGridRow r;
        r.device = soft ? QStringLiteral("System") : s.ctrlData->deviceNames[source];
        r.type = soft ? kSystemAlarm : kDeviceAlarm;
        r.text = almText;
        r.time = nowText();
        r.source = source;
        r.reg = word;
        r.bit = bit;
        // A full window loses the row only: the alarm log and the notifications are the record.
        if (count() < kMaxRows) {
            append(r);
            added = true;
        } else {
            missed();
        }
        // Reached with or without a row. An error thrown here leaves the row in place but skips
        // the notification below.
        s.alarm->writeAlmLog(alfFields(r.device, r.text, nowText(), r.type), QStringLiteral("New Alarm"));
        const QString body = notificationText(r, nowText());
        // A callback replaces the e-mail service entirely. The service also gets a short form,
        // such as "Pump: High level".
        if (notify)
            notify(body);
        else
            s.email->emailSMSAlarms(body, r.device + QStringLiteral(": ") + r.text);
    });
    return added;
}

// The almType argument is ignored and every such row is typed as a system alarm. Source 200 with
// register and bit -1 marks it as having no condition to watch.
bool AlarmRows::writeUserAlarmToGrid(const QString& theDevice, const QString& tMessage, const QString& /*almType*/) {
    bool added = false;
    guarded("writeUserAlarmToGrid", [&] {
        const bool room = count() < kMaxRows;
        // The window is restored only when there is a new row to show in it.
        if (room && restoreWindow) restoreWindow();
        const AlarmGridRow r{theDevice, tMessage, nowText(), kSystemAlarm, false, AlarmSource::SystemMessage, -1, -1};
        if (room) {
            append(r);
            added = true;
        } else {
            missed();
        }
        svc().alarm->writeAlmLog(alfFields(r.device, r.text, nowText(), r.type), QStringLiteral("New Alarm"));
    });
    return added;
}

// System messages have no lasting condition and can always be cleared. Software alarms look up
// their state by number and type, device alarms test one bit of the controller's last register
// image. Indexes out of range throw instead of giving an answer.
bool AlarmRows::isActive(const AlarmGridRow& r) const {
    Services& s = svc();
    if (r.source == AlarmSource::SystemMessage) return false;
    if (r.source == AlarmSource::SoftAlarm) {
        if (r.reg < 0 || r.reg >= kSoftAlarms || r.bit < 0 || r.bit > 1) outOfRange();
        return s.alarm->alarmState[r.reg][r.bit];
    }
    if (r.source < 0 || r.source >= kDevices || r.reg < 0 || r.reg >= kRawWords || r.bit < 0 || r.bit > 15) outOfRange();
    // For bit 5 the word 0x0020 shifted right by 5 leaves 1, so the bit is set. On active-low
    // controllers the sense is reversed and that same word means no alarm.
    const bool set = (static_cast<uint16_t>(s.comms->rawRegisterImage[r.source][r.reg]) >> r.bit) & 1;
    return alarmActiveLow(s.ctrlData->controllerType[r.source]) ? !set : set;
}

void AlarmRows::acknowledge(int n, QWidget* owner) {
    guarded("Grid1_DblClick", [&] {
        // A row that is already acknowledged is passed over without a question, so neither the log
        // line nor the controller write is repeated.
        if (n < 0 || n >= count() || m_rows[n].acknowledged) return;
        // A copy, because the list can grow while the message box is open and a reference into it
        // could then be left dangling.
        const AlarmGridRow r = m_rows[n];
        if (msgBoxPos(QStringLiteral("Acknowledge alarm ") + r.text + QStringLiteral(".\r\non device ") + r.device +
                          QStringLiteral(".\r\nAre you sure?"),
                      msg::Question | msg::YesNo, QStringLiteral("Alarm Acknowledged"), owner) != msg::Yes)
            return;
        Services& s = svc();
        const QString action = QStringLiteral("Acknowledge alarm ") + r.text;
        if (!s.security->validateUser(3, r.device, action)) return;
        // Rows are only appended while a question is open, so n still names the same row.
        if (n >= count()) return;
        // Set before the signal, since the window picks the text and colour of the row from this
        // flag.
        m_rows[n].acknowledged = true;
        emit rowAcknowledged(n);
        s.alarm->writeAlmLog(alfFields(r.device, r.text, nowText(), r.type), QStringLiteral("Alarm Acknowledged"));
        // Software alarms and system messages have sources beyond the device indexes and no
        // controller to tell, so for them the acknowledge ends here.
        if (r.source < 0 || r.source >= kDevices) return;
        int16_t reg = 0;
        // The acknowledge register depends on the controller type. For other types the row stays
        // acknowledged and logged, and nothing is written to the controller.
        switch (static_cast<ControllerType>(s.ctrlData->controllerType[r.source])) {
            case ControllerType::AstrelVx: case ControllerType::QuillonSM: reg = 137; break;
            case ControllerType::QuillonSV: reg = 2; break;
            default: return;
        }
        // Register and value go into the first slots of the shared write arrays before the call
        // that sends them. The device number passed is one higher than the index: source 0 becomes
        // 1.
        s.comms->writeRegister[0] = reg;
        s.comms->writeValue[0] = 1;
        s.comms->writeToController(static_cast<int16_t>(r.source + 1), 0, 1, {r.device, action});
    });
}

void AlarmRows::clearAlarm(int n, QWidget* owner) {
    guarded("clearAlarm", [&] {
        if (count() == 0) {
            msgBoxPos(QStringLiteral("There are no alarms to clear!"), msg::Information | msg::OKOnly, QStringLiteral("Clear Alarms"), owner);
            return;
        }
        if (n < 0 || n >= count()) return;
        const AlarmGridRow r = m_rows[n];
        // Tested before the operator is asked anything. If the row's source is out of range,
        // isActive throws and the row stays.
        if (isActive(r)) {
            msgBoxPos(QStringLiteral("Alarm condition has not been acknowledged\r\nby operator or is still active!\r\nActive alarms at can not be cleared."),
                      msg::Information | msg::OKOnly, QStringLiteral("Clear Alarm"), owner);
            return;
        }
        if (msgBoxPos(QStringLiteral("Clear alarm ") + r.text + QStringLiteral(".\r\non device ") + r.device + QStringLiteral(".\r\nAre you sure?"),
                      msg::Question | msg::YesNo, QStringLiteral("Clear Alarm"), owner) != msg::Yes)
            return;
        Services& s = svc();
        // The user check gets the present name of the device, or a fixed text for sources that are
        // not devices.
        const QString device = r.source >= 0 && r.source < kDevices ? s.ctrlData->deviceNames[r.source] : QStringLiteral("System Alarm");
        if (!s.security->validateUser(4, device, QStringLiteral("Clear alarm ") + r.text)) return;
        if (n >= count()) return;
        removeAt(n);
        s.alarm->writeAlmLog(alfFields(r.device, r.text, nowText(), r.type), QStringLiteral("Cleared By Operator"));
        emit countChanged(count());
    });
}

void AlarmRows::clearAllAlarms(QWidget* owner) {
    guarded("clearAllAlarms", [&] {
        if (count() == 0) {
            msgBoxPos(QStringLiteral("There are no alarms to clear!"), msg::Information | msg::OKOnly, QStringLiteral("Clear Alarms"), owner);
            return;
        }
        if (msgBoxPos(QStringLiteral("Clear all alarms.\r\nAre you sure?"), msg::Question | msg::YesNo, QStringLiteral("Clear Alarms"), owner) != msg::Yes)
            return;
        Services& s = svc();
        if (!s.security->validateUser(5, QStringLiteral("System"), QStringLiteral("Cleared all runtime system alarms."))) return;
        // Goes from last to first because a removal moves the later rows down. Taking out row 2
        // leaves rows 1 and 0 where they were, so none is skipped.
        for (int n = count() - 1; n >= 0; --n) {
            // Starts as true so that a row whose test throws counts as active.
            bool active = true;
            try {
                active = isActive(m_rows[n]);
            } catch (const KestovaError& e) {
                // A row whose source cannot be read stays; the walk goes on with the others.
                s.error->writeErrorLog(QStringLiteral("AlarmLog - clearAllAlarms"), e.failure());
            }
            if (!active) removeAt(n);
        }
        // One summary line stands for the whole command, in the same four fields that alfFields
        // builds for a single alarm. It is written even when active rows remain.
        s.alarm->writeAlmLog(QStringLiteral("All Devices,All Alarms,") + textfile::csvField(nowText()) + QStringLiteral(",Multiple"),
                             QStringLiteral("Cleared By Operator"));
        m_notShown = 0;  // the operator has gone through the window
        // Comes after the reset so that the status text drops its note about alarms not shown.
        emit countChanged(count());
    });
}
