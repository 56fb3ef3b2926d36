// Replies that come after their request timed out, a controller answering in order however late:
// the station polls on, and no value it takes is older than the reply timeout plus one poll.
#include "PollingFixture.h"

#include <QElapsedTimer>

namespace {
constexpr int kTickMs = 300;      // the station's polling interval
constexpr int kTimeoutMs = 1000;  // the reply timeout

struct Taken {
    int device;
    qint64 atMs, ageMs;
};

struct Case {
    int delayMs;
    bool alone;  // the late node alone on the line, or with one that answers in time
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.delayMs << " ms late" << (c.alone ? ", alone" : ", among others"); }

class LateReplies : public PollingTest, public ::testing::WithParamInterface<Case> {};
}  // namespace

TEST_P(LateReplies, NoValueTakenIsOlderThanTheTimeoutPlusOnePoll) {
    const int delay = GetParam().delayMs;
    const bool alone = GetParam().alone;
    start(alone ? QStringLiteral("1:2") : QStringLiteral("1:2,2:2"));
    // Register 129, the first word of both reads, holds the time its request reached the node.
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(sim->command(QStringLiteral("clock all r129")), QStringLiteral("ok"));
    std::vector<Taken> taken;
    engine->setDecoder([&](int16_t device, int16_t, int16_t, const QVector<int16_t>& w) {
        const qint64 now = clock.elapsed();
        // Milliseconds modulo 65536: the arrival is the latest such time not after now.
        const qint64 wrap = 65536, sent = uint16_t(w.value(0));
        const qint64 arrived = now - ((now - sent) % wrap + wrap) % wrap;
        taken.push_back({device, now, now - arrived});
    });
    timer.setInterval(kTickMs);
    timer.start();
    QTest::qWait(1500);
    ASSERT_EQ(sim->command(QStringLiteral("delay 1 %1").arg(delay)), QStringLiteral("ok"));
    // Late long enough for many requests and probes to wait on the node at once.
    QTest::qWait(std::max(2 * delay, 8000));
    ASSERT_EQ(sim->command(QStringLiteral("delay 1 off")), QStringLiteral("ok"));
    const qint64 inTime = clock.elapsed();
    // Its held-back replies drain, then it is read as before.
    const auto freshOfNode1 = [&] {
        return std::count_if(taken.begin(), taken.end(), [&](const Taken& t) { return t.device == 0 && t.atMs > inTime; });
    };
    EXPECT_TRUE(waitFor([&] { return freshOfNode1() >= 5; }, delay + 30000));
    timer.stop();
    settled();

    int late = 0;
    for (const Taken& t : taken) {
        if (t.ageMs > kTimeoutMs + kTickMs) {
            ++late;
            ADD_FAILURE() << "node " << t.device + 1 << " value taken at " << t.atMs << " ms was " << t.ageMs << " ms old";
        }
    }
    EXPECT_EQ(late, 0);
    // The node that answers in time was read all along.
    if (alone) return;
    const qint64 lateFrom = 1500, lateTo = inTime;
    EXPECT_GE(std::count_if(taken.begin(), taken.end(), [&](const Taken& t) { return t.device == 1 && t.atMs > lateFrom && t.atMs < lateTo; }),
              (lateTo - lateFrom) / (4 * (kTimeoutMs + kTickMs)));
}

// Just under the timeout, just over it, and far past it.
INSTANTIATE_TEST_SUITE_P(Delays, LateReplies,
                         ::testing::Values(Case{900, true}, Case{1300, true}, Case{1300, false}, Case{2600, true}, Case{9600, true},
                                           Case{9600, false}, Case{18600, true}, Case{18600, false}, Case{31000, true}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return QStringLiteral("ms%1%2").arg(i.param.delayMs).arg(i.param.alone ? "_alone" : "_amongOthers").toStdString();
                         });
