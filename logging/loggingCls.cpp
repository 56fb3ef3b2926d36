/*
 * Runs the data logs, where a device number is also its slot and the system log has a slot of its
 * own. Slots hold their file name, row count, interval reference and active flag side by side in
 * arrays. A name must be assigned first, then startSlot creates the signature and data files,
 * writeSlot adds rows, and stopSlot adds the last row and signs the file. multiLogTick and
 * checkLogging are meant to be called repeatedly: they read the controller registers and the clock
 * to start, write, renew and stop logs. Failures go out through raise, successful automatic
 * changes through audit.
 */
#include "logging/loggingCls.h"

#include "alarms/AlarmLog.h"
#include "comms/ControllerType.h"
#include "comms/bitFuncCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Clock.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "logging/logFileIo.h"
#include "logging/logFormats.h"
#include "logging/signatureChain.h"
#include "platform/crypto/Cipher.h"
#include "platform/files/Settings.h"
#include "platform/crypto/StationKey.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QByteArray crlf("\r\n");

QString valueText(const QVariant& v) {
    // A tag without a value gives an empty field, so the later columns stay in place.
    if (!v.isValid()) return QString();
    const int t = v.typeId();
    if (t == QMetaType::Double || t == QMetaType::Float) return textfile::fromDouble(v.toDouble());
    return v.toString();
}

QString base(const QString& path) { return svc().fileIo->GetTheBase(path); }

QString failureText(const Failure& f, const QString& what, const QString& path) {
    // For number 61 this reads "Error - 61- Disk full. Error starting log file: " and then the
    // file's base name. The three texts go in with one call, so a "%1" inside a file name is not
    // taken for a place to fill.
    return QStringLiteral("Error - %1- %2. %3%4.").arg(f.number).arg(f.description, what, base(path));
}

// previousSignature empty: the header record, the first of a new chain.
std::optional<QString> sealRecord(const QString& record, const QString& dataPath, const QByteArray& previousSignature) {
    Services& s = svc();
    // The cipher object is shared through the services, so the pass phrase is set before each
    // sealing instead of relying on its last user.
    s.cipherObject.setPassPhrase(settings::passPhrase());
    const auto key = stationkey::Signer::load();
    // Without a signing key there is no record, and the callers report sealFailure.
    if (!key) return std::nullopt;
    return sigchain::seal(s.cipherObject, *key, record, QFileInfo(dataPath).fileName(), previousSignature);
}

const Failure sealFailure{5, QStringLiteral("Invalid procedure call or argument")};
const Failure badName{52, QStringLiteral("Bad file name or number")};

// The path a file is known by whatever spelling or link leads to it; the plain absolute path
// while it does not exist.
QString canonical(const QString& path) {
    const QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}
}  // namespace

loggingCls::loggingCls() = default;

bool loggingCls::anyLogActive() const {
    for (bool b : deviceLogActive)
        if (b) return true;
    return false;
}

// Its zero point is the first call, or whatever the replacement clock uses, so just the difference
// of two readings has a meaning.
qint64 loggingCls::monoNow() const {
    if (m_mono) return m_mono();
    static QElapsedTimer t;
    if (!t.isValid()) t.start();
    return t.elapsed();
}

QString loggingCls::defaultLogFolder() const {
    if (!m_defaultFolder.isEmpty()) return m_defaultFolder;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Log Files/");
}

// The order of these rows is the order of the columns. The file header and each data row ask for
// it anew, so the log flags and device switches must not change while a log runs, or values would
// land under the wrong tag name.
QList<int> loggingCls::tagSelection(int slot) const {
    const Services& s = svc();
    const commsCls& c = *s.comms;
    const ctrlDataCls& cd = *s.ctrlData;
    QList<int> rows;
    auto take = [&](int device, int column) {
        const int first = cd.valPos[device];
        // Stops at the end of the device's block or of the tag table, whichever comes first.
        for (int row = first; row < first + kTagsPerDevice && row < kTagRows; ++row) {
            bool ok = false;
            if (c.tag(column, row).toInt(&ok) == 1 && ok) rows.append(row);
        }
    };
    if (slot == kSystemLogSlot) {
        for (int d = 0; d < kDevices; ++d)
            if (cd.controllerOn[d]) take(d, tagcol::SystemLog);
    } else {
        // A device log takes its tags without looking at the controller's on switch, unlike the
        // system log above.
        take(slot, tagcol::DeviceLog);
    }
    return rows;
}

QByteArray loggingCls::rowBytes(int slot, const QString& message, const QString& batch, const QString& lot) const {
    const commsCls& c = *svc().comms;
    QStringList values;
    for (int row : tagSelection(slot)) values.append(valueText(c.tag(tagcol::LiveValue, row)));
    // The clock is read once, so date and time cannot fall on two sides of midnight.
    const QDateTime now = clockx::now();
    return logfmt::dataRow(clockx::dateText(now.date()), clockx::timeText(now.time()), message, batch, lot, values).toLatin1() + crlf;
}

// The first receiver present gets the message: the alarm sink, then the alarm log, then the error
// log. autoStart relies on the sink coming first.
void loggingCls::raise(const QString& message) {
    const QString device = QStringLiteral("System"), type = QStringLiteral("DataLogging");
    if (m_alarm) {
        m_alarm(device, message, type);
        return;
    }
    Services& s = svc();
    if (s.alarmLog) {
        s.alarmLog->writeUserAlarmToGrid(device, message, type);
        return;
    }
    // Before the alarm window exists the failure still leaves a trace.
    if (s.error) s.error->writeErrorLog(QStringLiteral("loggingCls - DataLogging"), 0, message);
}

void loggingCls::audit(const QString& action) const {
    securityCls& sec = *svc().security;
    // Entries are written when both switches are on, and silently left out otherwise.
    if (sec.Enable21Cfr && sec.AuditOn) sec.sysWriteAtrail(QStringLiteral("System"), action);
}

// deviceLogStartTime must be set before this call, as the milliseconds within the second are taken
// from it.
void loggingCls::resetInterval(int slot) {
    m_refMono[slot] = monoNow();
    m_refMsOfSecond[slot] = deviceLogStartTime[slot].time().msec();
}

// Uses deviceLogFileName as it stands and replaces files of that name, so a fresh name must be
// assigned beforehand. On failure the slot ends inactive with a row count of 0, and an alarm is
// raised.
bool loggingCls::startSlot(int slot, const QString& actor) {
    const QString path = deviceLogFileName[slot];
    const QString sif = logfmt::signaturePath(path);
    // "." marks an empty entry, as it does in the interval rows.
    if (deviceBatchNum[slot].isEmpty()) deviceBatchNum[slot] = QStringLiteral(".");
    if (deviceLotNum[slot].isEmpty()) deviceLotNum[slot] = QStringLiteral(".");

    std::optional<Failure> f;
    if (logfmt::signatureIsDataFile(path)) {
        f = badName;
    } else {
        const auto header = sealRecord(sigchain::headerRecord(), path, QByteArray());
        // The signature file comes first, so a missing key or an unwritable folder stops the start
        // before any data file is made.
        f = header ? logio::create(sif, header->toLatin1() + crlf) : sealFailure;
    }
    if (!f) {
        QStringList names;
        const commsCls& c = *svc().comms;
        for (int row : tagSelection(slot)) names.append(c.tag(tagcol::TagName, row).toString());
        // Column header and first row go out in one write, so a new file does not wait for its
        // first interval to hold data.
        const QByteArray text = logfmt::dataHeader(names).toLatin1() + crlf +
                                rowBytes(slot, QStringLiteral("File started by ") + actor, deviceBatchNum[slot], deviceLotNum[slot]);
        f = logio::create(path, text);
    }
    deviceLogElapsedTime[slot] = 0;
    if (f) {
        deviceLogActive[slot] = false;
        deviceCurLogPoints[slot] = 0;
        raise(failureText(*f, QStringLiteral("Error starting log file: "), path));
        return false;
    }
    // Counts the "File started by" row; stopping or failing has put the count back to 0.
    deviceCurLogPoints[slot] += 1;
    deviceLogStartTime[slot] = clockx::now();
    // Kept apart from deviceLogStartTime, which intervalRule moves on with each interval;
    // checkLogging needs the day the file was begun.
    m_fileDay[slot] = deviceLogStartTime[slot].date();
    resetInterval(slot);
    m_writeFailing[slot] = false;
    deviceLogActive[slot] = true;
    return true;
}

bool loggingCls::writeSlot(int slot, const QString& userField, const QString& batchField, const QString& lotField) {
    const QString& path = deviceLogFileName[slot];
    const auto f = logio::append(path, rowBytes(slot, userField, batchField, lotField));
    if (!f) {
        m_writeFailing[slot] = false;
        deviceCurLogPoints[slot] += 1;
        return true;
    }
    // Numbers such as 53 or 61 end the log at once. Others, such as 75, leave it active, and the
    // next row is tried as usual.
    if (logio::stopsLog(f->number)) {
        deviceLogActive[slot] = false;
        deviceCurLogPoints[slot] = 0;
        raise(failureText(*f, QStringLiteral("File Write Error To: "), path));
    } else if (!m_writeFailing[slot]) {
        // The log goes on; the alarm comes once until a row is written again.
        m_writeFailing[slot] = true;
        raise(failureText(*f, QStringLiteral("File Write Error To: "), path));
    }
    return false;
}

bool loggingCls::stopSlot(int slot, const QString& actor) {
    // Cleared before any file work, so the slot is stopped even when the last row or the signature
    // fails.
    deviceLogActive[slot] = false;
    const QString path = deviceLogFileName[slot];
    const QString sif = logfmt::signaturePath(path);
    std::optional<Failure> f =
        logio::append(path, rowBytes(slot, QStringLiteral("File stopped by ") + actor, QStringLiteral("."), QStringLiteral(".")));
    QString hash;
    // Taken after the last row is appended, because the hash has to cover the file as it will
    // stay.
    if (const auto digest = Cipher::sha256File(path))
        hash = QString::fromLatin1(digest->toHex().toUpper());
    else if (!f)
        f = Failure{53, QStringLiteral("File not found")};
    const QDateTime now = clockx::now();
    const QString record = logfmt::signatureRecordText({clockx::dateText(now.date()), clockx::timeText(now.time()), actor,
                                                        QStringLiteral("File Signed"), QStringLiteral("File Stopped"), hash});
    // The new record is chained to the signature in the last line of the signature file.
    const QByteArray previous = sigchain::signatureOf(logio::lastLine(sif));
    // An empty previous signature would make sealRecord begin a new chain in the middle of the
    // file, so it is treated as a failure instead.
    const auto sealed = previous.isEmpty() ? std::nullopt : sealRecord(record, path, previous);
    const auto g = sealed ? logio::append(sif, sealed->toLatin1() + crlf) : sealFailure;
    // Signing is tried even after a failed append, and the first failure is the one reported.
    if (!f) f = g;
    deviceCurLogPoints[slot] = 0;
    if (f) {
        raise(failureText(*f, QStringLiteral("Error stopping log file: "), path));
        return false;
    }
    return true;
}

bool loggingCls::startLogging(const QString& actor) { return startSlot(kSystemLogSlot, actor); }
bool loggingCls::stopLogging(const QString& actor) { return stopSlot(kSystemLogSlot, actor); }

bool loggingCls::writeMainLogFile(int16_t theDevice, const QString& userField, const QString& batchField, const QString& lotField) {
    if (theDevice != kSystemLogSlot) return false;
    return writeSlot(kSystemLogSlot, userField, batchField, lotField);
}

bool loggingCls::startDeviceLogging(int16_t theDevice, const QString& actor) {
    // Checked before the number is used as an index into the slot arrays.
    if (theDevice < 0 || theDevice >= kDevices) return false;
    return startSlot(theDevice, actor);
}

bool loggingCls::writeDeviceFile(int16_t theDevice, const QString& userField, const QString& batchField, const QString& lotField) {
    if (theDevice < 0 || theDevice >= kDevices) return false;
    return writeSlot(theDevice, userField, batchField, lotField);
}

bool loggingCls::stopDeviceLogging(int16_t theDevice, const QString& actor) {
    if (theDevice < 0 || theDevice >= kDevices) return false;
    return stopSlot(theDevice, actor);
}

// The default folder stands in for an empty path, for the bare text "Log Files" and, when the
// folder must exist, for one that is missing, such as a drive not mounted. The result ends with a
// separator, because the file name is simply added to it.
QString loggingCls::folderFor(int slot, bool mustExist) const {
    QString p = deviceLogPath[slot];
    if (p.isEmpty() || p == QLatin1String("Log Files") || (mustExist && !QFileInfo(p).isDir())) return defaultLogFolder();
    if (!p.endsWith(QLatin1Char('/')) && !p.endsWith(QLatin1Char('\\'))) p += QLatin1Char('/');
    return p;
}

// Sets the name and creates no file; that is left to startSlot, which must follow before the name
// is assigned again.
void loggingCls::assignAuto(int slot, const QString& prefix, bool mustExist) {
    const QString folder = folderFor(slot, mustExist);
    // The default folder lies in the per-user data folder, which a fresh account does not have yet.
    if (folder == defaultLogFolder()) QDir().mkpath(folder);
    deviceLogFileName[slot] =
        logfmt::freshName(folder, prefix, clockx::now(), [](const QString& f) { return QFileInfo::exists(f); });
}

void loggingCls::autoAssignFileName() { assignAuto(kSystemLogSlot, QString(), true); }

void loggingCls::autoAssignDeviceFileName(int16_t tAdd) {
    if (tAdd < 0 || tAdd >= kDevices) return;
    // A device named "Oven" gives "Oven_3-7-2024_9H_5M_12S.csv".
    assignAuto(tAdd, svc().ctrlData->deviceNames[tAdd] + QLatin1Char('_'), true);
}

void loggingCls::autoAssignProfFileName(int16_t tAdd) {
    if (tAdd < 0 || tAdd >= kDevices) return;
    assignAuto(tAdd, svc().bitFunc->getSchedName(tAdd) + QLatin1Char('_'), true);
}

QString loggingCls::dateTimeString() const { return logfmt::dateTimeStamp(clockx::now()); }

bool loggingCls::isDataFileOpen(const QString& fileName) const {
    // Compared as the files they lead to: a running log opened through a link or another
    // spelling of its path is still being written.
    const QString wanted = canonical(fileName);
    for (int slot = 0; slot < kSlots; ++slot)
        if (deviceLogActive[slot] && (deviceLogFileName[slot] == fileName || canonical(deviceLogFileName[slot]) == wanted))
            return true;
    return false;
}

// Turns the start at program launch off when no tag is chosen for the system log; one chosen tag
// is enough to leave the setting alone.
void loggingCls::initLogArray() {
    const commsCls& c = *svc().comms;
    for (int row = 0; row <= commsCls::tagDbSize; ++row)
        if (c.tag(tagcol::SystemLog, row).toInt() == 1) return;
    logOnStartup = 0;
}

void loggingCls::inititatelogOnStartup() {
    // Does nothing when the system log already runs, so a second call cannot begin another file.
    if (deviceLogActive[kSystemLogSlot] || logOnStartup != 1) return;
    autoAssignFileName();
    if (startLogging(svc().security->CurUserFullName))
        audit(QStringLiteral("Data file started. ") + deviceLogFileName[kSystemLogSlot]);
}

void loggingCls::autoStart(int device, bool schedule) {
    if (schedule)
        autoAssignProfFileName(int16_t(device));
    else
        autoAssignDeviceFileName(int16_t(device));
    // A start that keeps failing while its trigger holds raises one alarm row, not one per tick.
    const AlarmSink sink = m_alarm;
    // raise tries the sink first, so an empty one keeps the alarm log quiet as well.
    if (m_autoStartFailing[device]) m_alarm = [](const QString&, const QString&, const QString&) {};
    const bool ok = startSlot(device, securityCls::systemName());
    // Must be put back before leaving, or later alarms of all slots would be lost.
    m_alarm = sink;
    // multiLogTick clears this once the trigger is gone, and the next failure is then reported
    // again.
    m_autoStartFailing[device] = !ok;
    if (ok) audit(QStringLiteral("Data file started. ") + base(deviceLogFileName[device]));
}

void loggingCls::autoStop(int device) {
    if (stopSlot(device, securityCls::systemName()))
        audit(QStringLiteral("Data file stopped. ") + base(deviceLogFileName[device]));
}

// The order matters: stopping and its audit entry need the old name, which the assignment then
// overwrites. The new file is started even if the old one could not be closed properly.
void loggingCls::renewAtLimit(int slot) {
    const QString system = securityCls::systemName();
    if (stopSlot(slot, system)) audit(QStringLiteral("Data file stopped. ") + base(deviceLogFileName[slot]));
    if (slot == kSystemLogSlot)
        autoAssignFileName();
    else
        autoAssignDeviceFileName(int16_t(slot));
    if (startSlot(slot, system)) audit(QStringLiteral("Data file started. ") + base(deviceLogFileName[slot]));
}

void loggingCls::intervalRule(int slot) {
    // Counted on the monotonic clock from where the reference fell in its wall-clock second, so
    // whole second boundaries are counted and a clock set back (end of summer time) stops nothing.
    const qint64 elapsedMs = m_refMsOfSecond[slot] + (monoNow() - m_refMono[slot]);
    deviceLogElapsedTime[slot] = int32_t(std::min<qint64>(elapsedMs / 1000, INT32_MAX));
    if (deviceLogElapsedTime[slot] < devCurLogInterval[slot]) return;
    deviceLogElapsedTime[slot] = 0;
    deviceLogStartTime[slot] = clockx::now();
    resetInterval(slot);
    // At the limit no interval row is written; the new file's "File started by" row takes its
    // place.
    if (deviceCurLogPoints[slot] < kRowLimit) {
        writeSlot(slot, QStringLiteral("."), QStringLiteral("."), QStringLiteral("."));
        return;
    }
    renewAtLimit(slot);
}

// One pass over the devices and then the system log. Triggers are compared with the slot's active
// flag, so a trigger that holds does not start a running log again.
void loggingCls::multiLogTick() {
    Services& s = svc();
    const commsCls& c = *s.comms;
    const ctrlDataCls& cd = *s.ctrlData;
    for (int d = 0; d < kDevices; ++d) {
        const auto& raw = c.rawRegisterImage[d];
        const int16_t type = cd.controllerType[d];
        bool wantsStart = false;
        if (astrelFamily(type)) {
            if (logOnDigital[d] == 1) {
                wantsStart = raw[1] == 1;
                // 1 starts and 0 stops; any other value leaves the log as it is.
                if (raw[1] == 1 && !deviceLogActive[d]) autoStart(d, false);
                if (raw[1] == 0 && deviceLogActive[d]) autoStop(d);
            }
            if (logOnProf[d] == 1) {
                wantsStart = wantsStart || raw[15] > 2;
                if (!deviceLogActive[d] && raw[15] > 2) autoStart(d, true);
                if (raw[15] < 3 && deviceLogActive[d]) autoStop(d);
            }
        } else if (familyOf(type) == Family::QuillonSV && logOnProf[d] == 1) {
            // Either of the two lowest bits is enough: 5 & 3 is 1 and counts as running, 4 & 3 is
            // 0 and does not.
            const bool running = (raw[38] & 3) != 0;
            wantsStart = running;
            if (!deviceLogActive[d] && running) autoStart(d, true);
            if (!running && deviceLogActive[d]) autoStop(d);
        }
        if (!wantsStart) m_autoStartFailing[d] = false;  // the episode ends with its trigger
        // Comes after the triggers, so a log stopped in this pass gets no further row.
        if (deviceLogActive[d]) intervalRule(d);
    }
    if (deviceLogActive[kSystemLogSlot]) intervalRule(kSystemLogSlot);
}

void loggingCls::checkLogging() {
    if (!deviceLogActive[kSystemLogSlot]) return;
    const QDateTime now = clockx::now();
    const int h = now.time().hour(), m = now.time().minute();
    // True during the minute 0:00 until the new file has been begun, so repeated calls in that
    // minute do not make more files.
    const bool midnight = h == 0 && m == 0 && !midnightRollOverDone;
    // A midnight that passed unseen still brings the new file: today's rows never go to yesterday's.
    const bool stale = m_fileDay[kSystemLogSlot].isValid() && m_fileDay[kSystemLogSlot] < now.date();
    // Without autoLog the file simply goes on across midnight.
    if (autoLog == 1 && (midnight || stale)) {
        const QString system = securityCls::systemName();
        if (stopLogging(system)) audit(QStringLiteral("Data file stopped. ") + deviceLogFileName[kSystemLogSlot]);
        autoAssignFileName();
        if (startLogging(system)) audit(QStringLiteral("Data file started. ") + deviceLogFileName[kSystemLogSlot]);
        if (midnight) midnightRollOverDone = true;
    }
    // Made ready again at 0:01. If no call falls in that minute the flag stays set, and the next
    // midnight is caught by the stale test instead.
    if (h == 0 && m == 1 && midnightRollOverDone) midnightRollOverDone = false;
}

// Goes through stopSlot, so running files still get their last row and a signature record before
// the program ends; no audit entry is made here.
void loggingCls::stopAllAtExit() {
    for (int slot = 0; slot < kSlots; ++slot)
        if (deviceLogActive[slot]) stopSlot(slot, securityCls::systemName());
}
