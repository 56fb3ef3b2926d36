// The queued single-register writes of commsCls and their completion handling.
#include "PollingFixture.h"

#include "platform/files/TextFile.h"
#include "security/securityCls.h"
#include "trends/TuneLink.h"

#include <algorithm>
#include <QDir>

#include <QElapsedTimer>

namespace {
void queue(commsCls& c, std::initializer_list<std::pair<int16_t, int16_t>> entries) {
    int i = 0;
    for (auto [reg, value] : entries) {
        c.writeRegister[i] = reg;
        c.writeValue[i] = value;
        ++i;
    }
}
}  // namespace

TEST_F(PollingTest, QueuedWritesGoOutInOrderWhilePollingRuns) {
    start(QStringLiteral("1:2,2:2"));
    timer.start();
    queue(comms(), {{101, 5}, {102, -1}, {103, 300}});
    comms().writeToController(2, 0, 3);
    // The caller may refill the queue at once; a second queue is refused while the first runs.
    queue(comms(), {{500, 9}});
    comms().writeToController(1, 0, 1);
    ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive() && !comms().lastWriteComplete; }));
    timer.stop();
    ASSERT_TRUE(settled());
    const QList<QJsonObject> writes = requestsOf(2, 6);
    ASSERT_EQ(writes.size(), 3);
    const int addr[] = {100, 101, 102}, value[] = {5, 0xFFFF, 300};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(writes[i][QStringLiteral("addr")].toInt(), addr[i]);
        EXPECT_EQ(writes[i][QStringLiteral("value")].toInt(), value[i]);
    }
    EXPECT_TRUE(requestsOf(1, 6).isEmpty());
    EXPECT_EQ(comms().lastRegWritten, 102);
    EXPECT_EQ(comms().lastValWritten, 300);
    EXPECT_EQ(comms().lastAddWritten, 1);
    EXPECT_EQ(comms().lastAryPosWritten, 1);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PollingTest, FailedWriteShowsTheMessageAndTheQueueGoesOn) {
    start(QStringLiteral("1:2,2:2"));
    ASSERT_EQ(sim->command(QStringLiteral("exception 2 2")), QStringLiteral("ok"));
    queue(comms(), {{101, 1}, {102, 2}});
    comms().writeToController(2, 0, 2);
    ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive(); }));
    EXPECT_EQ(requestsOf(2, 6).size(), 2);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error during write to controller!\r\nIllegal Data Address."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("BRK Kestova"));
    EXPECT_EQ(boxes[0].style & 0x70, msg::Critical);
    EXPECT_FALSE(comms().resetReadAdd);  // the scan is not sent back after a failure
    EXPECT_FALSE(comms().lastWriteComplete);
}

TEST_F(PollingTest, WritesThatCannotReachThePortDoNotHangTheWritePath) {
    SerialSettings nowhere;
    nowhere.port = projectPath(QStringLiteral("noSuchTty"));
    attach(nowhere);
    queue(comms(), {{101, 1}, {102, 2}});
    comms().writeToController(1, 0, 2);
    ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive(); }, 10000));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Error at Serial Port!\r\nMake sure PC has COM1 availible"));
    // The next queue is accepted.
    comms().writeToController(1, 0, 1);
    EXPECT_TRUE(comms().writeQueueActive());
    ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive(); }, 10000));
    EXPECT_EQ(boxes.size(), 3);
}

TEST_F(PollingTest, CompletedWriteSendsTheNextReadToTheWrittenDevice) {
    start(QStringLiteral("1:2,2:2,3:2"));
    comms().deviceReadCount = 1;
    queue(comms(), {{101, 7}});
    comms().writeToController(1, 0, 1);
    ASSERT_TRUE(waitFor([&] { return comms().resetReadAdd; }));
    engine->tick();  // reads node 2; its completion moves the scan to node 1, not node 3
    ASSERT_TRUE(waitFor([&] { return decoded.size() == 1; }));
    EXPECT_FALSE(comms().resetReadAdd);
    EXPECT_EQ(comms().deviceReadCount, 0);
    engine->tick();
    ASSERT_TRUE(waitFor([&] { return decoded.size() == 2; }));
    EXPECT_EQ(decoded[1].device, 0);
}

TEST_F(PollingTest, CompletedWriteToAnAstrelDeviceIsStoredAtOnce) {
    start(QStringLiteral("1:0,2:19,3:2"));
    engine->setFormatter([](int16_t raw, int row) { return QVariant(QStringLiteral("%1@%2").arg(raw).arg(row)); });
    struct Case {
        int16_t node, reg, value;
    } cases[] = {{2, 137, 1234}, {1, 62, 305}, {3, 137, 99}, {5, 1, 1}};
    for (const Case& c : cases) {
        queue(comms(), {{c.reg, c.value}});
        comms().writeToController(c.node, 0, 1);
        ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive(); }));
    }
    EXPECT_EQ(comms().rawRegisterImage[1][136], 1234);                                      // raw word = register - 1
    EXPECT_EQ(comms().tag(tagcol::LiveValue, 1).toString(), QStringLiteral("305@1"));       // loop 1 setpoint row
    EXPECT_EQ(comms().rawRegisterImage[0][61], 0);                                          // loop rows leave the image
    EXPECT_EQ(comms().rawRegisterImage[2][136], 0);                                         // other families store nothing
    EXPECT_EQ(comms().lastAryPosWritten, 0);  // node 5 is not listed: the scan goes back to the first device
}

TEST_F(PollingTest, WritesAreDroppedInSimulationAndDuringScheduleTransfers) {
    start(QStringLiteral("1:2"));
    comms().lastRegWritten = 42;
    queue(comms(), {{101, 1}});
    comms().simActive = true;
    comms().writeToController(1, 0, 1);
    comms().simActive = false;
    comms().profWriteActive = true;
    comms().writeToController(1, 0, 1);
    comms().profWriteActive = false;
    comms().writeToController(1, 0, 0);  // count 0 sets up the control and sends nothing
    EXPECT_EQ(write->slaveAddress, 1);
    EXPECT_EQ(write->writeMode, 1);
    EXPECT_FALSE(write->transactionBusy());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(requestsOf(1, 6).isEmpty());
    EXPECT_EQ(comms().lastRegWritten, 42);
    EXPECT_FALSE(comms().writeQueueActive());
}

TEST_F(PollingTest, WritesToASilentNodeLeaveTheOthersTheirPolling) {
    // Four healthy devices polled at the shortest tick; five writes queued to a fifth that does
    // not answer, by the station's write path and by the tuning window's link. A failing node
    // may cost the others its own timeouts, never the line while it settles.
    start(QStringLiteral("1:2,2:2,3:2,4:2"), QStringLiteral("1:2,2:2,3:2,4:2,5:2"));
    ASSERT_EQ(sim->command(QStringLiteral("silent 5 on")), QStringLiteral("ok"));
    bus->setResponseTimeoutMs(250);  // the same shares, sooner
    TuneLink tune(*bus);
    int tuneFailures = -1;
    QObject::connect(&tune, &TuneLink::writeFinished, [&](int failures) { tuneFailures = failures; });
    const auto healthyReads = [&] { return int(decoded.size()); };
    timer.start();
    ASSERT_TRUE(waitFor([&] { return healthyReads() >= 20; }));
    struct Writer {
        const char* name;
        std::function<void()> start;
        std::function<bool()> done;
        int messages;  // the write path shows each failure
    } writers[] = {
        {"write path",
         [&] {
             for (int i = 0; i < 5; ++i) {
                 comms().writeRegister[i] = int16_t(101 + i);
                 comms().writeValue[i] = int16_t(i);
             }
             comms().writeToController(5, 0, 5);
         },
         [&] { return !comms().writeQueueActive() && !comms().lastWriteComplete; }, 5},
        {"tuning link", [&] { tune.write(4, 2, {1, 2, 3, 4, 5}); }, [&] { return tuneFailures >= 0; }, 0},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        // The rate while the five writes are queued against the healthy rate around it (the mean
        // of before and after, so a machine busy with other work shifts both alike).
        const auto healthyRate = [&] {
            QElapsedTimer t;
            const int before = healthyReads();
            t.start();
            QTest::qWait(2000);
            return (healthyReads() - before) / double(t.elapsed());
        };
        const double healthyBefore = healthyRate();
        const qsizetype mark = sim->requestCount();
        boxes.clear();
        const int before = healthyReads();
        QElapsedTimer t;
        t.start();
        w.start();
        ASSERT_TRUE(waitFor(w.done, 120000));
        const double elapsed = double(t.elapsed());
        const double writing = (healthyReads() - before) / elapsed;
        const double healthy = (healthyBefore + healthyRate()) / 2;
        // The silent node's own five timeouts hold the line; nothing more may.
        const double ownTimeouts = 5 * 250.0;
        EXPECT_GE(writing, 0.8 * healthy * std::max(0.0, elapsed - ownTimeouts) / elapsed)
            << writing << " reads/ms against " << healthy << " over " << elapsed << " ms";
        // Each write was tried: the first as itself, the others behind a probe of the node.
        int toNode5 = 0;
        for (const QJsonObject& r : sim->requests().mid(mark)) toNode5 += r[QStringLiteral("node")].toInt() == 5;
        EXPECT_EQ(toNode5, 5);
        EXPECT_EQ(decodedCount(4), 0);
        ASSERT_EQ(boxes.size(), w.messages);
        for (const msg::Request& b : boxes)
            EXPECT_EQ(b.text, QStringLiteral("Error during write to controller!\r\nDevice did not respond in 1 sec."));
    }
    timer.stop();
    EXPECT_EQ(tuneFailures, 5);
}

TEST_F(StationTest, WriteFailureMessagesByCode) {
    const QString head = QStringLiteral("Error during write to controller!\r\n");
    const QString port = QStringLiteral("Error at Serial Port!\r\nMake sure PC has COM1 availible");
    const std::pair<int16_t, QString> cases[] = {
        {1, head + "Illegal write function."}, {2, head + "Illegal Data Address."},
        {3, head + "Illegal Data Value written to control."}, {16, head + "Slave device is busy."},
        {18, head + "Invalid node address."}, {-1, head + "Adapter is invalid."},
        {-2, head + "PLC protocol packet problem."}, {-3, head + "Device did not respond in 1 sec."},
        {-4, head + "Controller timeout problem."}, {0, port}, {5, port}, {17, port}, {-5, port},
    };
    for (const auto& [code, text] : cases) {
        boxes.clear();
        services->comms->writeErrorAlert(code);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, text) << code;
    }
}

TEST_F(StationTest, AllDevicesScannedAsksForPatience) {
    EXPECT_FALSE(services->comms->allDevicesScanned());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Device Scan"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("All devices have not been scanned.\r\nPlease try feature in a few moments."));
    EXPECT_EQ(boxes[0].style & 0x70, msg::Information);
    services->comms->devicesScanComplete = true;
    EXPECT_TRUE(services->comms->allDevicesScanned());
    EXPECT_EQ(boxes.size(), 1);
}

// The write path and the audit trail: a queue that was audited and then not sent, or that failed
// on its way (an exception, a silent node), is followed by one line saying so; a queue that
// arrived, one that was never audited, and any queue while the audit trail is off, add nothing.
TEST_F(PollingTest, AnAuditedQueueThatDoesNotArriveIsFollowedByOneFailureLine) {
    start(QStringLiteral("1:2,2:2"));
    securityCls& s = *services->security;
    QDir().mkpath(projectPath(QStringLiteral("Audit")));
    const auto audit = [&] { return textfile::readLines(s.auditPath()).value_or(QStringList()); };
    const WriteAudit audited{QStringLiteral("Dev2"), QStringLiteral("SP change")};
    const struct {
        const char* what;
        std::function<void()> before, after;
        bool securityOn, withAudit;
        const char* why;  // the failure line's reason; nullptr: no line
    } cases[] = {
        {"arrived", [] {}, [] {}, true, true, nullptr},
        {"in simulation", [&] { comms().simActive = true; }, [&] { comms().simActive = false; }, true, true,
         "Not sent: the station is in simulation mode."},
        {"during a schedule transfer", [&] { comms().profWriteActive = true; }, [&] { comms().profWriteActive = false; }, true, true,
         "Not sent: a schedule transfer was running."},
        {"behind a queue on its way",
         [&] {
             ASSERT_EQ(sim->command(QStringLiteral("delay 1 300")), QStringLiteral("ok"));
             queue(comms(), {{101, 1}});
             comms().writeToController(1, 0, 1);
         },
         [&] { ASSERT_EQ(sim->command(QStringLiteral("delay 1 0")), QStringLiteral("ok")); }, true, true,
         "Not sent: another write was on its way."},
        {"an exception on the second of two", [&] { ASSERT_EQ(sim->command(QStringLiteral("exceptionat 2 r102 2")), QStringLiteral("ok")); },
         [] {}, true, true, "Illegal Data Address."},
        {"the node silent", [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 2 on")), QStringLiteral("ok")); },
         [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 2 off")), QStringLiteral("ok")); }, true, true,
         "Device did not respond in 1 sec."},
        {"the node silent, not audited", [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 2 on")), QStringLiteral("ok")); },
         [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 2 off")), QStringLiteral("ok")); }, true, false, nullptr},
        {"the node silent, audit trail off", [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 2 on")), QStringLiteral("ok")); },
         [&] { ASSERT_EQ(sim->command(QStringLiteral("silent 2 off")), QStringLiteral("ok")); }, false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive() && settled(); }));
        QFile::remove(s.auditPath());
        s.Enable21Cfr = c.securityOn;
        s.AuditOn = c.securityOn;
        c.before();
        queue(comms(), {{101, 1}, {102, 2}});
        comms().writeToController(2, 0, 2, c.withAudit ? audited : WriteAudit{});
        ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive(); }));
        QTest::qWait(50);
        c.after();
        const QStringList lines = audit();
        if (!c.why) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0].section(QLatin1Char(','), 2),
                  QStringLiteral("Kestova System,Dev2,SP change: the write to the controller failed. ") + QLatin1String(c.why));
    }
}
