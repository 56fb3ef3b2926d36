// Controller alarms end to end: the simulator's alarm registers, polled by the station, seen by
// the alarm scan; the operator's acknowledge written back to the controller.
#include "alarms/AlarmLog.h"
#include "alarms/alarmCls.h"
#include "comms/PollingFixture.h"
#include "comms/replyDecoder.h"
#include "core/Clock.h"
#include "platform/peripherals/Beeper.h"
#include "platform/files/TextFile.h"
#include "platform/peripherals/RelayCard.h"
#include "security/securityCls.h"

#include <QDir>
#include <QTableWidget>

// Joins the alarm window to a real polling run against the controller simulator. A test changes a
// simulator register, waits until the poll has brought it into rawRegisterImage, and only then
// scans. Nodes count from 1 and devices from 0, so node 5 is device 4.
class AlarmWireTest : public PollingTest {
protected:
    void SetUp() override {
        PollingTest::SetUp();
        QDir().mkpath(projectPath(QStringLiteral("Alarm Logs")));
        services->alarm->almLogActive = true;
        // Beeper and relay card get hooks that do nothing, since these tests look only at rows,
        // log and line traffic.
        beeper::setHook([] {});
        relaycard::setWriteHook([](void*, const QByteArray&) { return false; });
        window = new AlarmLog;
        services->alarmLog = window;
    }
    void TearDown() override {
        // The shared pointer is cleared before the window is deleted, so that nothing can reach it
        // through services in between.
        services->alarmLog = nullptr;
        delete window;
        relaycard::setWriteHook({});
        beeper::setHook({});
        PollingTest::TearDown();
    }
    // Nodes come as "node:type" pairs, separated by commas: "2:18,3:4" switches on devices 1 and 2
    // with types 18 and 4 and names them Dev2 and Dev3.
    void startPolling(const QString& nodes, const QStringList& simArgs = {}) {
        for (const QString& item : nodes.split(QLatin1Char(','))) {
            const QStringList p = item.split(QLatin1Char(':'));
            services->ctrlData->controllerOn[p[0].toInt() - 1] = true;
            services->ctrlData->controllerType[p[0].toInt() - 1] = int16_t(p[1].toInt());
            services->ctrlData->deviceNames[p[0].toInt() - 1] = QStringLiteral("Dev%1").arg(p[0]);
        }
        // Gives each device its own block of kTagsPerDevice tags, device d starting at d times
        // that number.
        for (int d = 0; d < kDevices; ++d) services->ctrlData->valPos[d] = int16_t(d * kTagsPerDevice);
        services->ctrlData->activateControllers();
        sim = std::make_unique<ControllerSim>(nodes, simArgs);
        ASSERT_TRUE(sim->ready());
        attach(sim->settings());
        engine->setDecoder(&decodePollReply);  // the station's own decoding into rawRegisterImage
        timer.start();
        // Returns after one complete round, so the tests start with words that were really read.
        ASSERT_TRUE(waitFor([this] { return comms().devicesScanComplete; }));
    }
    // Waits until the poll has brought word k of a device to v.
    bool polled(int device, int k, int v) {
        // The image holds signed 16-bit words, so v is narrowed the same way before comparing;
        // 40000 would be found as -25536.
        return waitFor([=, this] { return comms().rawRegisterImage[device][k] == int16_t(v); });
    }
    bool wrote(int node, int address, int value) {
        // Looks through the write requests the simulator has received for this node. The address
        // counts from 0, so register 137 is sought as 136.
        return waitFor([=, this] {
            for (const QJsonObject& r : requestsOf(node, 6))
                if (r[QStringLiteral("addr")].toInt() == address && r[QStringLiteral("value")].toInt() == value) return true;
            return false;
        }, 10000);
    }
    QStringList alfEvents() const {
        QFile f(projectPath(QStringLiteral("Alarm Logs/")) + alfFileName(clockx::now().date()));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        // Keeps the text and the event of each line, fields 1 and 4, as in "Overtemp|New Alarm";
        // the time would differ from run to run.
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty()) out << QString::fromLatin1(l.trimmed()).section(QLatin1Char(','), 1, 1) + QLatin1Char('|') +
                                                   QString::fromLatin1(l.trimmed()).section(QLatin1Char(','), 4, 4);
        return out;
    }
    AlarmLog* window = nullptr;
};

TEST_F(AlarmWireTest, AnAstrelAlarmRisesEndsAndIsAcknowledgedInTheController) {
    startPolling(QStringLiteral("5:0"));
    services->ctrlData->alarmNames[4][0] = QStringLiteral("Overtemp");
    services->ctrlData->alarmNames[4][2] = QStringLiteral("Door open");
    window->startScan();
    // Register 142 arrives as word 141. The value 1 sets bit 0, which carries the first name,
    // Overtemp.
    ASSERT_EQ(sim->command(QStringLiteral("set 5 r142 1")), QStringLiteral("ok"));
    // Within two scans of the alarm window's own timer.
    ASSERT_TRUE(waitFor([this] { return window->rows().count() == 1; }, 2 * 1500 + 3000));
    EXPECT_EQ(window->Grid1->item(0, 1)->text(), QStringLiteral("Overtemp"));
    EXPECT_EQ(window->Grid1->item(0, 1)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(alfEvents(), QStringList{QStringLiteral("Overtemp|New Alarm")});
    // From here on scans are made by hand. A scan from the window's timer could otherwise fall
    // between two steps and make the order of events uncertain.
    window->stopScan();

    // 5 is bits 0 and 2: Overtemp stays active and gets no second row, and Door open is new.
    ASSERT_EQ(sim->command(QStringLiteral("set 5 r142 5")), QStringLiteral("ok"));
    // The scan sees only the polled image, so a tick before this wait would still work on the old
    // value.
    ASSERT_TRUE(polled(4, 141, 5));
    window->scan().tick();
    EXPECT_EQ(window->rows().count(), 2);
    // 4 leaves bit 2 alone, so Overtemp ends while Door open goes on.
    ASSERT_EQ(sim->command(QStringLiteral("set 5 r142 4")), QStringLiteral("ok"));
    ASSERT_TRUE(polled(4, 141, 4));
    window->scan().tick();
    EXPECT_EQ(alfEvents(), (QStringList{QStringLiteral("Overtemp|New Alarm"), QStringLiteral("Door open|New Alarm"),
                                        QStringLiteral("Overtemp|Out Of Alarm")}));

    nextAnswer = msg::Yes;
    window->acknowledgeRow(1);
    EXPECT_TRUE(wrote(5, 136, 1));  // register 137 of node 5
    // Reading the register back shows that the controller kept the value, not just that a request
    // was sent.
    EXPECT_EQ(sim->command(QStringLiteral("get 5 r137")), QStringLiteral("ok 1"));
}

TEST_F(AlarmWireTest, QuillonAcknowledgesInRegisterTwoAnd510WritesNothing) {
    startPolling(QStringLiteral("2:18,3:4"), {QStringLiteral("--alarms")});
    ASSERT_TRUE(polled(1, 5, 1));
    // For this type the image is not simply register minus one: register 71 arrives as word 6.
    ASSERT_EQ(sim->command(QStringLiteral("set 3 r71 1")), QStringLiteral("ok"));
    ASSERT_TRUE(polled(2, 6, 1));
    window->scan().tick();
    ASSERT_EQ(window->rows().count(), 2);
    EXPECT_EQ(window->rows().rows()[0].source, 1);
    EXPECT_EQ(window->rows().rows()[1].source, 2);
    nextAnswer = msg::Yes;
    window->acknowledgeRow(1);  // 510 Series: acknowledged on screen only
    window->acknowledgeRow(0);
    EXPECT_TRUE(wrote(2, 1, 1));  // register 2 of node 2
    // A write for node 3 would have gone out before the one for node 2.
    EXPECT_TRUE(requestsOf(3, 6).isEmpty());
    // The row counts as acknowledged although nothing was sent for it.
    EXPECT_TRUE(window->rows().rows()[1].acknowledged);
}

// An acknowledge the controller never gets: the acknowledge stays audited and on screen, and the
// line after it in the audit trail says the device did not take it, with the node silent and
// with the line gone.
TEST_F(AlarmWireTest, AnAcknowledgeThatNeverReachesTheControllerIsFollowedByAFailureLine) {
    startPolling(QStringLiteral("5:0"));
    services->ctrlData->alarmNames[4][0] = QStringLiteral("Overtemp");
    services->ctrlData->alarmNames[4][1] = QStringLiteral("Low water");
    // 3 is bits 0 and 1, giving two alarms: one row for each way of losing the controller.
    ASSERT_EQ(sim->command(QStringLiteral("set 5 r142 3")), QStringLiteral("ok"));
    ASSERT_TRUE(polled(4, 141, 3));
    window->scan().tick();
    ASSERT_EQ(window->rows().count(), 2);
    // Polling ends here, so the acknowledge is what runs into the broken connection.
    timer.stop();
    securityCls& s = *services->security;
    // With this on, actions need rights, so a user level, a name and operator right 3 are set
    // before the acknowledge.
    s.Enable21Cfr = true;
    s.AuditOn = true;
    s.CurUserLevel = 1;
    s.CurUserFullName = QStringLiteral("Ann Operator");
    s.setOperArray(3, true);
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    // A missing file reads as an empty list, so waiting can begin before the first line is
    // written.
    const auto audit = [&] { return textfile::readLines(s.auditPath()).value_or(QStringList()); };
    nextAnswer = msg::Yes;
    const struct {
        const char* way;
        std::function<void()> cut;
    } ways[] = {
        {"the node silent", [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 5 on")), QStringLiteral("ok")); }},
        {"the line gone", [&] { sim.reset(); }},
    };
    int row = 0;
    // The order matters: silencing the node needs the running simulator, which the second way
    // takes down for good.
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // Each pass starts with an empty trail, so exactly two lines can be demanded.
        QFile::remove(s.auditPath());
        w.cut();
        const QString text = window->rows().rows()[row].text;
        window->acknowledgeRow(row);
        // The first line is there before the write has failed, so the wait is for the second line
        // and for an idle write queue.
        ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive() && audit().size() >= 2; })) << audit().join('\n').toStdString();
        const QStringList lines = audit();
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        // The first two fields are skipped; the rest names the operator, the device and the alarm.
        EXPECT_EQ(lines[0].section(QLatin1Char(','), 2), QStringLiteral("Ann Operator,Dev5,Acknowledge alarm ") + text);
        // The failure is entered under the system's name instead of the operator's, with the same
        // device and alarm text so that the two lines can be matched.
        EXPECT_TRUE(lines[1].section(QLatin1Char(','), 2).startsWith(QStringLiteral("Kestova System,Dev5,Acknowledge alarm ") + text +
                                                                      QStringLiteral(": the write to the controller failed. ")))
            << lines[1].toStdString();
        // The failed write does not take the acknowledge back on screen.
        EXPECT_TRUE(window->rows().rows()[row].acknowledged);
        ++row;
    }
}
