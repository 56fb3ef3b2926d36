/*
 * Sets up a station whose clock, beeper, relay card and alarm mails are replaced by members of the
 * test. The helpers in alarmfix fill in devices, tag names and register words; a test then moves
 * now, calls tick() and compares the log files, the grid rows or the recorded beeps, relay
 * commands and mails. The replacements are global hooks that point into the test object, so
 * TearDown removes them again.
 */
#pragma once
// A station with its alarm window, a recording beeper and relay card, a clock the test sets,
// and the project's "Alarm Logs" folder.
#include "alarms/AduCardCls.h"
#include "alarms/AlarmLog.h"
#include "alarms/alarmCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Clock.h"
#include "platform/peripherals/Beeper.h"
#include "platform/peripherals/RelayCard.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace alarmfix {
inline void device(int d, int type, const QString& name) {
    ctrlDataCls& c = *svc().ctrlData;
    c.controllerOn[d] = true;
    c.controllerType[d] = int16_t(type);
    c.deviceNames[d] = name;
    // Tags lie in one run, kTagsPerDevice for each device; this is the index of the device's first
    // tag, the same base tagName() adds its offset to.
    c.valPos[d] = int16_t(d * kTagsPerDevice);
}
inline void tagName(int d, int offset, const QString& name) { svc().comms->tag(tagcol::TagName, d * kTagsPerDevice + offset) = name; }
// The value is cut to 16 signed bits, so 40000 is stored as -25536.
inline void word(int d, int k, int v) { svc().comms->rawRegisterImage[d][k] = int16_t(v); }
// The scan walks these devices, in this order.
inline void activeDevices(std::initializer_list<int> deviceIndexes) {
    commsCls& c = *svc().comms;
    c.activeDeviceList.clear();
    // The list holds device numbers from 1 and ends with 0, while addressCount leaves the 0 out:
    // activeDevices({0, 2}) gives 1, 3, 0 and a count of 2.
    for (int d : deviceIndexes) c.activeDeviceList << int16_t(d + 1);
    c.addressCount = int16_t(deviceIndexes.size());
    c.activeDeviceList << 0;
    c.devicesScanComplete = true;
}
}  // namespace alarmfix

class AlarmTest : public StationTest {
protected:
    void SetUp() override {
        // Comes first because the lines below use the project folder and the services.
        StationTest::SetUp();
        QDir().mkpath(projectPath(QStringLiteral("Alarm Logs")));
        services->alarm->almLogActive = true;
        // Reads the member at each call, so a test moves the station's time by assigning to now.
        // It is set before the window is created, which may already ask for the time.
        clockx::setSource([this] { return now; });
        beeper::setHook([this] { ++beeps; });
        relaycard::setWriteHook([this](void*, const QByteArray& c) {
            relay << QString::fromLatin1(c);
            return false;  // no card here
        });
        window = new AlarmLog;
        services->alarmLog = window;
        window->rows().notify = [this](const QString& body) { mails << body; };
    }
    void TearDown() override {
        // The services must not keep a pointer to the window once it is deleted, so this goes
        // first.
        services->alarmLog = nullptr;
        delete window;
        relaycard::setWriteHook({});
        beeper::setHook({});
        clockx::setSource({});
        StationTest::TearDown();
    }
    // Lines of the alarm log of a day (today by default).
    QStringList alfLines(QDate day = {}) const {
        QFile f(dir->path() + QStringLiteral("/Alarm Logs/") + alfFileName(day.isValid() ? day : now.date()));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        // Skips the empty piece after the last line break and drops a trailing carriage return.
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.isEmpty()) out << QString::fromLatin1(l.endsWith('\r') ? l.chopped(1) : l);
        return out;
    }
    // Field 2 and 5 of each line: what happened to which alarm.
    QStringList events() const {
        QStringList out;
        for (const QString& l : alfLines()) {
            const QStringList f = l.split(QLatin1Char(','));
            // A line "a,b,c,d,e" gives "b|e". A line without exactly five fields is kept with a
            // mark, so a comparison shows it instead of losing it.
            out << (f.size() == 5 ? f[1] + QLatin1Char('|') + f[4] : QStringLiteral("BAD:") + l);
        }
        return out;
    }
    QStringList errorLogLines() const {
        QFile f(projectPath(QStringLiteral("errorLog.csv")));
        // A log that does not exist reads as no lines, so a test can expect an empty list when
        // nothing was logged.
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty()) out << QString::fromLatin1(l.trimmed());
        return out;
    }
    QStringList rowTexts() const {
        QStringList out;
        for (const AlarmGridRow& r : window->rows().rows()) out << r.text;
        return out;
    }
    void tick() { window->scan().tick(); }

    QDateTime now{QDate(2026, 3, 1), QTime(10, 0, 0)};
    AlarmLog* window = nullptr;
    int beeps = 0;
    QStringList relay;
    QStringList mails;
};
