/*
 * Turns the polled register words and live tag values into alarm rows, log lines and sounds.
 * tick() first walks the watched bits of the active devices, then compares the enabled software
 * alarms with their setpoints. Both halves remember which alarms are already on, so only a change
 * is reported: an alarm coming on goes to the grid and one going off is written to the alarm log.
 * A KestovaError inside one detector is logged under that detector's key and does not stop the
 * devices after it.
 */
#include "alarms/AlarmScan.h"

#include "alarms/AduCardCls.h"
#include "alarms/AlarmRows.h"
#include "alarms/HardwareAlarmMap.h"
#include "alarms/alarmCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "comms/LogSettings.h"
#include "platform/peripherals/Beeper.h"
#include "platform/files/TextFile.h"

namespace {
[[noreturn]] void outOfRange() { throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range")); }

// Only KestovaError is caught; other exceptions pass through to the caller. Whatever fn did before
// the throw stays done.
template <typename F>
void guarded(const QString& key, F&& fn) {
    try {
        fn();
    } catch (const KestovaError& e) {
        svc().error->writeErrorLog(QStringLiteral("AlarmLog - ") + key, e.failure());
    }
}

// The live value of a tag as a number: a cell never written counts as 0.
double liveNumber(int row) {
    const QVariant* cell = svc().comms->tagAt(tagcol::LiveValue, row);
    if (!cell) outOfRange();  // a row from userAlarms.cfg can be anything
    const QVariant& v = *cell;
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        // Blank text counts as 0 as well, but text that is not a number throws, so the caller
        // skips the entry instead of comparing a made-up value.
        if (t.trimmed().isEmpty()) return 0;
        if (const auto d = textfile::toDouble(t)) return *d;
        throw KestovaError(failure::TypeMismatch, QStringLiteral("Type mismatch"));
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) throw KestovaError(failure::TypeMismatch, QStringLiteral("Type mismatch"));
    return d;
}
}  // namespace

AlarmScan::AlarmScan(AlarmRows& rows) : m_rows(rows) {}

void AlarmScan::tick() {
    Services& s = svc();
    if (!s.comms->devicesScanComplete) return;
    // The latch set by chkAudibleStat() repeats the beep on each tick until silence() clears it.
    if (beepLatch) beeper::beep();
    bool listOk = true;
    guarded(QStringLiteral("Timer1_Timer"), [&] {
        // Stays false when a bad list entry throws out of the loop, which also holds back the
        // software alarms for this tick. A KestovaError inside a detector is caught in
        // runDetector() and has no such effect.
        listOk = false;
        const int n = s.comms->addressCount;
        for (int i = 0; i < n; ++i) {
            if (i >= s.comms->activeDeviceList.size()) outOfRange();
            // The list counts devices from 1 and the tables from 0: entry 5 becomes index 4, and
            // entry 0 becomes -1 and is rejected.
            const int device = s.comms->activeDeviceList[i] - 1;
            if (device < 0 || device >= kDevices) outOfRange();
            if (!s.alarm->hardwareAlmDisable[device]) runDetector(device);
        }
        listOk = true;
    });
    if (listOk) updateSoftAlarms();
}

void AlarmScan::runDetector(int device) {
    const AlarmFamily* f = alarmFamilyOf(svc().ctrlData->controllerType[device]);
    if (!f) return;
    guarded(QLatin1String(f->detector), [&] { walk(device, *f); });
}

QString AlarmScan::bitText(int device, const WatchedBit& w) const {
    const int16_t arg = w.arg;
    const char* text = w.text;
    Services& s = svc();
    switch (w.rule) {
        case AlarmText::TagRow: {
            if (arg < 0 || arg >= kTagsPerDevice) outOfRange();
            // arg counts from the device's first tag row: with valPos 120 and arg 6 the name comes
            // from row 126.
            const QVariant* name = s.comms->tagAt(tagcol::TagName, s.ctrlData->valPos[device] + arg);
            if (!name) outOfRange();
            return name->toString() + QLatin1String(text);
        }
        case AlarmText::AlarmName:
            if (arg < 0 || arg >= 30) outOfRange();
            return s.ctrlData->alarmNames[device][arg];
        case AlarmText::InputName:
            if (arg < 0 || arg >= 16) outOfRange();
            return s.ctrlData->diNames[device][arg];
        case AlarmText::DeviceName:
            return s.ctrlData->deviceNames[device] + QLatin1String(text);
        case AlarmText::Fixed:
            return QLatin1String(text);
    }
    return QString();
}

void AlarmScan::walk(int device, const AlarmFamily& f) {
    Services& s = svc();
    const auto& raw = s.comms->rawRegisterImage[device];
    auto& state = m_bitState[device];
    for (const WatchedBit& w : f.bits) {
        // With the word at 8, bit 3 is set; an activeLow entry for that bit would then be
        // inactive.
        const bool set = (static_cast<uint16_t>(raw[w.word]) >> w.bit) & 1;
        const bool active = w.activeLow ? !set : set;
        const uint16_t mask = uint16_t(1u << w.bit);
        const bool was = state[w.word] & mask;
        if (active == was) continue;
        // The text is built before the remembered state changes. If it throws, the rest of this
        // device's walk is dropped and the same change is found again on the next tick.
        const QString text = bitText(device, w);
        if (active) {
            state[w.word] |= mask;
            if (w.announce && m_rows.restoreWindow) m_rows.restoreWindow();
            m_rows.wPlcAlmToGrid(text, device, w.word, w.bit);
            // An entry with announce off still gets its grid row, but neither raises the window
            // nor makes a sound.
            if (w.announce) chkAudibleStat();
        } else {
            state[w.word] &= uint16_t(~mask);
            const QString ended = w.outOfAlarmText ? QLatin1String(w.outOfAlarmText) : text;
            s.alarm->writeAlmLog(alfFields(s.ctrlData->deviceNames[device], ended, AlarmRows::nowText(), QStringLiteral("Device Alarm")),
                                 QStringLiteral("Out Of Alarm"));
        }
    }
    // Runs on every tick, not just on a change, so the saved interval comes back as soon as the
    // alarm ends.
    LogSettings& log = *s.logSettings;
    if (!log.deviceLogActive[device]) return;
    bool inAlarm = false;
    if (f.inAlarmWords.empty()) {
        for (const WatchedBit& w : f.bits) inAlarm = inAlarm || ((state[w.word] >> w.bit) & 1);
    } else {
        for (int16_t w : f.inAlarmWords) inAlarm = inAlarm || raw[w] >= 1;
    }
    log.devCurLogInterval[device] = inAlarm ? log.almLogInterval[device] : log.deviceLogIntervalSaved[device];
}

void AlarmScan::updateSoftAlarms() {
    Services& s = svc();
    alarmCls& a = *s.alarm;
    for (int i = 0; i < kSoftAlarms; ++i) {
        const SoftAlarm& e = a.softAlarms[i];
        if (e.almEnabled != 1) continue;
        if (e.almType != SoftAlarmType::Low && e.almType != SoftAlarmType::High) continue;
        double v = 0;
        try {
            v = liveNumber(e.almArrayPos);
        } catch (const KestovaError& err) {
            // One bad entry is reported once and skipped; the entries after it are still evaluated.
            if (!m_softFailing[i]) s.error->writeErrorLog(QStringLiteral("AlarmLog - updateSoftAlarms"), err.failure());
            // Set after the log test above, so a lasting failure writes one log line; a good
            // reading resets it.
            m_softFailing[i] = true;
            continue;
        }
        m_softFailing[i] = false;
        const int bit = e.almType;
        bool& st = a.alarmState[i][bit];
        const bool low = bit == SoftAlarmType::Low;
        // almDb keeps a value near the setpoint from switching the alarm back and forth. A Low
        // alarm with almSP 50 and almDb 2 comes on below 50 and goes off above 52; at 51 it keeps
        // its state. A High alarm with the same numbers comes on above 50 and goes off below 48.
        if (!st && (low ? v < e.almSP : v > e.almSP)) {
            st = true;
            if (m_rows.restoreWindow) m_rows.restoreWindow();
            // 128 takes the place of the device index and lies one past the last device, 127, so
            // the row cannot be mistaken for a device's own.
            m_rows.wPlcAlmToGrid(e.almMess + QStringLiteral("- Soft Alarm"), 128, i, bit);
            chkAudibleStat();
        } else if (st && (low ? v > e.almSP + e.almDb : v < e.almSP - e.almDb)) {
            st = false;
            a.writeAlmLog(alfFields(QStringLiteral("System"), e.almMess, AlarmRows::nowText(), QStringLiteral("System Alarm")),
                          QStringLiteral("Out Of Alarm"));
        }
    }
}

void AlarmScan::chkAudibleStat() {
    guarded(QStringLiteral("chkAudibleStat"), [&] {
        const alarmCls& a = *svc().alarm;
        if (a.beepOnAlarm) beeper::beep();
        if (a.beepUntilAckd) beepLatch = true;
        energizeAlarmContact();
    });
}

// Has its own guard, so a relay failure is logged under this key. If setting the relay throws, the
// dialer pulse is not started.
void AlarmScan::energizeAlarmContact() {
    guarded(QStringLiteral("energizeAlarmContact"), [&] {
        AduCardCls& c = *svc().aduCard;
        if (c.alarmEnabled) c.setAduRelay(QString::number(c.alarmAssign));
        if (c.dialerEnabled) c.startDialerPulse();
    });
}

// The remembered alarm states are left alone, so an alarm that is still on is not announced again
// until it has gone off and come back.
void AlarmScan::silence() {
    beepLatch = false;
    AduCardCls& c = *svc().aduCard;
    if (c.alarmEnabled) c.clearAduRelay(QString::number(c.alarmAssign));
}
