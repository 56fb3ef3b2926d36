/*
 * Fills the per-device tables, the tag table held by commsCls, the alarm switches and the log
 * settings from the files under Defaults, and writes tags.tgn back. The small helpers turn a
 * missing file, a short file or a bad value into a BadFile exception, and guarded() turns that
 * into one message box, so a failed reader returns normally to its caller. Values are stored while
 * a file is being read, so what came before the bad spot stays in force. initFiles() has to run
 * before activateControllers(), which builds the polling list from the on/off flags that
 * initFiles() sets.
 */
#include "comms/ctrlDataCls.h"

#include "comms/AlarmSwitches.h"
#include "comms/commsCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "core/StationShell.h"
#include "comms/logOptions.h"
#include "comms/LogSettings.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"

namespace {
// Thrown inside a reader when its file is missing, short or holds a value it cannot take.
struct BadFile {};

void report(const QString& secondLine) {
    msg::box(QStringLiteral("The application has encountered an error while reading file\r\n") + secondLine, msg::OKOnly);
}

// maxBytes: a file far larger than its format can hold is damaged and is not read.
QStringList lines(const QString& sub, qint64 maxBytes) {
    auto l = textfile::readLines(svc().fileIo->projectPath(sub), maxBytes);
    if (!l) throw BadFile{};
    return *l;
}

// The result refers into the list, so the list must outlive it. The check covers only the upper
// end; callers pass indexes that start at 0.
const QString& lineAt(const QStringList& l, int i) {
    if (i >= l.size()) throw BadFile{};
    return l[i];
}

// Like dbl() and sw() below, this turns an unreadable value into BadFile, so a reader can convert
// fields in sequence without testing each one.
int16_t int16(const QString& s) {
    const auto v = textfile::toInt16(s);
    if (!v) throw BadFile{};
    return *v;
}

double dbl(const QString& s) {
    const auto v = textfile::toDouble(s);
    if (!v) throw BadFile{};
    return *v;
}

bool sw(const QString& s) {
    const auto v = textfile::toSwitch(s);
    if (!v) throw BadFile{};
    return *v;
}

// Only BadFile is caught here; any other exception passes through to the caller. The body runs at
// once, so its by-reference captures stay valid.
template <typename F>
void guarded(const QString& message, F&& body) {
    try {
        body();
    } catch (const BadFile&) {
        report(message);
    }
}
}  // namespace

// An index outside the table answers false instead of reading past the arrays, so callers may pass
// an unchecked device or event number.
bool ctrlDataCls::optionEnabled(int d, int k) const {
    if (d < 0 || d >= kDevices || k < 0 || k >= 32) return false;
    return textfile::switchOn(optionEnable[size_t(d)][size_t(k)]);
}

void ctrlDataCls::initFiles() {
    // Filled outside guarded(), so the row offsets hold even when tags.tgn cannot be read. Device
    // 2 starts at row 120 and device 127 at row 7620, which still fits an int16_t.
    for (int d = 0; d < kDevices; ++d) valPos[d] = static_cast<int16_t>(d * kTagsPerDevice);
    guarded(QStringLiteral("Tags.tgn. The file is damaged or missing."), [&] {
        // 11 lines a record: nine numbers and two names.
        const QStringList l = lines(QStringLiteral("\\Defaults\\tags.tgn"),
                                    textfile::capFor(qint64(kTagRows) * 11, (9 * textfile::numberChars + 2 * textfile::nameChars) / 11 + 1));
        commsCls& c = *svc().comms;
        using namespace tagcol;
        // The file must hold at least 7680 * 11 = 84480 lines. Row 61, the second tag of device 1,
        // starts at line index 671. The first bad record ends the whole read: rows before it hold
        // the new values and rows from it on are untouched.
        for (int row = 0; row < kTagRows; ++row) {
            const int b = row * 11;
            // Convert the whole record first so that a bad record leaves its row untouched.
            const int16_t devIndex = int16(lineAt(l, b)), devOn = int16(lineAt(l, b + 1));
            const QString tagName = lineAt(l, b + 2), devName = lineAt(l, b + 3);
            // In the file, DeviceLog directly follows SystemLog. The LiveValue column that lies
            // between them in the table is never stored, so the line order differs from the column
            // order.
            const int16_t devType = int16(lineAt(l, b + 4)), sysLog = int16(lineAt(l, b + 5)),
                          devLog = int16(lineAt(l, b + 6));
            const double scale = dbl(lineAt(l, b + 7));
            const int16_t mult = int16(lineAt(l, b + 8));
            const double lo = dbl(lineAt(l, b + 9)), hi = dbl(lineAt(l, b + 10));
            c.tag(DeviceIndex, row) = devIndex;
            c.tag(DeviceOn, row) = devOn;
            c.tag(TagName, row) = tagName;
            c.tag(DeviceName, row) = devName;
            c.tag(DeviceType, row) = devType;
            c.tag(SystemLog, row) = sysLog;
            c.tag(DeviceLog, row) = devLog;
            c.tag(ScaleFactor, row) = scale;
            c.tag(WriteMultiplier, row) = mult;
            c.tag(LowLimit, row) = lo;
            c.tag(HighLimit, row) = hi;
        }
        // Reached only when every row was read. Each device's name, on flag and type come from its
        // first row, since the file repeats them on all 60 rows of the device. After a bad record
        // these three tables keep their earlier contents.
        for (int d = 0; d < kDevices; ++d) {
            const int r = valPos[d];
            deviceNames[d] = c.tag(DeviceName, r).toString();
            controllerOn[d] = c.tag(DeviceOn, r).toInt() == 1;
            controllerType[d] = static_cast<int16_t>(c.tag(DeviceType, r).toInt());
        }
    });
}

// Line d belongs to device d, with names separated by commas. An empty line, or a line with fewer
// than W names, leaves the remaining entries as they were. The file must still have 128 lines,
// even if some are empty.
template <size_t W>
void ctrlDataCls::readNameFile(const QString& file, std::array<std::array<QString, W>, 128>& table,
                               const QString& message) {
    guarded(message, [&] {
        const QStringList l = lines(QStringLiteral("\\Defaults\\") + file, textfile::capFor(kDevices, qint64(W) * (textfile::nameChars + 1)));
        for (int d = 0; d < kDevices; ++d) {
            const QString& line = lineAt(l, d);
            if (line.isEmpty()) continue;
            const QStringList parts = line.split(QLatin1Char(','));
            for (int j = 0; j < parts.size(); ++j) {
                // The names that fit are already stored when this throws. With W = 16, a line of
                // 17 parts fills entries 0 to 15, then ends the read, and later devices are not
                // reached.
                if (j >= static_cast<int>(W)) throw BadFile{};
                table[d][j] = parts[j];
            }
        }
    });
}

void ctrlDataCls::readDiFile() {
    readNameFile(QStringLiteral("diNames.cfg"), diNames, QStringLiteral("diNames.cfg. The file is damaged or missing."));
}
void ctrlDataCls::readAlarmsFile() {
    readNameFile(QStringLiteral("procAlmNames.cfg"), alarmNames,
                 QStringLiteral("procAlmNames.cfg. The file is damaged or missing."));
}
void ctrlDataCls::readOptionFile() {
    readNameFile(QStringLiteral("Options.cfg"), optionNames, QStringLiteral("Options.cfg. The file is damaged or missing."));
}
void ctrlDataCls::readOptionEnableFile() {
    readNameFile(QStringLiteral("OptionsEnable.cfg"), optionEnable,
                 QStringLiteral("OptionsEnable.cfg. The file is damaged or missing."));
}
void ctrlDataCls::ReadOutputNameFile() {
    readNameFile(QStringLiteral("doNames.cfg"), outputNames, QStringLiteral("doNames.cfg. The file is damaged or missing."));
}

void ctrlDataCls::readCtrlNumFile() {
    guarded(QStringLiteral("ctrlNum.cfg. The file is damaged or missing."), [&] {
        const QStringList l = lines(QStringLiteral("\\Defaults\\ctrlNum.cfg"), textfile::capFor(kDevices, 7 * (textfile::numberChars + 1)));
        for (int d = 0; d < kDevices; ++d) {
            const QString& line = lineAt(l, d);
            if (line.isEmpty()) continue;
            const QStringList parts = line.split(QLatin1Char(','));
            // Every part but the last is a count; the last is the hardware-alarm switch.
            for (int j = 0; j + 1 < parts.size(); ++j) {
                // devSetup has six places for each device, so a line may hold at most six counts
                // and the switch. Device Setup uses the first two counts as the numbers of loops
                // and points when it decides which name cells may be edited.
                if (j >= 6) throw BadFile{};
                devSetup[d][j] = int16(parts[j]);
            }
            // A line without a comma has no counts, and its single part is taken as the switch.
            svc().alarmSwitches->hardwareAlmDisable[d] = sw(parts.last());
        }
    });
}

void ctrlDataCls::readCommAlarmSettings() {
    guarded(QStringLiteral("commAlmSettings.cfg. The file is damaged or missing."), [&] {
        const QStringList l = lines(QStringLiteral("\\Defaults\\commAlmSettings.cfg"), textfile::capFor(1, 5 * (textfile::numberChars + 1)));
        const QStringList f = lineAt(l, 0).split(QLatin1Char(','));
        // split() returns at least one part even for an empty line, so f[0] exists; the later
        // fields are checked in the loop.
        const int16_t interval = int16(f[0]);
        // A zero or negative interval would make a busy timer: refuse it like any bad number.
        if (interval <= 0) throw BadFile{};
        // The interval takes effect before the switches are read, so a bad switch further on does
        // not undo it. The shell may not exist yet, hence the test.
        if (svc().shell) svc().shell->setPollInterval(interval);
        AlarmSwitches& a = *svc().alarmSwitches;
        // This order is the field order of the file and must match the line built in
        // frmControlSetup::save(). A line such as "500,True,False,True,False" sets the interval to
        // 500, then these four in turn.
        bool* switches[] = {&a.almLogActive, &a.comErrorBeep, &a.beepOnAlarm, &a.beepUntilAckd};
        for (int i = 0; i < 4; ++i) {
            if (i + 1 >= f.size()) throw BadFile{};
            *switches[i] = sw(f[i + 1]);
        }
    });
}

void ctrlDataCls::readSysLogOptions() {
    guarded(QStringLiteral("sysLogOptions.cfg. The file is damaged or missing."), [&] {
        const auto text = textfile::readAll(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\sysLogOptions.cfg")),
                                            textfile::capFor(1, 3 * (textfile::numberChars + 1) + textfile::pathChars));
        // An unreadable file is parsed as empty text, which yields no fields, so nothing below is
        // assigned and the failure is raised at the end.
        const logopts::SystemParse p = logopts::parseSystem(text.value_or(QByteArray()));
        LogSettings& g = *svc().logSettings;
        // The fields read before a bad one stay.
        if (p.fields > 0) g.devCurLogInterval[kSystemLogSlot] = p.value.interval;
        if (p.fields > 1) g.autoLog = p.value.autoLog;
        if (p.fields > 2) g.logOnStartup = p.value.logOnStartup;
        if (p.fields > 3) g.deviceLogPath[kSystemLogSlot] = p.value.folder;
        // Thrown last, so the fields that parsed are stored before the failure is reported.
        if (!text || !p.ok) throw BadFile{};
    });
}

void ctrlDataCls::readDeviceLogOptions() {
    guarded(QStringLiteral("devLogOptions.cfg. The file is damaged or missing."), [&] {
        const auto text = textfile::readAll(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\devLogOptions.cfg")),
                                            textfile::capFor(kDevices, 5 * (textfile::numberChars + 1) + textfile::pathChars));
        const logopts::DeviceParse p = logopts::parseDevices(text.value_or(QByteArray()));
        LogSettings& g = *svc().logSettings;
        // linesRead counts the complete lines before the first bad one. If the fourth line is bad,
        // devices 0 to 2 get their settings and the others keep theirs.
        for (int d = 0; d < p.linesRead; ++d) {
            const logopts::DeviceOptions& o = p.lines[d];
            g.logOnProf[d] = o.logOnProf;
            g.logOnDigital[d] = o.logOnDigital;
            g.deviceLogIntervalSaved[d] = o.interval;
            // A running log writes at its saved interval from the start, not at every tick.
            g.devCurLogInterval[d] = o.interval;
            g.almLogInterval[d] = o.alarmInterval;
            g.deviceLogPath[d] = o.folder;
        }
        if (!text || !p.ok) throw BadFile{};
    });
}

void ctrlDataCls::activateControllers() {
    commsCls& c = *svc().comms;
    QVector<int16_t> list;
    list.reserve(kDevices + 1);
    for (int d = 0; d < kDevices; ++d)
        if (controllerOn[d]) list.append(static_cast<int16_t>(d + 1));
    // Counted before the spare 0 is appended, so it gives the number of real addresses. With
    // devices 0 and 4 on, the list becomes {1, 5, 0} and the count 2.
    c.addressCount = static_cast<int16_t>(list.size());
    // With no device on there is nothing to scan, so the scan counts as complete from the start.
    if (list.isEmpty()) c.devicesScanComplete = true;
    list.append(0);  // the spare
    c.activeDeviceList = list;
    c.deviceReadCount = 0;
    // Emitted after the list, the count and the read position are all set, so a directly connected
    // slot sees them in agreement.
    emit c.pollingChanged();
}

// The order of the 11 values must stay the one initFiles() reads, or the file would load into the
// wrong columns.
bool writeTagFile() {
    const commsCls& c = *svc().comms;
    QStringList out;
    out.reserve(kTagRows * 11);
    using namespace tagcol;
    // A cell that was never set is written as an empty line, which keeps the record at 11 lines
    // and the rows after it in place.
    auto number = [](const QVariant& v) { return v.isValid() ? textfile::fromDouble(v.toDouble()) : QString(); };
    auto integer = [](const QVariant& v) { return v.isValid() ? QString::number(v.toInt()) : QString(); };
    for (int row = 0; row < kTagRows; ++row) {
        out << integer(c.tag(DeviceIndex, row)) << integer(c.tag(DeviceOn, row)) << c.tag(TagName, row).toString()
            << c.tag(DeviceName, row).toString() << integer(c.tag(DeviceType, row)) << integer(c.tag(SystemLog, row))
            << integer(c.tag(DeviceLog, row)) << number(c.tag(ScaleFactor, row)) << integer(c.tag(WriteMultiplier, row))
            << number(c.tag(LowLimit, row)) << number(c.tag(HighLimit, row));
    }
    return textfile::writeLines(svc().fileIo->projectPath(QStringLiteral("\\Defaults\\tags.tgn")), out);
}
