// The demo project's system log does not start by itself (so that the commands refused while
// logging can be tried); started from its set-up window it records the live values that the
// polling reads from the controller simulator.
#include "comms/PollingFixture.h"

#include "comms/replyDecoder.h"
#include "logging/logFormats.h"
#include "logging/frmLoggingSetup.h"
#include "logging/loggingCls.h"
#include "platform/files/TextFile.h"

#include <QDir>
#include <QPushButton>

class DemoSystemLogTest : public PollingTest {};

TEST_F(DemoSystemLogTest, StartsFromItsWindowNotByItselfAndRecordsLiveValues) {
    copyDemoDefaults();
    ctrlDataCls& cd = *services->ctrlData;
    cd.initFiles();
    cd.readCtrlNumFile();
    cd.readSysLogOptions();
    ASSERT_TRUE(boxes.isEmpty());
    loggingCls& log = *services->logging;
    ASSERT_EQ(log.logOnStartup, 0);
    QStringList nodes;
    QStringList names;
    for (int d = 0; d < kDevices; ++d)
        if (cd.controllerOn[d]) {
            nodes << QStringLiteral("%1:%2").arg(d + 1).arg(cd.controllerType[d]);
            cd.controllerOn[d] = false;  // switched on again by the fixture
        }
    ASSERT_FALSE(nodes.isEmpty());
    start(nodes.join(QLatin1Char(',')));
    engine->setDecoder(&decodePollReply);
    // As the shell does: the first complete scan may start the system log.
    QObject::connect(engine.get(), &pollingEngine::scanComplete, [&] {
        if (!services->logging->deviceLogActive[kSystemLogSlot] && services->logging->logOnStartup == 1)
            services->logging->inititatelogOnStartup();
    });
    log.initLogArray();
    const QString folder = dir->path() + QStringLiteral("/Log Files/");
    log.setDefaultLogFolder(folder);
    QStringList alarms;
    log.setAlarmSink([&](const QString&, const QString& m, const QString&) { alarms << m; });
    QTimer logTimer;
    logTimer.setInterval(100);
    QObject::connect(&logTimer, &QTimer::timeout, [&] { log.multiLogTick(); });
    EXPECT_FALSE(comms().devicesScanComplete);
    timer.start();
    logTimer.start();
    ASSERT_TRUE(waitFor([&] { return comms().devicesScanComplete; }));
    QTest::qWait(300);
    EXPECT_FALSE(log.deviceLogActive[kSystemLogSlot]);
    // Setup, System Data Logging, Start Log: the demo's tags, an automatic file name.
    {
        frmLoggingSetup dlg(nullptr);
        dlg.show();
        dlg.StartLog->click();
    }
    ASSERT_TRUE(log.deviceLogActive[kSystemLogSlot]) << boxes.size();
    log.devCurLogInterval[kSystemLogSlot] = 1;
    const QString file = log.deviceLogFileName[kSystemLogSlot];
    EXPECT_TRUE(file.startsWith(folder));
    ASSERT_TRUE(waitFor([&] { return logfmt::splitLines(textfile::readAll(file).value_or(QByteArray())).size() >= 4; }));
    logTimer.stop();
    timer.stop();
    ASSERT_TRUE(log.writeMainLogFile(kSystemLogSlot, QStringLiteral("."), QStringLiteral("."), QStringLiteral(".")));
    const logfmt::DataFile f = logfmt::parseDataFile(textfile::readAll(file).value_or(QByteArray()));
    EXPECT_EQ(f.header.size(), 5 + 28);
    EXPECT_TRUE(f.rows[0][2].startsWith(QStringLiteral("File started by ")));
    for (const QStringList& r : f.rows) EXPECT_EQ(r.size(), f.header.size());
    // The last row holds what the polling put into the tag database, and the simulator's values are not all zero.
    const QList<int> rows = log.tagSelection(kSystemLogSlot);
    ASSERT_EQ(rows.size(), 28);
    int live = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QString v = f.rows.last()[5 + i];
        EXPECT_EQ(v, comms().tag(tagcol::LiveValue, rows[i]).toString());
        if (v.toDouble() != 0) ++live;
    }
    EXPECT_GT(live, 0);
    EXPECT_TRUE(alarms.isEmpty());
}
