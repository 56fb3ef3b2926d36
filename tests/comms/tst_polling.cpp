// The polling engine against the controller simulator.
#include "PollingFixture.h"

#include "comms/replyDecoder.h"

#include <QCoreApplication>
#include <QAbstractItemModel>

namespace {
struct Expected {
    int node, addr, count;
};
}  // namespace

TEST_F(PollingTest, OneScanAsksEachFamilyForItsRegisters) {
    start(QStringLiteral("1:0,2:2,3:4,4:8,5:10,6:12,7:14,8:16,9:18"));
    ASSERT_EQ(sim->command(QStringLiteral("set 2 r129 20249 20299 -5")), QStringLiteral("ok"));
    timer.start();
    ASSERT_TRUE(waitFor([&] { return comms().devicesScanComplete; }));
    timer.stop();
    ASSERT_TRUE(settled());

    const Expected expected[] = {
        {1, 0, 60}, {1, 60, 60}, {1, 120, 60},  // three groups of the Astrel family, one per tick
        {2, 128, 14}, {3, 64, 7}, {4, 128, 12}, {5, 128, 5}, {6, 1, 9}, {7, 1, 11}, {8, 1, 7}, {9, 0, 57},
    };
    const QList<QJsonObject> log = sim->requests();
    ASSERT_GE(log.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i][QStringLiteral("fc")].toInt(), 3);
        EXPECT_EQ(log[i][QStringLiteral("node")].toInt(), expected[i].node);
        EXPECT_EQ(log[i][QStringLiteral("addr")].toInt(), expected[i].addr);
        EXPECT_EQ(log[i][QStringLiteral("count")].toInt(), expected[i].count);
    }
    // Each reply went to the decoder of its own device, family and group, with the words read.
    ASSERT_GE(decoded.size(), std::size(expected));
    EXPECT_EQ(decoded[2].device, 0);
    EXPECT_EQ(decoded[2].group, 2);
    EXPECT_EQ(decoded[3].device, 1);
    EXPECT_EQ(decoded[3].type, 2);
    EXPECT_EQ(decoded[3].words.mid(0, 4), (QVector<int16_t>{20249, 20299, -5, 0}));
    EXPECT_EQ(decoded[3].words.size(), 14);

    // Scan text names the list position (1-based) and name of the device read next.
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.first(), QStringLiteral("Application Scanning Device 1. Device Name Dev1"));  // after group 0
    EXPECT_TRUE(status.contains(QStringLiteral("Application Scanning Device 2. Device Name Dev2")));
    EXPECT_EQ(status.last(), QStringLiteral("BRK Kestova:"));
    EXPECT_EQ(comms().commReadErrCount[0], 0);
}

TEST_F(PollingTest, ReplyIsDecodedForTheRequestAsSent) {
    start(QStringLiteral("1:2,2:4"));
    engine->tick();  // the read of node 1 (type 2) is now on its way
    ASSERT_TRUE(read->transactionBusy());
    // The device set changes meanwhile: node 1 becomes a T Series, node 2 alone is listed.
    services->ctrlData->controllerType[0] = 8;
    services->ctrlData->controllerOn[0] = false;
    services->ctrlData->activateControllers();
    ASSERT_TRUE(waitFor([&] { return !decoded.empty(); }));
    EXPECT_EQ(decoded[0].device, 0);
    EXPECT_EQ(decoded[0].type, 2);
    EXPECT_EQ(decoded[0].group, 0);
    EXPECT_EQ(decoded[0].words.size(), 14);
}

TEST_F(PollingTest, SilentNodeIsReportedOnEveryThirdMissWhileOthersAreRead) {
    start(QStringLiteral("1:2,2:2"));
    ASSERT_EQ(sim->command(QStringLiteral("silent 2 on")), QStringLiteral("ok"));
    // How many requests node 2 had missed when each error-window row appeared.
    QList<int> missesAtRow;
    QObject::connect(logger->errorGrid->model(), &QAbstractItemModel::rowsInserted,
                     [&] { missesAtRow << int(requestsOf(2).size()); });
    timer.start();
    ASSERT_TRUE(waitFor([&] { return missesAtRow.size() >= 2; }, 30000));
    timer.stop();
    EXPECT_EQ(missesAtRow.mid(0, 2), (QList<int>{3, 6}));
    EXPECT_EQ(loggerRows().first(), QStringLiteral("Control Address# 2, Device did not respond in 1 sec."));
    EXPECT_GE(decodedCount(0), 6);  // node 1 kept being read in between
    EXPECT_EQ(decodedCount(1), 0);
    EXPECT_TRUE(comms().devicesScanComplete);  // a failing device does not hold up the scan
}

TEST_F(PollingTest, ShortReplyIsAFailureAndNeverDecoded) {
    start(QStringLiteral("1:2,2:4"));
    ASSERT_EQ(sim->command(QStringLiteral("wrongcount 2 on")), QStringLiteral("ok"));
    timer.start();
    ASSERT_TRUE(waitFor([&] { return logger->errorGrid->rowCount() >= 1; }));
    timer.stop();
    EXPECT_EQ(loggerRows().first(), QStringLiteral("Control Address# 2, PLC Protocol Packet Problem."));
    EXPECT_EQ(decodedCount(1), 0);
    EXPECT_GE(decodedCount(0), 3);
}

TEST_F(PollingTest, DevicesWithoutReadRequestDoNotStallTheScan) {
    // Node 2 is "Not Used" (type 1), node 3 has a type no family knows.
    start(QStringLiteral("1:2,2:1,3:25,4:4"), QStringLiteral("1:2,4:4"));
    timer.start();
    ASSERT_TRUE(waitFor([&] { return decodedCount(0) >= 3 && decodedCount(3) >= 3; }));
    timer.stop();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(comms().devicesScanComplete);
    EXPECT_TRUE(requestsOf(2).isEmpty());
    EXPECT_TRUE(requestsOf(3).isEmpty());
}

TEST_F(PollingTest, AstrelDeviceFailingInALaterGroupStartsAgainAtGroupZero) {
    start(QStringLiteral("1:0,2:2"));
    engine->tick();
    ASSERT_TRUE(waitFor([&] { return decoded.size() == 1; }));
    ASSERT_EQ(comms().deviceReadGroup, 1);
    ASSERT_EQ(sim->command(QStringLiteral("silent 1 on")), QStringLiteral("ok"));
    engine->tick();  // group 1 of node 1 fails
    ASSERT_TRUE(waitFor([&] { return comms().deviceReadCount == 1; }));
    EXPECT_EQ(comms().deviceReadGroup, 0);
    EXPECT_EQ(comms().commReadErrCount[0], 1);
    sim->command(QStringLiteral("clear 1"));
    engine->tick();  // node 2
    ASSERT_TRUE(waitFor([&] { return decoded.size() == 2; }));
    engine->tick();  // node 1 again, from group 0
    ASSERT_TRUE(waitFor([&] { return decoded.size() == 3; }));
    EXPECT_EQ(decoded[2].device, 0);
    EXPECT_EQ(decoded[2].group, 0);
    EXPECT_EQ(comms().commReadErrCount[0], 1);  // only a complete three-group visit clears it
}

TEST_F(PollingTest, NothingIsPolledWithoutDevicesOrDuringAScheduleTransfer) {
    start(QStringLiteral("1:2"));
    comms().profWriteActive = true;
    for (int i = 0; i < 5; ++i) engine->tick();
    EXPECT_FALSE(read->transactionBusy());
    comms().profWriteActive = false;
    comms().addressCount = 0;
    engine->tick();
    EXPECT_FALSE(read->transactionBusy());
    QCoreApplication::processEvents();
    EXPECT_EQ(bus->sentCount(), 0u);
}

TEST_F(PollingTest, LiveValuesOfTwoFamiliesEndToEnd) {
    start(QStringLiteral("1:2,2:8,3:0"));
    engine->setDecoder(&decodePollReply);  // the station's own decoding
    for (int row : {0, 1, 60, 61, 120 + 1, 120 + 2}) services->comms->tag(tagcol::ScaleFactor, row) = 0.1;
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r129 20249 20299 4550")), QStringLiteral("ok"));
    ASSERT_EQ(sim->command(QStringLiteral("set 2 r129 250 -35 1234")), QStringLiteral("ok"));
    ASSERT_EQ(sim->command(QStringLiteral("set 3 r61 7 305 -20")), QStringLiteral("ok"));
    timer.start();
    ASSERT_TRUE(waitFor([&] { return comms().devicesScanComplete; }));
    timer.stop();
    ASSERT_TRUE(settled());
    auto live = [&](int row) { return comms().tag(tagcol::LiveValue, row); };
    EXPECT_EQ(live(0).toString(), QStringLiteral("25.0"));  // 530 Series: offset 19999, one decimal
    EXPECT_EQ(live(1).toString(), QStringLiteral("30.0"));
    EXPECT_DOUBLE_EQ(live(2).toDouble(), 45.5);
    EXPECT_EQ(live(60).toString(), QStringLiteral("25.0"));  // T Series: signed words
    EXPECT_EQ(live(61).toString(), QStringLiteral("-3.5"));
    EXPECT_EQ(live(120 + 1).toString(), QStringLiteral("30.5"));  // Astrel group 1: register 62 on row +1
    EXPECT_EQ(comms().rawRegisterImage[2][62], -20);
    EXPECT_EQ(comms().rawRegisterImage[1][1], -35);
}

TEST_F(PollingTest, LateRepliesOfAThreeGroupDeviceNeverReachAnotherGroup) {
    // Every word of group g holds g + 1, so a reply decoded into the wrong group shows at once,
    // in the raw image and in the tag values of group 1 (rows +0..+59, factor 1).
    start(QStringLiteral("1:0"));
    for (int g = 0; g < 3; ++g) {
        QStringList words;
        for (int i = 0; i < 60; ++i) words << QString::number(g + 1);
        ASSERT_EQ(sim->command(QStringLiteral("set 1 %1 ").arg(g * 60) + words.join(' ')), QStringLiteral("ok"));
    }
    for (int row = 0; row < kTagsPerDevice; ++row) comms().tag(tagcol::ScaleFactor, row) = 1;
    engine->setDecoder(&decodePollReply);
    int wrong = 0, right = 0, wrongTags = 0;
    const auto check = [&] {
        for (int i = 0; i < 180; ++i) {
            const int16_t w = comms().rawRegisterImage[0][i];
            if (w == 0) continue;
            (w == i / 60 + 1 ? right : wrong) += 1;
        }
        for (int row = 0; row < kTagsPerDevice; ++row) {
            const QVariant v = comms().tag(tagcol::LiveValue, row);
            if (v.isValid() && v.toString() != QStringLiteral("2")) ++wrongTags;
        }
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { check(); });
    watch.start(10);
    timer.start();
    for (int delay : {1300, 2600, 3300, 5000}) {
        SCOPED_TRACE(delay);
        ASSERT_EQ(sim->command(QStringLiteral("delay 1 %1").arg(delay)), QStringLiteral("ok"));
        const qsizetype mark = sim->requestCount();
        // Long enough for the late replies to come in while later requests are out.
        ASSERT_TRUE(waitFor([&] { return sim->requestCount() >= mark + 3; }, 30000));
        QTest::qWait(delay + 1500);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongTags, 0);
    // Once the controller answers in time, every group is read into its own words.
    ASSERT_EQ(sim->command(QStringLiteral("clear 1")), QStringLiteral("ok"));
    ASSERT_TRUE(waitFor([&] {
        return comms().rawRegisterImage[0][0] == 1 && comms().rawRegisterImage[0][60] == 2 && comms().rawRegisterImage[0][179] == 3;
    }, 40000));
    timer.stop();
    watch.stop();
    check();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongTags, 0);
    EXPECT_GT(right, 0);
    EXPECT_EQ(comms().tag(tagcol::LiveValue, 5).toString(), QStringLiteral("2"));
}

namespace {
double secondsAt(const QJsonObject& r) { return r[QStringLiteral("t")].toDouble(); }
}  // namespace

TEST_F(PollingTest, SilentNodeCostsItsTimeoutNotAWaitForTheNextTickOnTop) {
    start(QStringLiteral("1:2,2:2"));
    ASSERT_EQ(sim->command(QStringLiteral("silent 2 on")), QStringLiteral("ok"));
    timer.setInterval(400);  // two ticks come while node 2 is given its 1000 ms
    timer.start();
    ASSERT_TRUE(waitFor([&] { return requestsOf(2).size() >= 2 && requestsOf(1).size() >= 3; }, 30000));
    timer.stop();
    const QList<QJsonObject> log = sim->requests();
    int checked = 0;
    for (qsizetype i = 0; i + 1 < log.size(); ++i) {
        if (log[i][QStringLiteral("node")].toInt() != 2) continue;
        SCOPED_TRACE(i);
        // The next device is asked once the timeout has run, not at the tick after it (1200 ms).
        EXPECT_EQ(log[i + 1][QStringLiteral("node")].toInt(), 1);
        const double gap = secondsAt(log[i + 1]) - secondsAt(log[i]);
        EXPECT_GE(gap, 0.99);
        EXPECT_LT(gap, 1.1);
        ++checked;
    }
    EXPECT_GE(checked, 1);
}

TEST_F(PollingTest, AStoppedTimerOwesNoTick) {
    start(QStringLiteral("1:2,2:2"));
    ASSERT_EQ(sim->command(QStringLiteral("silent 1 on")), QStringLiteral("ok"));
    timer.setInterval(20);
    timer.start();
    ASSERT_TRUE(waitFor([&] { return read->transactionBusy(); }));
    QTest::qWait(100);  // ticks come and find the read in flight
    timer.stop();       // as project load and Device Setup do
    ASSERT_TRUE(waitFor([&] { return !read->transactionBusy(); }));
    QTest::qWait(300);
    EXPECT_FALSE(read->transactionBusy());
    EXPECT_EQ(sim->requestCount(), 1);
}

TEST_F(PollingTest, RequestsNeverGoOutFasterThanTheInterval) {
    start(QStringLiteral("1:2,2:4"));
    timer.setInterval(250);  // replies take a few milliseconds: each read is over long before the next tick
    timer.start();
    ASSERT_TRUE(waitFor([&] { return sim->requestCount() >= 6; }));
    timer.stop();
    const QList<QJsonObject> log = sim->requests();
    for (qsizetype i = 0; i + 1 < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(secondsAt(log[i + 1]) - secondsAt(log[i]), 0.235);
    }
}

TEST_F(PollingTest, ReadsAheadStopWhenTheDeviceListChanges) {
    // The engine hands the bus the reads it will send next; a new device list makes them void.
    start(QStringLiteral("1:2,2:2,3:2"));
    timer.start();
    ASSERT_TRUE(waitFor([&] { return decoded.size() >= 12; }));
    services->ctrlData->controllerOn[2] = false;  // node 3 switched off
    services->ctrlData->activateControllers();
    const qsizetype mark = sim->requestCount();
    const size_t decodedAtChange = decoded.size();
    ASSERT_TRUE(waitFor([&] { return decodedCount(0) >= 5 + int(std::count_if(decoded.begin(), decoded.begin() + decodedAtChange,
                                                                                 [](const DecodeCall& d) { return d.device == 0; })); }));
    timer.stop();
    ASSERT_TRUE(settled());
    int toNode3 = 0;
    for (const QJsonObject& r : sim->requests().mid(mark)) toNode3 += r[QStringLiteral("node")].toInt() == 3;
    EXPECT_LE(toNode3, 1);  // at most the read that was on the wire
    EXPECT_EQ(comms().addressCount, 2);
}
