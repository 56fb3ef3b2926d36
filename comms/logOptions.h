#pragma once
// sysLogOptions.cfg and devLogOptions.cfg: readers and writers over text, apart from the disk.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace logopts {
// interval,autoLog,logOnStartup,folder
struct SystemOptions {
    int16_t interval = 0;
    int16_t autoLog = 0;
    int16_t logOnStartup = 0;
    QString folder;
};
// logOnProf,logOnDigital,interval,alarm interval,folder
struct DeviceOptions {
    int16_t logOnProf = 0;
    int16_t logOnDigital = 0;
    int16_t interval = 0;
    int16_t alarmInterval = 0;
    QString folder;
};

// Reads the fields in order; `fields` says how many leading fields were good (the reader keeps
// those), `ok` whether the whole line was.
struct SystemParse {
    SystemOptions value;
    int fields = 0;
    bool ok = false;
};
SystemParse parseSystem(const QByteArray& text);

struct DeviceParse {
    std::array<DeviceOptions, 128> lines;
    int linesRead = 0;  // whole lines read before the first bad one
    bool ok = false;
};
DeviceParse parseDevices(const QByteArray& text);

QByteArray formatSystem(const SystemOptions& o);
QByteArray formatDevices(const std::array<DeviceOptions, 128>& lines);
}  // namespace logopts
