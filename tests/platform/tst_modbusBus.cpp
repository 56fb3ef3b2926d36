// The Modbus master against the controller simulator on a pty pair.
#include "platform/modbus/ModbusBus.h"
#include "platform/modbus/RtuFrame.h"
#include "support/ControllerSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
// Counts every event of a channel, so that "exactly one" can be checked.
struct Events {
    explicit Events(ModbusChannel* ch)
        : read(ch, &ModbusChannel::readComplete), write(ch, &ModbusChannel::writeComplete),
          error(ch, &ModbusChannel::commError) {}
    int total() const { return int(read.count() + write.count() + error.count()); }
    qint16 code() const { return error.isEmpty() ? 0 : error.last().at(0).value<qint16>(); }
    QSignalSpy read, write, error;
};

class ModbusBusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = std::make_unique<ControllerSim>(QStringLiteral("1:2,2:2,3:0")); }
    static void TearDownTestSuite() { sim.reset(); }
    void SetUp() override {
        ASSERT_TRUE(sim->ready());
        sim->command(QStringLiteral("clear all"));
        bus = std::make_unique<ModbusBus>(sim->settings());
        ch = bus->channel();
    }
    void read(int node, int start, int count) {
        ch->slaveAddress = int16_t(node);
        ch->writeMode = 0;
        ch->startRegister = int16_t(start);
        ch->registerCount = int16_t(count);
        ASSERT_TRUE(ch->startTransaction());
    }
    // Waits for the event, then a little longer to see that no second one follows.
    void settle(Events& e, int extraMs = 300) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return e.total() > 0; }, 8000));
        QTest::qWait(extraMs);
    }

    static std::unique_ptr<ControllerSim> sim;
    std::unique_ptr<ModbusBus> bus;
    ModbusChannel* ch = nullptr;
};
std::unique_ptr<ControllerSim> ModbusBusTest::sim;
}  // namespace

TEST_F(ModbusBusTest, ReadsHoldingRegistersAtProtocolAddressMinusOne) {
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r129 20249 65486 7")), QStringLiteral("ok"));
    const qsizetype before = sim->requestCount();
    Events e(ch);
    read(1, 129, 3);
    settle(e);
    ASSERT_EQ(e.read.count(), 1);
    EXPECT_EQ(e.total(), 1);
    EXPECT_FALSE(ch->transactionBusy());
    EXPECT_EQ(ch->dataWord(0), 20249);
    EXPECT_EQ(ch->dataWord(1), -50);  // words come back signed
    EXPECT_EQ(ch->dataWord(2), 7);
    const QJsonObject r = sim->requests().at(before);
    EXPECT_EQ(r[QStringLiteral("fc")].toInt(), 3);
    EXPECT_EQ(r[QStringLiteral("addr")].toInt(), 128);
    EXPECT_EQ(r[QStringLiteral("count")].toInt(), 3);
    EXPECT_EQ(r[QStringLiteral("node")].toInt(), 1);
}

TEST_F(ModbusBusTest, SingleWriteIsFc06AndBlockWriteIsFc16) {
    const qsizetype before = sim->requestCount();
    Events e(ch);
    ch->slaveAddress = 2;
    ch->writeMode = 1;
    ch->startRegister = 101;
    ch->registerCount = 1;
    ch->setDataValue(0, -1);
    ASSERT_TRUE(ch->startTransaction());
    settle(e, 0);
    ASSERT_EQ(e.write.count(), 1);
    ch->startRegister = 2001;
    ch->registerCount = 3;
    for (int i = 0; i < 3; ++i) ch->setDataWord(i, int16_t(i + 1));
    ASSERT_TRUE(ch->startTransaction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.write.count() == 2; }, 8000));
    QTest::qWait(200);
    EXPECT_EQ(e.total(), 2);
    const auto log = sim->requests().mid(before);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0][QStringLiteral("fc")].toInt(), 6);
    EXPECT_EQ(log[0][QStringLiteral("addr")].toInt(), 100);
    EXPECT_EQ(log[0][QStringLiteral("value")].toInt(), 0xFFFF);
    EXPECT_EQ(log[1][QStringLiteral("fc")].toInt(), 16);
    EXPECT_EQ(log[1][QStringLiteral("addr")].toInt(), 2000);
    EXPECT_EQ(log[1][QStringLiteral("values")].toVariant().toList(), (QVariantList{1, 2, 3}));
    EXPECT_EQ(sim->command(QStringLiteral("get 2 100")), QStringLiteral("ok 65535"));
}

TEST_F(ModbusBusTest, FailuresEndInOneErrorEventWithTheStationsCode) {
    struct Case {
        const char* fault;
        qint16 code;
    } cases[] = {
        {"exception 1 2", modbuscode::IllegalAddress},
        {"exception 1 3", modbuscode::IllegalValue},
        {"exception 1 6", modbuscode::SlaveBusy},
        {"exception 1 255", 255},  // an unsigned byte, never "Adapter Invalid"
        {"wrongcount 1 on", modbuscode::ProtocolProblem},
        {"silent 1 on", modbuscode::NoResponse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        sim->command(QStringLiteral("clear all"));
        ASSERT_EQ(sim->command(QString::fromLatin1(c.fault)), QStringLiteral("ok"));
        Events e(ch);
        read(1, 129, 14);
        settle(e);
        EXPECT_EQ(e.total(), 1);
        EXPECT_EQ(e.read.count(), 0);  // a short reply is never handed on as read
        EXPECT_EQ(e.code(), c.code);
        EXPECT_FALSE(ch->transactionBusy());
    }
}

TEST_F(ModbusBusTest, OwnGuardEndsATransactionTheClientKeepsOpen) {
    // With the guard below the client's own timeout, the guard ends it; the client's late
    // timeout must not bring a second event, and the bus goes on working.
    bus->setGuardMs(300);
    sim->command(QStringLiteral("silent 1 on"));
    Events e(ch);
    read(1, 129, 14);
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.total() > 0; }, 8000));
    QTest::qWait(1500);
    EXPECT_EQ(e.total(), 1);
    EXPECT_EQ(e.code(), modbuscode::Timeout);
    bus->setGuardMs(2500);
    read(2, 129, 14);
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.total() > 1; }, 8000));
    EXPECT_EQ(e.read.count(), 1);
}

TEST_F(ModbusBusTest, ChannelsShareTheLineOneTransactionEach) {
    ModbusChannel* other = bus->channel();
    Events e1(ch), e2(other);
    read(1, 129, 14);
    EXPECT_TRUE(ch->transactionBusy());
    EXPECT_FALSE(ch->startTransaction());  // one at a time per channel
    other->slaveAddress = 3;
    other->startRegister = 1;
    other->registerCount = 60;
    ASSERT_TRUE(other->startTransaction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return e1.total() == 1 && e2.total() == 1; }, 8000));
    QTest::qWait(200);
    EXPECT_EQ(e1.read.count(), 1);
    EXPECT_EQ(e2.read.count(), 1);
    EXPECT_EQ(e1.total() + e2.total(), 2);
}

TEST(ModbusBusPort, MissingPortIsASerialPortFailure) {
    SerialSettings s;
    s.port = QStringLiteral("/nonexistent/ttyNone");
    ModbusBus bus(s);
    ModbusChannel* ch = bus.channel();
    Events e(ch);
    ch->slaveAddress = 1;
    ASSERT_TRUE(ch->startTransaction());
    EXPECT_EQ(e.total(), 0);  // never inside startTransaction
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.total() > 0; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(e.total(), 1);
    EXPECT_EQ(e.code(), modbuscode::SerialPort);
}

TEST_F(ModbusBusTest, LateReplyIsNotTakenForTheNextRequest) {
    // The client matches replies by node and function code only: a reply that comes after its
    // request timed out must not be handed on as the reply of the next request.
    QVector<int> ones(60, 1), twos(60, 2);
    QStringList a, b;
    for (int v : ones) a << QString::number(v);
    for (int v : twos) b << QString::number(v);
    ASSERT_EQ(sim->command(QStringLiteral("set 3 0 ") + a.join(' ')), QStringLiteral("ok"));
    ASSERT_EQ(sim->command(QStringLiteral("set 3 60 ") + b.join(' ')), QStringLiteral("ok"));
    ASSERT_EQ(sim->command(QStringLiteral("delay 3 1300")), QStringLiteral("ok"));
    Events e(ch);
    read(3, 1, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.total() == 1; }, 8000));
    ASSERT_EQ(e.code(), modbuscode::NoResponse);
    sim->command(QStringLiteral("clear 3"));
    read(3, 61, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.total() == 2; }, 8000));
    QTest::qWait(500);
    EXPECT_EQ(e.total(), 2);
    ASSERT_EQ(e.read.count(), 1) << e.code();
    EXPECT_EQ(ch->dataWord(0), 2);  // the words of registers 61.., never those of 1..
    EXPECT_EQ(ch->dataWord(59), 2);
}

TEST(RtuFrame, RepliesAreRecognisedOnlyWhenWholeAndIntact) {
    rtu::Request read;
    read.node = 3;
    read.address = 128;
    read.count = 2;
    EXPECT_EQ(rtu::encode(read).toHex(), QByteArray("030300800002c401"));
    const auto withCrc = [](QByteArray b) {
        const uint16_t c = rtu::crc16(b.constData(), b.size());
        b.append(char(c & 0xFF));
        b.append(char(c >> 8));
        return b;
    };
    const QByteArray reply = withCrc(QByteArray::fromHex("030304000AFFFF"));
    struct Case {
        QByteArray bytes;
        rtu::Frame::Kind kind;
        bool answers;
    } cases[] = {
        {reply, rtu::Frame::Reply, true},
        {reply.left(6), rtu::Frame::Incomplete, false},
        {QByteArray(reply).replace(4, 1, "\x0B"), rtu::Frame::Corrupt, false},           // CRC no longer fits
        {withCrc(QByteArray::fromHex("040304000AFFFF")), rtu::Frame::Reply, false},  // another node
        {withCrc(QByteArray::fromHex("0303020001")), rtu::Frame::Reply, false},      // one register short
        {withCrc(QByteArray::fromHex("0383FF")), rtu::Frame::Exception, true},
        {withCrc(QByteArray::fromHex("0307FF")), rtu::Frame::Corrupt, false},        // not our function
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const rtu::Frame f = rtu::parse(c.bytes);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(rtu::answers(f, read), c.answers);
    }
    const rtu::Frame f = rtu::parse(reply);
    ASSERT_EQ(f.wordCount, 2);
    EXPECT_EQ(f.word(0), 10);
    EXPECT_EQ(f.word(1), 0xFFFF);
    // The table CRC against the bitwise definition, over every byte value and a long frame.
    QByteArray all;
    for (int v = 0; v < 512; ++v) all.append(char(v * 7 + 3));
    uint16_t bitwise = 0xFFFF;
    for (char ch : all) {
        bitwise ^= uint8_t(ch);
        for (int b = 0; b < 8; ++b) bitwise = (bitwise & 1) ? uint16_t((bitwise >> 1) ^ 0xA001) : uint16_t(bitwise >> 1);
    }
    EXPECT_EQ(rtu::crc16(all.constData(), all.size()), bitwise);
    EXPECT_EQ(rtu::parse(withCrc(QByteArray::fromHex("0383FF"))).exceptionCode, 255);
    EXPECT_EQ(rtu::silentIntervalUs(9600), 4010);
    EXPECT_EQ(rtu::silentIntervalUs(38400), 1750);
}

TEST_F(ModbusBusTest, ASilentNodeFailsAtItsOwnTimeoutAfterAStreamOfFastReplies) {
    // The reply timer is kept running across fast transactions; whenever it fires it must
    // measure the transaction then on the wire: never end it early, never a timeout late.
    Events e(ch);
    QElapsedTimer stream;
    stream.start();
    int done = 0;
    while (stream.elapsed() < 1500) {
        read(1, 129, 14);
        ASSERT_TRUE(QTest::qWaitFor([&] { return e.total() > done; }, 8000));
        ASSERT_EQ(e.read.count(), ++done) << e.code();
    }
    QElapsedTimer t;
    t.start();
    read(9, 1, 10);  // no such node
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.total() > done; }, 8000));
    const qint64 ms = t.elapsed();
    EXPECT_EQ(e.code(), modbuscode::NoResponse);
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 1600);  // not the rest of an earlier transaction's timeout on top
}

namespace {
// Fills registers 1..180 of a node so that every word of group g (60 registers each) holds g + 1.
void fillGroups(ControllerSim& sim, int node) {
    for (int g = 0; g < 3; ++g) {
        QStringList words;
        for (int i = 0; i < 60; ++i) words << QString::number(g + 1);
        ASSERT_EQ(sim.command(QStringLiteral("set %1 %2 ").arg(node).arg(g * 60) + words.join(' ')), QStringLiteral("ok"));
    }
}

// One transaction of a channel, waited for: its words (read) or its error code.
struct Outcome {
    bool read = false;
    qint16 code = 0;
    QVector<int16_t> words;
};
Outcome runOne(ModbusChannel* ch) {
    Events e(ch);
    if (!ch->startTransaction()) return {false, -100, {}};
    if (!QTest::qWaitFor([&] { return e.total() > 0; }, 8000)) return {false, -101, {}};
    if (e.total() != 1) return {false, -102, {}};
    return {e.read.count() == 1, e.code(), ch->words()};
}
}  // namespace

TEST_F(ModbusBusTest, RepliesLaterThanAnyHorizonNeverAnswerAnotherRequest) {
    // The three 60-register groups give replies of one size: only the bus's knowledge of the
    // line tells them apart. Each read starts when the one before has ended, as polling does.
    fillGroups(*sim, 3);
    ch->slaveAddress = 3;
    ch->writeMode = 0;
    ch->registerCount = 60;
    int group = 0;
    const auto readNext = [&](int& good, int& wrong, int& failed) {
        ch->startRegister = int16_t(1 + 60 * group);
        const Outcome o = runOne(ch);
        if (!o.read) {
            EXPECT_GT(o.code, -100);
            ++failed;
        } else {
            const bool own = std::all_of(o.words.begin(), o.words.end(), [&](int16_t w) { return w == group + 1; });
            (own ? good : wrong) += 1;
        }
        group = (group + 1) % 3;
    };
    for (int delay : {1300, 2600, 5000}) {
        SCOPED_TRACE(delay);
        ASSERT_EQ(sim->command(QStringLiteral("delay 3 %1").arg(delay)), QStringLiteral("ok"));
        int good = 0, wrong = 0, failed = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < delay + 4000) readNext(good, wrong, failed);
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(failed, 0);
        // Once the controller answers in time, every group comes back with its own words.
        ASSERT_EQ(sim->command(QStringLiteral("clear 3")), QStringLiteral("ok"));
        t.restart();
        while (good < 3 && t.elapsed() < 30000) readNext(good, wrong, failed);
        EXPECT_EQ(wrong, 0);
        EXPECT_GE(good, 3);
    }
}

TEST_F(ModbusBusTest, AfterAFailureTheNodeIsAskedAShortReadOfAnotherSizeFirst) {
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r129 20249 65486 7")), QStringLiteral("ok"));
    ch->slaveAddress = 1;
    ch->writeMode = 0;
    ch->startRegister = 129;
    ch->registerCount = 14;
    struct Case {
        const char* fault;
        qint16 code;
        bool probed;  // an answer, even an exception, leaves the line in step
    } cases[] = {
        {"silent 1 on", modbuscode::NoResponse, true},
        {"wrongcount 1 on", modbuscode::ProtocolProblem, true},
        {"badcrc 1 on", modbuscode::ProtocolProblem, true},
        {"exception 1 6", modbuscode::SlaveBusy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        sim->command(QStringLiteral("clear all"));
        ASSERT_EQ(sim->command(QString::fromLatin1(c.fault)), QStringLiteral("ok"));
        const qsizetype mark = sim->requestCount();
        EXPECT_EQ(runOne(ch).code, c.code);
        ASSERT_EQ(sim->command(QStringLiteral("clear 1")), QStringLiteral("ok"));
        const Outcome o = runOne(ch);
        ASSERT_TRUE(o.read) << o.code;
        EXPECT_EQ(o.words.mid(0, 3), (QVector<int16_t>{20249, -50, 7}));
        const QList<QJsonObject> log = sim->requests().mid(mark);
        ASSERT_EQ(log.size(), c.probed ? 3 : 2);
        if (c.probed) {
            const QJsonObject probe = log[1];
            EXPECT_EQ(probe[QStringLiteral("fc")].toInt(), 3);
            EXPECT_EQ(probe[QStringLiteral("node")].toInt(), 1);
            EXPECT_GE(probe[QStringLiteral("addr")].toInt(), 128);  // within what the node serves
            EXPECT_LT(probe[QStringLiteral("count")].toInt(), 14);
        }
        EXPECT_EQ(log.last()[QStringLiteral("count")].toInt(), 14);
    }
}

// A probe's reply is known by its shape alone: an intact frame (good CRC) of another function,
// another size or from another node does not put the node back in step, however often it comes.
TEST_F(ModbusBusTest, AProbeAnsweredWithAnIntactReplyOfTheWrongShapeIsRefused) {
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r129 20249 65486 7")), QStringLiteral("ok"));
    ch->slaveAddress = 1;
    ch->writeMode = 0;
    ch->startRegister = 129;
    ch->registerCount = 14;
    struct Case {
        const char* shape;
        qint16 code;  // of the transaction whose probe got it
    } cases[] = {
        {"fc", modbuscode::ProtocolProblem},    // an FC16 acknowledgement
        {"size", modbuscode::ProtocolProblem},  // one register more than the probe asked
        {"node", modbuscode::NoResponse},       // from the next node's address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        sim->command(QStringLiteral("clear all"));
        ASSERT_EQ(sim->command(QStringLiteral("silent 1 on")), QStringLiteral("ok"));
        EXPECT_EQ(runOne(ch).code, modbuscode::NoResponse);
        ASSERT_EQ(sim->command(QStringLiteral("clear 1")), QStringLiteral("ok"));
        ASSERT_EQ(sim->command(QStringLiteral("wrongshape 1 %1").arg(QLatin1String(c.shape))), QStringLiteral("ok"));
        const qsizetype mark = sim->requestCount();
        for (int i = 0; i < 3; ++i) {
            const Outcome o = runOne(ch);
            EXPECT_FALSE(o.read) << "attempt " << i;
            if (i == 0) {
                EXPECT_EQ(o.code, c.code);
            }
            EXPECT_GT(o.code, -100) << "attempt " << i;  // one event, in time
        }
        // Only probes went out: the read itself waits for an answer of the probe's shape.
        const QList<QJsonObject> log = sim->requests().mid(mark);
        EXPECT_GE(log.size(), 3);
        for (const QJsonObject& r : log) EXPECT_LT(r[QStringLiteral("count")].toInt(), 14) << r[QStringLiteral("count")].toInt();
        // Once the node answers as asked, it is read again within a few transactions.
        ASSERT_EQ(sim->command(QStringLiteral("clear 1")), QStringLiteral("ok"));
        Outcome o;
        for (int i = 0; i < 4 && !o.read; ++i) o = runOne(ch);
        ASSERT_TRUE(o.read) << o.code;
        EXPECT_EQ(o.words.mid(0, 3), (QVector<int16_t>{20249, -50, 7}));
    }
}

namespace {
// The reads a run's events showed, and on which thread each came.
struct RunLog {
    explicit RunLog(ModbusChannel* ch) {
        QObject::connect(ch, &ModbusChannel::readComplete, [this, ch] { note(ch, 0); });
        QObject::connect(ch, &ModbusChannel::commError, [this, ch](qint16 code) { note(ch, code); });
        QObject::connect(ch, &ModbusChannel::runEnded, [this] { ++ended; });
    }
    void note(ModbusChannel* ch, qint16 code) {
        offThread += QThread::currentThread() != QCoreApplication::instance()->thread();
        events << QStringLiteral("%1:%2/%3=%4").arg(ch->slaveAddress).arg(ch->startRegister).arg(ch->registerCount).arg(code ? code : ch->dataWord(0));
    }
    QStringList events;
    int offThread = 0, ended = 0;
};
}  // namespace

TEST_F(ModbusBusTest, ARunCarriesItsReadsOneEventEachOnTheGuiThread) {
    ASSERT_EQ(sim->command(QStringLiteral("set 1 r129 11")), QStringLiteral("ok"));
    ASSERT_EQ(sim->command(QStringLiteral("set 2 r129 22")), QStringLiteral("ok"));
    ASSERT_EQ(sim->command(QStringLiteral("set 3 r1 33")), QStringLiteral("ok"));
    RunLog log(ch);
    const qsizetype mark = sim->requestCount();
    ASSERT_TRUE(ch->startRun({{1, 129, 14}, {2, 129, 14}, {3, 1, 60}, {1, 129, 3}}, 0));
    EXPECT_TRUE(ch->transactionBusy());
    EXPECT_FALSE(ch->startTransaction());  // one at a time: the run is this channel's
    EXPECT_TRUE(log.events.isEmpty());     // never inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ch->transactionBusy(); }, 8000));
    QTest::qWait(200);
    EXPECT_EQ(log.events, (QStringList{"1:129/14=11", "2:129/14=22", "3:1/60=33", "1:129/3=11"}));
    EXPECT_EQ(log.offThread, 0);
    EXPECT_EQ(log.ended, 0);  // the last read's event ended it
    EXPECT_FALSE(ch->runActive());
    const QList<QJsonObject> wire = sim->requests().mid(mark);
    ASSERT_EQ(wire.size(), 4);
    EXPECT_EQ(wire[2][QStringLiteral("count")].toInt(), 60);
}

TEST_F(ModbusBusTest, ARunStopsAtAFailureAtAnotherChannelsEndAndOnRequest) {
    ModbusChannel* other = bus->channel();
    std::vector<RtuMaster::Read> many(40, RtuMaster::Read{2, 129, 14});
    struct Case {
        const char* name;
        std::function<void(RunLog&)> midway;  // after the second event
        int eventsAtMost;                     // when the first batch brought two
    } cases[] = {
        {"a failure", [&](RunLog&) { sim->command(QStringLiteral("silent 2 on")); }, 4},
        {"another channel's write",
         [&](RunLog&) {
             other->slaveAddress = 1;
             other->writeMode = 1;
             other->startRegister = 101;
             other->registerCount = 1;
             other->setDataWord(0, 7);
             ASSERT_TRUE(other->startTransaction());
         },
         4},
        {"stopRun", [&](RunLog&) { ch->stopRun(); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->command(QStringLiteral("clear all"));
        RunLog log(ch);
        ASSERT_TRUE(ch->startRun(many, 30));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.events.size() >= 2; }, 8000));
        // A batch may have brought more than two: the bound counts from what had come.
        const qsizetype seen = log.events.size();
        c.midway(log);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ch->transactionBusy(); }, 8000));
        const qsizetype events = log.events.size();
        QTest::qWait(300);
        EXPECT_EQ(log.events.size(), events);  // nothing after the end
        EXPECT_LE(events, c.eventsAtMost + seen - 2);
        EXPECT_FALSE(ch->runActive());
        EXPECT_EQ(log.offThread, 0);
        QObject::disconnect(ch, nullptr, nullptr, nullptr);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other->transactionBusy(); }, 8000));
}

TEST_F(ModbusBusTest, ARunsReadsKeepTheIntervalAtTheController) {
    RunLog log(ch);
    const qsizetype mark = sim->requestCount();
    ASSERT_TRUE(ch->startRun(std::vector<RtuMaster::Read>(6, RtuMaster::Read{1, 129, 14}), 250));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ch->transactionBusy(); }, 8000));
    const QList<QJsonObject> wire = sim->requests().mid(mark);
    ASSERT_EQ(wire.size(), 6);
    for (qsizetype i = 1; i < wire.size(); ++i)
        EXPECT_GE(wire[i][QStringLiteral("t")].toDouble() - wire[i - 1][QStringLiteral("t")].toDouble(), 0.235) << i;
}
