#pragma once
// Serial settings of the Modbus line, read from the driver settings file Modserv.ini:
// line 6 "COM:=n" as the configurator writes it (n from 0: COM:=0 is the first port), plus
// our own KEY:=value lines (PORT, BAUD, PARITY, DATABITS, STOPBITS), which must sit within the
// file's 24 lines because the configurator writes back only those. Missing keys take the
// defaults below.
#include <QSerialPort>
#include <QString>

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
// Settings from the file's text; unknown or malformed lines are ignored.
SerialSettings parse(const QString& text);
// Settings from path(); a missing file gives the defaults.
SerialSettings read();
}  // namespace modserv
