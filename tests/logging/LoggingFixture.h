/*
 * Lets logging tests run without waiting: the wall clock and the monotonic clock move only when a
 * test calls advance or setNow. A test switches a device on, fills its tag rows, starts a log and
 * then reads the files back, as raw bytes or through a Python script that answers in JSON. Alarms
 * that the engine raises are collected in a list for the test to count and compare.
 */
#pragma once
// A station with a logging engine whose clock, monotonic clock, log folder and alarm rows the
// test holds, and an independent reader of the files it writes.
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Clock.h"
#include "logging/loggingCls.h"
#include "platform/files/Settings.h"
#include "platform/crypto/StationKey.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

struct AlarmRow {
    QString device, message, type;
};

class LoggingTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        logFolder = dir->path() + QStringLiteral("/Log Files/");
        QDir().mkpath(logFolder);
        log().setDefaultLogFolder(logFolder);
        // The source reads mono through the fixture at call time, so a later advance takes effect
        // without setting it again.
        log().setMonotonicSource([this] { return mono; });
        log().setAlarmSink([this](const QString& d, const QString& m, const QString& t) { alarms.append({d, m, t}); });
        setNow(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 12)));
        // Device d owns the tag rows from d * kTagsPerDevice on, the same sum by which tag() finds
        // its row.
        for (int d = 0; d < kDevices; ++d) services->ctrlData->valPos[d] = int16_t(d * kTagsPerDevice);
    }
    void TearDown() override {
        // The clock source captures this fixture, so it is taken out before the fixture goes.
        clockx::setSource({});
        StationTest::TearDown();
    }
    loggingCls& log() { return *services->logging; }
    // Moves the wall clock alone; mono stays, which lets a test play a clock change such as the
    // end of summer time.
    void setNow(const QDateTime& t) {
        now = t;
        clockx::setSource([this] { return now; });
    }
    // Moves both clocks on.
    void advance(qint64 ms) {
        mono += ms;
        setNow(now.addMSecs(ms));
    }
    // One tag of a device: name, flags and live value.
    void tag(int device, int offset, const QString& name, const QVariant& value, bool deviceLog = true, bool systemLog = false) {
        commsCls& c = *services->comms;
        const int row = device * kTagsPerDevice + offset;
        c.tag(tagcol::DeviceIndex, row) = device;
        c.tag(tagcol::DeviceOn, row) = 1;
        c.tag(tagcol::TagName, row) = name;
        c.tag(tagcol::DeviceLog, row) = deviceLog ? 1 : 0;
        c.tag(tagcol::SystemLog, row) = systemLog ? 1 : 0;
        c.tag(tagcol::LiveValue, row) = value;
    }
    void device(int d, const QString& name, int type = 2) {
        services->ctrlData->controllerOn[d] = true;
        services->ctrlData->deviceNames[d] = name;
        services->ctrlData->controllerType[d] = int16_t(type);
    }
    // A file that cannot be opened reads as empty, so lineCount gives 0 for it.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int lineCount(const QString& path) { return int(read(path).count('\n')); }
    // The independent reader's view of a data file and its signature file.
    QJsonObject verify(const QString& data, const QString& sif) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(KESTOVA_SOURCE_DIR "/tests/logging/verify_log.py"), data, sif, settings::passPhrase(),
                 stationkey::publicKeyPath()});
        // If the script prints no valid JSON, the result is an empty object, whose missing keys
        // read as 0, false or an empty array.
        p.waitForFinished(60000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

    QString logFolder;
    QDateTime now;
    qint64 mono = 1000000;
    QList<AlarmRow> alarms;
};
