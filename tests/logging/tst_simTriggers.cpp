// Automatic logging driven by a controller's own trigger word, read from the controller simulator.
#include "comms/PollingFixture.h"

#include "comms/replyDecoder.h"
#include "core/Clock.h"
#include "logging/logFormats.h"
#include "logging/loggingCls.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QDir>

// Adds nothing to the polling fixture; the name only groups the test.
class SimTriggerTest : public PollingTest {};

// Two timers work together: one polls the simulator into the register image, the other calls
// multiLogTick(), which acts on the trigger word. The word goes 1, 2, 0: the log must start, carry
// on in the same file, then stop.
TEST_F(SimTriggerTest, AstrelTriggerWordStartsAndStopsTheDeviceLog) {
    start(QStringLiteral("1:0"));
    engine->setDecoder(&decodePollReply);
    loggingCls& log = *services->logging;
    const QString folder = dir->path() + QStringLiteral("/Log Files/");
    QDir().mkpath(folder);
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    log.setDefaultLogFolder(folder);
    QStringList alarms;
    log.setAlarmSink([&](const QString&, const QString& m, const QString&) { alarms << m; });
    services->security->Enable21Cfr = true;
    services->security->AuditOn = true;
    commsCls& c = comms();
    for (int r = 0; r < 3; ++r) {
        c.tag(tagcol::TagName, r) = QStringLiteral("T%1").arg(r);
        c.tag(tagcol::DeviceLog, r) = 1;
    }
    log.logOnDigital[0] = 1;
    log.devCurLogInterval[0] = 0;
    QTimer logTimer;
    logTimer.setInterval(50);
    QObject::connect(&logTimer, &QTimer::timeout, [&] { log.multiLogTick(); });
    timer.start();
    logTimer.start();

    ASSERT_TRUE(waitFor([&] { return c.devicesScanComplete; }));
    // Leaves time for about four 50 ms ticks, to show that logging does not start before the
    // trigger is set.
    QTest::qWait(200);
    EXPECT_FALSE(log.deviceLogActive[0]);
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r2 1")), QStringLiteral("ok"));
    ASSERT_TRUE(waitFor([&] { return log.deviceLogActive[0]; }));
    const QString file = log.deviceLogFileName[0];
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("Dev1_")));
    const QString audit = QString::fromLatin1(textfile::readAll(services->security->auditPath()).value_or(QByteArray()));
    EXPECT_TRUE(audit.contains(QStringLiteral(",Kestova System,System,Data file started. ") + QFileInfo(file).baseName()));

    ASSERT_EQ(sim->command(QStringLiteral("set 1 r2 2")), QStringLiteral("ok"));
    // Index 1 of the image is r2. Waiting for the 2 to arrive, then about six more ticks, makes
    // sure the logger had a chance to react; checking at once would prove nothing.
    ASSERT_TRUE(waitFor([&] { return c.rawRegisterImage[0][1] == 2; }));
    QTest::qWait(300);
    EXPECT_TRUE(log.deviceLogActive[0]);
    EXPECT_EQ(log.deviceLogFileName[0], file);

    ASSERT_EQ(sim->command(QStringLiteral("set 1 r2 0")), QStringLiteral("ok"));
    ASSERT_TRUE(waitFor([&] { return !log.deviceLogActive[0]; }));
    // Stops the ticks before the finished file is read.
    logTimer.stop();
    const QStringList lines = logfmt::splitLines(textfile::readAll(file).value_or(QByteArray()));
    // Header, start and stop lines make three, so four means at least one more line between them.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",File started by Kestova System,")));
    EXPECT_TRUE(lines.last().contains(QStringLiteral(",File stopped by Kestova System,")));
    // Eight commas mean nine fields, and the start and stop lines must keep to that as well.
    for (const QString& l : lines) EXPECT_EQ(l.count(QLatin1Char(',')), 8) << l.toStdString();
    EXPECT_TRUE(QString::fromLatin1(textfile::readAll(services->security->auditPath()).value_or(QByteArray()))
                    .contains(QStringLiteral("Data file stopped. ") + QFileInfo(file).baseName()));
    EXPECT_TRUE(alarms.isEmpty());
}
