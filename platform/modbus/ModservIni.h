#pragma once
// Serial settings of the Modbus line, read from the driver settings file Modserv.ini:
// line 6 "COM:=n" as the configurator writes it (n from 0: COM:=0 is the first port), plus
// our own KEY:=value lines (PORT, BAUD, PARITY, DATABITS, STOPBITS), which must sit within the
// file's 24 lines because the configurator writes back only those. Missing keys take the
// defaults below.
#include <QSerialPort>
#include <QString>

#include <optional>

struct SerialSettings {
    int com = 0;
    QString port;  // PORT:= when given, otherwise the device of COM n
    qint32 baud = 19200;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // The device path to open: PORT when set, else /dev/ttyS<n>.
    QString device() const;
};

namespace modserv {
// $KESTOVA_MODSERV_INI, else Modserv.ini in the per-user config folder.
QString path();
// Settings from the file's text: the keys it holds with a value they take, the defaults for the
// others. damaged (when given): the text is no driver settings file, as the configurator reads
// one (fewer than 24 lines, no "COM:=n" with n from -1 to 23 on line 6), or a key of ours holds
// a value it cannot take.
SerialSettings parse(const QString& text, bool* damaged = nullptr);
// The most a driver settings file may hold: its 24 lines, each as long as a device path, with
// room to spare for the driver's own template. Anything larger is no such file.
qint64 maxBytes();
// The bytes of path(); nullopt when it cannot be read, is no plain file (a FIFO, a device, a
// folder) or is larger than maxBytes().
std::optional<QByteArray> readFile();
// Settings from path(); a missing file gives the defaults. damaged (when given): the file is
// there but cannot be read, or its text is damaged.
SerialSettings read(bool* damaged = nullptr);
// What a damaged-file message adds after its text: the path read, when $KESTOVA_MODSERV_INI
// puts the file somewhere else than its usual place; otherwise nothing.
QString damagedNote();
}  // namespace modserv
