// A controller that answers in order however late: the bus takes a reply only for the request it
// answers. The reply timeout is short here so that delays of many timeouts take seconds; what
// matters is how many requests wait on the node at once, not the clock.
#include "platform/modbus/ModbusBus.h"
#include "support/ControllerSim.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr int kTimeoutMs = 100;
// A request that arrived this long before its transaction began belongs to an earlier one: the
// one before ended no sooner than a timeout after its request arrived.
constexpr int kSlackMs = kTimeoutMs / 2;

struct Case {
    int delayPercent;      // of the timeout
    bool twoSizes = false;  // a second channel reads the node with another size, as a detail view does
    bool varying = false;   // the delay changes while late, up to delayPercent (replies still in order)
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.delayPercent << "% of the timeout" << (c.twoSizes ? ", two sizes" : "") << (c.varying ? ", varying" : ""); }

// One channel asking the node again as soon as its transaction has ended.
struct Asker {
    Asker(ModbusBus& bus, const QElapsedTimer& clock, int count) : ch(bus.channel()), clock(clock) {
        ch->slaveAddress = 1;
        ch->startRegister = 1;  // register 1 holds the arrival time of each request
        ch->registerCount = int16_t(count);
        QObject::connect(ch, &ModbusChannel::readComplete, [this] { taken(); });
        QObject::connect(ch, &ModbusChannel::commError, [this] { ++failed, ask(); });
    }
    void ask() {
        if (stopped) return;
        startedAt = clock.elapsed();
        ch->startTransaction();
    }
    void taken() {
        const qint64 now = clock.elapsed();
        const qint64 arrived = now - ((now - uint16_t(ch->dataWord(0))) % 65536 + 65536) % 65536;
        if (arrived < startedAt - kSlackMs) {
            ADD_FAILURE() << ch->registerCount << " words taken at " << now << " ms for a request that arrived at " << arrived
                          << " ms, before this transaction began at " << startedAt << " ms";
        } else {
            ++good;
        }
        lastGoodAt = now;
        ask();
    }
    ModbusChannel* ch;
    const QElapsedTimer& clock;
    qint64 startedAt = 0, lastGoodAt = 0;
    int good = 0, failed = 0;
    bool stopped = false;
};

class BusLateReplies : public ::testing::TestWithParam<Case> {};
}  // namespace

TEST_P(BusLateReplies, AReplyIsTakenOnlyForItsOwnRequestAtAnyDelay) {
    const int delay = GetParam().delayPercent * kTimeoutMs / 100;
    ControllerSim sim(QStringLiteral("1:2"));
    ASSERT_TRUE(sim.ready());
    ModbusBus bus(sim.settings());
    bus.setResponseTimeoutMs(kTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(sim.command(QStringLiteral("clock 1 r1")), QStringLiteral("ok"));
    std::vector<std::unique_ptr<Asker>> askers;
    askers.push_back(std::make_unique<Asker>(bus, clock, 14));
    if (GetParam().twoSizes) askers.push_back(std::make_unique<Asker>(bus, clock, 60));
    for (auto& a : askers) a->ask();
    QTest::qWait(500);
    ASSERT_EQ(sim.command(QStringLiteral("delay 1 %1").arg(delay)), QStringLiteral("ok"));
    // Late long enough for many requests and probes to wait on the node at once.
    const int lateMs = std::max(2 * delay, 60 * kTimeoutMs);
    if (GetParam().varying) {
        // A few timeouts at each delay from 1.3 timeouts up, over and over.
        for (int t = 0, k = 0; t < lateMs; t += 7 * kTimeoutMs, ++k) {
            const int d = kTimeoutMs * 13 / 10 + (k * 5 * kTimeoutMs) % std::max(1, delay - kTimeoutMs * 13 / 10);
            ASSERT_EQ(sim.command(QStringLiteral("delay 1 %1").arg(d)), QStringLiteral("ok"));
            QTest::qWait(7 * kTimeoutMs);
        }
    } else {
        QTest::qWait(lateMs);
    }
    ASSERT_EQ(sim.command(QStringLiteral("delay 1 off")), QStringLiteral("ok"));
    const qint64 inTime = clock.elapsed();
    // Once the replies held back have come, every asker is answered again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(askers.begin(), askers.end(), [&](const auto& a) { return a->lastGoodAt > inTime + delay + 500; });
        },
        delay + 60000));  // generous: a loaded machine (sanitizers, parallel tests) recovers slower
    for (auto& a : askers) a->stopped = true;
    QTest::qWait(3 * kTimeoutMs);
    if (delay > kTimeoutMs) {
        EXPECT_GT(askers[0]->failed, 0);
    }
}

// Within the timeout, just past it, and far past it: past the number of read sizes a node has.
INSTANTIATE_TEST_SUITE_P(Delays, BusLateReplies,
                         ::testing::Values(Case{90}, Case{130}, Case{260}, Case{960}, Case{960, true}, Case{1860}, Case{1860, true},
                                           Case{3100}, Case{3100, false, true}, Case{3100, true, true}, Case{6000, true},
                                           Case{13000}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return QStringLiteral("x%1%2%3")
                                 .arg(i.param.delayPercent)
                                 .arg(i.param.twoSizes ? "_twoSizes" : "")
                                 .arg(i.param.varying ? "_varying" : "")
                                 .toStdString();
                         });
