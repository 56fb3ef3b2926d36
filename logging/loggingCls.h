#pragma once
// The logging engine: 129 log slots, 0..127 the device logs and 128 the system log. It creates,
// appends to and closes each slot's data file and its signature file, writes the interval rows,
// starts and stops device logs on the controllers' own state and renews full files.
//
// Everything runs on the GUI thread. The shell drives it with two calls:
//   multiLogTick()  every 500 ms from start-up to shut-down (automatic logging, interval rows);
//   checkLogging()  at every GUI refresh tick (the midnight renewal of the system log);
// and stopAllAtExit() once at shut-down. The engine's own file failures go to the alarm sink as
// system-alarm rows, never to message boxes, so an unattended station keeps running.
//
// Who acts (a user's full name, or the station itself) is an argument of every start and stop;
// the engine never changes the current user.
#include "comms/LogSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

// The settings and running flags (devCurLogInterval, deviceLogActive ...) come from LogSettings.
class loggingCls : public LogSettings {
public:
    static constexpr int32_t kRowLimit = 64999;

    loggingCls();

    std::array<QString, kSlots> deviceLogFileName;  // after a stop it still names the last file
    std::array<QString, kSlots> deviceBatchNum;
    std::array<QString, kSlots> deviceLotNum;
    std::array<QDateTime, kSlots> deviceLogStartTime;  // start or last interval row (wall clock)
    std::array<int32_t, kSlots> deviceLogElapsedTime{};
    std::array<int32_t, kSlots> deviceCurLogPoints{};
    int16_t logSetupDevNum = 0;                 // the device the device-log set-up dialog works on

    bool anyLogActive() const;

    // Start, row and stop. A start is called for a stopped slot, the others for a running one;
    // each returns whether it did what it was asked.
    bool startLogging(const QString& actor);
    bool writeMainLogFile(int16_t theDevice, const QString& userField, const QString& batchField, const QString& lotField);
    bool stopLogging(const QString& actor);
    bool startDeviceLogging(int16_t theDevice, const QString& actor);
    bool writeDeviceFile(int16_t theDevice, const QString& userField, const QString& batchField, const QString& lotField);
    bool stopDeviceLogging(int16_t theDevice, const QString& actor);

    // Automatic names in the slot's folder (the default folder when it is unset or gone).
    void autoAssignFileName();
    void autoAssignDeviceFileName(int16_t tAdd);
    void autoAssignProfFileName(int16_t tAdd);
    QString dateTimeString() const;

    // A running slot writes this file (exact text).
    bool isDataFileOpen(const QString& fileName) const;
    // Start-up logging is pointless when no tag is in the system log.
    void initLogArray();
    // After the first complete scan: starts the system log under a date/time name.
    void inititatelogOnStartup();
    // GUI refresh tick: the midnight renewal of the system log.
    void checkLogging();
    // Logging tick: automatic start and stop, interval rows, renewal at the row limit.
    void multiLogTick();
    // Shut-down: every running log gets its stop row and stop record.
    void stopAllAtExit();

    // The rows of tagDatabase a slot logs, in file order.
    QList<int> tagSelection(int slot) const;

    // Seams. The default log folder (with a trailing "/"): the "Log Files" folder of the
    // per-user data folder unless set.
    QString defaultLogFolder() const;
    void setDefaultLogFolder(const QString& folder) { m_defaultFolder = folder; }
    // Monotonic milliseconds for the interval rule; the wall clock only stamps rows.
    void setMonotonicSource(std::function<qint64()> f) { m_mono = std::move(f); }
    // Where failures go: device text, message, alarm type ("DataLogging").
    using AlarmSink = std::function<void(const QString&, const QString&, const QString&)>;
    void setAlarmSink(AlarmSink sink) { m_alarm = std::move(sink); }

private:
    bool startSlot(int slot, const QString& actor);
    bool writeSlot(int slot, const QString& userField, const QString& batchField, const QString& lotField);
    bool stopSlot(int slot, const QString& actor);
    QString folderFor(int slot, bool mustExist) const;
    void assignAuto(int slot, const QString& prefix, bool mustExist);
    QByteArray rowBytes(int slot, const QString& message, const QString& batch, const QString& lot) const;
    void raise(const QString& message);
    void audit(const QString& action) const;
    void intervalRule(int slot);
    void renewAtLimit(int slot);
    void autoStart(int device, bool schedule);
    void autoStop(int device);
    void resetInterval(int slot);
    qint64 monoNow() const;

    QString m_defaultFolder;
    std::function<qint64()> m_mono;
    AlarmSink m_alarm;
    bool midnightRollOverDone = false;
    std::array<qint64, kSlots> m_refMono{};      // monotonic time of the interval reference
    std::array<int, kSlots> m_refMsOfSecond{};   // where in its wall-clock second it fell
    std::array<QDate, kSlots> m_fileDay;         // day the current file was started
    std::array<bool, kSlots> m_writeFailing{};   // one alarm row per failure episode
    std::array<bool, kSlots> m_autoStartFailing{};
};
