// The demo project starts with its communication alarms on: a controller that stops answering
// is listed in the error window (with a beep), and alarms go to the daily alarm log.
#include "comms/PollingFixture.h"

#include "comms/AlarmSwitches.h"

class DemoCommAlarms : public PollingTest {};

TEST_F(DemoCommAlarms, AControllerThatStopsAnsweringIsListed) {
    copyDemoDefaults();
    ctrlDataCls& c = *services->ctrlData;
    c.initFiles();
    c.readCtrlNumFile();
    c.readCommAlarmSettings();
    ASSERT_TRUE(boxes.isEmpty());
    const AlarmSwitches& a = *services->alarmSwitches;
    EXPECT_TRUE(a.almLogActive);
    EXPECT_TRUE(a.comErrorBeep);
    EXPECT_TRUE(a.beepOnAlarm);
    EXPECT_FALSE(a.beepUntilAckd);  // no beep that repeats until every alarm is acknowledged

    start(QStringLiteral("1:0,2:2,3:8,4:18,5:14"));
    ASSERT_EQ(sim->command(QStringLiteral("silent 3 on")), QStringLiteral("ok"));
    timer.start();
    EXPECT_TRUE(waitFor([&] { return loggerRows().contains(QStringLiteral("Control Address# 3, Device did not respond in 1 sec.")); }))
        << loggerRows().join(QLatin1Char('|')).toStdString();
    timer.stop();
    ASSERT_TRUE(settled());
}
