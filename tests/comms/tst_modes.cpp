// The Mode menu: Real Time and Simulation, driven through the main window.
#include "PollingFixture.h"

#include "app/frmMain.h"
#include "logging/loggingCls.h"

#include <QCoreApplication>
#include <QAction>
#include <QFile>

namespace {
// Adds a real main window to the polling fixture. Its decoder records replies in decoded, so a
// test can tell whether a reply was taken.
class ModeTest : public PollingTest {
protected:
    // A main window whose bus talks to the simulator through the Modserv.ini of the environment.
    void openMainWindow(const QString& nodes) {
        start(nodes);
        const QString ini = projectPath(QStringLiteral("Modserv.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sim->modservIni());
        f.close();
        // Needed only while frmMain is constructed, and removed right after so that no later
        // window picks it up.
        qputenv("KESTOVA_MODSERV_INI", ini.toLocal8Bit());
        w = std::make_unique<frmMain>();
        services->shell = w.get();
        qunsetenv("KESTOVA_MODSERV_INI");
        w->polling->setDecoder([this](int16_t d, int16_t t, int16_t g, const QVector<int16_t>& v) {
            decoded.push_back({d, t, g, v});
        });
    }
    void TearDown() override {
        // The shell pointer is cleared before the window it points to is destroyed, and the base
        // fixture goes last because the window's bus still uses its simulator.
        services->shell = nullptr;
        w.reset();
        PollingTest::TearDown();
    }
    bool checked(const char* name) { return w->item(QString::fromLatin1(name))->isChecked(); }
    std::unique_ptr<frmMain> w;
};
}  // namespace

TEST_F(ModeTest, StartsInRealTimeAndPollsThroughItsOwnBus) {
    openMainWindow(QStringLiteral("1:2"));
    EXPECT_TRUE(checked("mnuRtMode"));
    EXPECT_FALSE(checked("mnuSimMode"));
    // Writes have a control of their own, apart from Modctl1, which carries the polling reads.
    EXPECT_EQ(services->comms->modbusWriteControl, w->Modctl2);
    w->commsTimer.setInterval(5);
    w->commsTimer.start();
    ASSERT_TRUE(waitFor([&] { return comms().devicesScanComplete; }));
    w->commsTimer.stop();
    EXPECT_EQ(w->statusText(), QStringLiteral("BRK Kestova:"));
    // The simulator's own record shows that the scan was completed by requests on the line.
    EXPECT_FALSE(requestsOf(1, 3).isEmpty());
}

TEST_F(ModeTest, SimulationSendsNothingAndFillsWholeNumbersOneDevicePerTick) {
    openMainWindow(QStringLiteral("1:2,2:0,3:18"));
    w->mnuSimMode_Click();
    EXPECT_TRUE(checked("mnuSimMode"));
    EXPECT_FALSE(checked("mnuRtMode"));
    EXPECT_TRUE(comms().simActive);
    EXPECT_TRUE(comms().devicesScanComplete);
    EXPECT_EQ(w->statusText(), QStringLiteral("Simulation Mode."));

    w->polling->tick();
    EXPECT_TRUE(comms().tag(tagcol::LiveValue, 0).isValid());
    EXPECT_FALSE(comms().tag(tagcol::LiveValue, 60).isValid());  // one device per tick
    w->polling->tick();
    w->polling->tick();
    // Three ticks for three devices bring the count back to the first one.
    EXPECT_EQ(comms().deviceReadCount, 0);
    for (int row = 0; row < 3 * kTagsPerDevice; ++row) {
        const QVariant v = comms().tag(tagcol::LiveValue, row);
        // Checked before the conversion, since toFloat() on an unset value would just give 0.
        ASSERT_EQ(v.typeId(), QMetaType::Float) << row;
        const float f = v.toFloat();
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 100.0f);
        EXPECT_EQ(f, std::floor(f));
    }
    comms().writeRegister[0] = 101;
    comms().writeToController(1, 0, 1);
    EXPECT_FALSE(w->Modctl2->transactionBusy());  // dropped at once, nothing started
    // Gives anything queued by the ticks or the write a chance to go out before the bus is asked
    // what it sent.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->modbusBus->sentCount(), 0u);
}

TEST_F(ModeTest, SimulationStopsTheReadsPollingHadAhead) {
    openMainWindow(QStringLiteral("1:2,2:2,3:2"));
    w->commsTimer.setInterval(5);
    w->commsTimer.start();
    // Twelve replies from three devices mean that polling is in full flow when the mode changes.
    ASSERT_TRUE(waitFor([&] { return decoded.size() >= 12; }));
    w->mnuSimMode_Click();
    const qsizetype mark = sim->requestCount();
    // The timer keeps running at 5 ms, so some 60 simulation ticks can pass in this time, and none
    // of them may send a request.
    QTest::qWait(300);
    w->commsTimer.stop();
    EXPECT_LE(sim->requestCount() - mark, 1);  // at most the read that was on the wire
    EXPECT_FALSE(w->Modctl1->transactionBusy());
}

TEST_F(ModeTest, ReplyArrivingAfterSimulationStartedIsIgnored) {
    openMainWindow(QStringLiteral("1:2"));
    w->polling->tick();
    // The case depends on a read being on the wire at the moment of the switch. The single manual
    // tick starts it, and no timer adds another.
    ASSERT_TRUE(w->Modctl1->transactionBusy());
    w->mnuSimMode_Click();
    // The reply's event ends the transaction: had it been decoded, it would be by now.
    ASSERT_TRUE(waitFor([&] { return !w->Modctl1->transactionBusy(); }));
    EXPECT_TRUE(decoded.empty());
    EXPECT_EQ(w->statusText(), QStringLiteral("Simulation Mode."));
}

TEST_F(ModeTest, RealTimeModeRestartsTheScan) {
    openMainWindow(QStringLiteral("1:2"));
    w->mnuSimMode_Click();
    // Makes the next tick fill the first device, whose rows 0 to 59 include the row 5 compared
    // below.
    comms().deviceReadCount = 0;
    w->polling->tick();
    const QVariant simulated = comms().tag(tagcol::LiveValue, 5);
    w->onMnuRtModeClick();
    EXPECT_TRUE(checked("mnuRtMode"));
    EXPECT_FALSE(checked("mnuSimMode"));
    EXPECT_FALSE(comms().simActive);
    EXPECT_FALSE(comms().devicesScanComplete);
    EXPECT_EQ(comms().deviceReadCount, 0);
    EXPECT_EQ(comms().tag(tagcol::LiveValue, 5), simulated);  // kept until a reply overwrites it
}

TEST_F(ModeTest, ModeCannotChangeWhileAnyLogRuns) {
    openMainWindow(QStringLiteral("1:2"));
    for (int slot : {0, kSystemLogSlot}) {
        SCOPED_TRACE(slot);
        boxes.clear();
        // Only one slot is on in each pass, so a device log and the system log are each shown to
        // block the change by themselves.
        services->logging->deviceLogActive.fill(false);
        services->logging->deviceLogActive[slot] = true;
        w->item(QStringLiteral("mnuSimMode"))->trigger();  // as the user's click, which toggles the mark first
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Application interface modes can not\r\nbe modified while logging data!"));
        EXPECT_EQ(boxes[0].style & 0x70, msg::Information);
        EXPECT_FALSE(comms().simActive);
        // The click has already moved the mark, so the refusal must also put both menu items back.
        EXPECT_TRUE(checked("mnuRtMode"));
        EXPECT_FALSE(checked("mnuSimMode"));
    }
}

TEST_F(ModeTest, RealTimeModeWithoutDevicesDoesNotLeaveTheScanPending) {
    openMainWindow(QStringLiteral("1:2"));
    services->ctrlData->controllerOn.fill(false);
    // Rebuilds the active list from controllerOn, which is now all false, so it holds no device.
    services->ctrlData->activateControllers();
    w->onMnuRtModeClick();
    // Real Time mode clears the flag even with an empty list. The next tick has to set it, as no
    // reply will ever come to do so.
    EXPECT_FALSE(comms().devicesScanComplete);
    w->polling->tick();
    EXPECT_TRUE(comms().devicesScanComplete);
    EXPECT_TRUE(comms().allDevicesScanned());
    EXPECT_FALSE(w->Modctl1->transactionBusy());
    QCoreApplication::processEvents();
    EXPECT_EQ(w->modbusBus->sentCount(), 0u);
}
