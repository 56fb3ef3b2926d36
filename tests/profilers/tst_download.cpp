// Profile downloads end to end: the blocks on the wire at the controller simulator, their
// pacing, the transfer flag, and the refusals.
#include "comms/PollingFixture.h"
#include "comms/replyDecoder.h"
#include "profilers/ProfileDownload.h"
#include "profilers/profileRegisters.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <QSignalSpy>

namespace {
// Gives the register words of one logged request as the simulator recorded them. A negative value
// is therefore compared through u(), as its unsigned 16-bit form.
QVector<int> unsignedWords(const QJsonObject& r) {
    QVector<int> out;
    for (const QJsonValue& v : r[QStringLiteral("values")].toArray()) out << v.toInt();
    return out;
}
// Keeps the low 16 bits, the two's complement form a register holds: -500 becomes 65036, which is
// 0xFE0C.
int u(int v) { return v & 0xFFFF; }

// Two loops whose limits hold any value a register can take, written with these multipliers.
DeviceProfileInfo wide(double wm1, double wm2) {
    DeviceProfileInfo d;
    d.loopCount = 2;
    // The limits lie far outside 16 bits, so a plan made with this device can only fail on the
    // register's own range, not on a loop limit. The last two numbers are reciprocals: a write
    // multiplier of 10 goes with 0.1.
    d.loops[0] = {QStringLiteral("Temp"), -1e6, 1e6, 1 / wm1, wm1};
    d.loops[1] = {QStringLiteral("Humidity"), -1e6, 1e6, 1 / wm2, wm2};
    return d;
}

// The smallest time between two requests as the controller received them, in seconds.
double smallestSpacing(const QList<QJsonObject>& requests) {
    // With fewer than two requests this start value is returned and passes any minimum check, so
    // callers assert the number of requests first.
    double least = 1e9;
    for (qsizetype i = 1; i < requests.size(); ++i)
        least = std::min(least, requests[i][QStringLiteral("t")].toDouble() - requests[i - 1][QStringLiteral("t")].toDouble());
    return least;
}
}  // namespace

// Runs a ProfileDownload beside the live polling engine, against the simulator. run() drives one
// transfer and times it on the sending side; blockWrites() then reads the simulator's log to show
// what reached the controller.
class DownloadTest : public PollingTest {
protected:
    void SetUp() override {
        PollingTest::SetUp();
        start(QStringLiteral("1:8,2:18"));
        engine->setDecoder(&decodePollReply);
        own = bus->channel();
        // The callback tells the download whether a poll read is still on the wire, so that a
        // block can wait for it.
        download = std::make_unique<ProfileDownload>(own, [this] { return read->transactionBusy(); });
    }
    void TearDown() override {
        // The download uses the channel and asks the poll read through its callback, so it goes
        // before the base fixture takes its parts down.
        download.reset();
        PollingTest::TearDown();
    }
    // Runs the transfer with polling on, and waits for its end.
    void run(int node, const DownloadPlan& plan, bool expectFailure = false) {
        // The time from each block's confirmation to the start of the next one.
        QElapsedTimer clock;
        clock.start();
        // Negative means that nothing has been confirmed yet, so a stage start without an earlier
        // confirmation is not measured.
        qint64 confirmedAt = -1;
        leastGapMs = 1e9;
        QObject::connect(own, &ModbusChannel::writeComplete, download.get(), [&] { confirmedAt = clock.nsecsElapsed(); });
        QObject::connect(download.get(), &ProfileDownload::stageStarted, download.get(), [&] {
            if (confirmedAt >= 0) leastGapMs = std::min(leastGapMs, (clock.nsecsElapsed() - confirmedAt) / 1e6);
        });
        // Both spies exist before start(), so an end signalled at once is counted too.
        QSignalSpy done(download.get(), &ProfileDownload::finished);
        QSignalSpy failed(download.get(), &ProfileDownload::failed);
        timer.start();
        ASSERT_TRUE(waitFor([&] { return requestsOf(node, 3).size() >= 2; })) << "polling runs before the transfer";
        download->start(node, plan);
        // Checked with no event loop turn after start(): the flag must be up before polling gets
        // another chance to send.
        EXPECT_TRUE(comms().profWriteActive);
        // The longest plan has 65 blocks, whose 64 waits of 100 ms alone take 6.4 s. A failed
        // ASSERT leaves only run(), and the calling test goes on to its own checks.
        ASSERT_TRUE(waitFor([&] { return done.size() + failed.size() > 0; }, 60000));
        EXPECT_EQ(failed.size() > 0, expectFailure);
        if (!failed.isEmpty()) failure = failed[0][0].toString();
        EXPECT_FALSE(comms().profWriteActive);
    }
    // The FC16 requests of a node and whether a poll read came between the first and the last.
    QList<QJsonObject> blockWrites(int node, bool* pollBetween = nullptr) const {
        QList<QJsonObject> writes;
        bool between = false;
        bool readSince = false;  // a read after the last write seen: between only when a write follows
        for (const QJsonObject& r : sim->requests()) {
            if (r[QStringLiteral("fc")].toInt() == 16 && r[QStringLiteral("node")].toInt() == node) {
                writes << r;
                // A read counts only once another write follows it: write, read, write sets the
                // flag, while write, write, read does not. Reads of any node count, and writes
                // answered with an exception are listed as well.
                between = between || readSince;
            } else if (!writes.isEmpty() && r[QStringLiteral("fc")].toInt() == 3) {
                readSince = true;
            }
        }
        if (pollBetween) *pollBetween = between;
        return writes;
    }

    ModbusChannel* own = nullptr;
    std::unique_ptr<ProfileDownload> download;
    QString failure;
    // In milliseconds, from a confirmation to the next stage start as the sender sees it;
    // smallestSpacing() measures in seconds at the controller.
    double leastGapMs = 0;
};

TEST_F(DownloadTest, ThreeTSeriesStagesWordForWordEachAfterThePreviousReply) {
    StageProfile p(ProfilerFamily::TSeries);
    p.setLowLimits(-50, 0);
    p.clear();
    p.setTotalStages(3);
    // Goes out as 9, 1, 250, 0, 1: the plan puts the 9 in front, and 25.0 is multiplied by the
    // first loop's 10.
    p.header = {1, 25.0, stagecode::HrsMins, stagecode::DwellMinsSecs};
    // Times go out as hundredths, so 1.30 becomes 130, and the setpoint 100.0 becomes 1000.
    p.stages[0] = {0, stagecode::Ramp, 100.0, 1.30, 1, 0, 0, 0, 1, 0};
    p.stages[1] = {1, stagecode::Dwell, -50.0, 0, 8, 2, 2.15, 0, 1, 0};
    p.stages[2] = {2, stagecode::End, 100.0, 0, 0, 0, 0, 0, 1, 37.5};
    p.numberStagesAndClearEndSp();
    const DownloadPlan plan = planDownload(p, wide(10, 1));
    ASSERT_TRUE(plan.ok());
    run(1, plan);

    // Starts as true so that the check below can only pass if blockWrites() has set it.
    bool pollBetween = true;
    const QList<QJsonObject> w = blockWrites(1, &pollBetween);
    ASSERT_EQ(w.size(), 4);
    EXPECT_FALSE(pollBetween) << "the polling engine stays off the line during the transfer";
    // Addresses on the wire count from zero, so 86 is register 87 and 91 is register 92. Each
    // T-Series stage overwrites the one before it in the same block.
    EXPECT_EQ(w[0][QStringLiteral("addr")].toInt(), 86);
    EXPECT_EQ(unsignedWords(w[0]), (QVector<int>{9, 1, 250, 0, 1}));
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(w[s][QStringLiteral("addr")].toInt(), 91) << "every stage goes to register 92";
    EXPECT_EQ(unsignedWords(w[1]), (QVector<int>{0, 0, 1000, 130, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(unsignedWords(w[2]), (QVector<int>{1, 1, u(-500), 0, 8, 2, 215, 0, 1, 0}));
    EXPECT_EQ(u(-500), 0xFE0C);
    EXPECT_EQ(unsignedWords(w[3]), (QVector<int>{2, 3, 1000, 0, 0, 0, 0, 0, 1, 375}));
    EXPECT_GE(smallestSpacing(w), 0.100) << "each block waits 100 ms after the reply before it";
    EXPECT_GE(leastGapMs, 100.0);
    // Counted after the transfer has ended, so only a new read can satisfy the wait.
    const qsizetype reads = requestsOf(1, 3).size();
    EXPECT_TRUE(waitFor([&] { return requestsOf(1, 3).size() > reads; })) << "polling resumes";
}

// Unlike the T-Series, each stage has its own registers: 14 header words and 64 blocks of 14 make
// 910 words, from 101 to 1010.
TEST_F(DownloadTest, SixtyFourQuillonStagesFillRegisters101To1010) {
    StageProfile p(ProfilerFamily::QuillonSV);
    p.setLowLimits(-50, 10);
    p.clear();
    p.setTotalStages(64);
    p.header[0] = 3;
    p.header[1] = 4;
    p.setProfileName(QStringLiteral("Soak"));
    for (int n = 0; n < 64; ++n) {
        p.stages[n] = {double(n), stagecode::Ramp, n - 50.0, 0.3, 1, 0, 0, 0, 1, 0, 20.0 + n, 2, 1, 0};
    }
    p.stages[63][1] = stagecode::End;
    p.stages[63][9] = 12.5;
    p.stages[63][13] = 40;
    p.numberStagesAndClearEndSp();
    const DownloadPlan plan = planDownload(p, wide(10, 1));
    ASSERT_TRUE(plan.ok());
    run(2, plan);

    // Reads the simulator's registers back instead of its request log, so a block written to the
    // wrong place shows. The answer is "ok" and 910 values, hence 911 parts.
    const QStringList got = sim->command(QStringLiteral("get 2 r101 910")).split(QLatin1Char(' '));
    ASSERT_EQ(got.size(), 911);
    ASSERT_EQ(got[0], QStringLiteral("ok"));
    // The name is packed two characters to a word, the first in the low byte, and filled up to 14
    // characters; 8224 is 0x2020, two spaces.
    QVector<int> expected{3, 4, 0, 0, 1, 0, 64, 'S' | 'o' << 8, 'a' | 'k' << 8, 8224, 8224, 8224, 8224, 8224};
    for (int n = 0; n < 64; ++n) {
        const bool end = n == 63;
        expected << n << (end ? 3 : 0) << u((n - 50) * 10) << 30 << 1 << 0 << 0 << 0 << 1 << (end ? 125 : 0) << 20 + n
                 << 2 << 1 << (end ? 40 : 0);
    }
    QVector<int> wire;
    for (int i = 1; i < got.size(); ++i) wire << got[i].toInt();
    EXPECT_EQ(wire, expected);
    // Skips the 14 header words to reach the third word of the first stage.
    EXPECT_EQ(wire[14 + 2], 0xFE0C) << "-50.0 x 10 on the wire";
    const QList<QJsonObject> w = blockWrites(2);
    ASSERT_EQ(w.size(), 65);
    // Stage 64 starts at 115 + 63 × 14 = 997, which is address 996.
    EXPECT_EQ(w.last()[QStringLiteral("addr")].toInt(), 996) << "the last block at registers 997..1010";
    EXPECT_GE(smallestSpacing(w), 0.100) << "no block reaches the controller sooner than 100 ms after the one before";
    EXPECT_GE(leastGapMs, 100.0) << "nor starts sooner than 100 ms after the one before was confirmed";
}

TEST_F(DownloadTest, AFailureAtStageFiveEndsTheTransferAndPollingResumes) {
    StageProfile p(ProfilerFamily::TSeries);
    p.setLowLimits(0, 0);
    p.clear();
    p.setTotalStages(8);
    p.numberStagesAndClearEndSp();
    ASSERT_EQ(sim->command(QStringLiteral("writebudget 1 5")), QStringLiteral("ok"));  // header and stages 1..4
    run(1, planDownload(p, wide(1, 1)), true);
    EXPECT_EQ(failure, QStringLiteral("Error during schedule write! Check cable from PC to controller."));
    const QList<QJsonObject> w = blockWrites(1);
    // Five accepted writes and the refused one: the failed block is not repeated, and stages 6 to
    // 8 are never sent.
    ASSERT_EQ(w.size(), 6);
    EXPECT_EQ(w[5][QStringLiteral("reply")].toString(), QStringLiteral("exception 4"));
    // The first word of a stage block is its number counted from zero.
    EXPECT_EQ(unsignedWords(w[5])[0], 4) << "the fifth stage";
    const qsizetype reads = requestsOf(1, 3).size();
    EXPECT_TRUE(waitFor([&] { return requestsOf(1, 3).size() > reads; })) << "polling resumes";
    EXPECT_FALSE(download->running());
}

TEST_F(DownloadTest, AValueThatDoesNotFitSendsNothing) {
    for (const bool inHeader : {true, false}) {
        StageProfile p(ProfilerFamily::TSeries);
        p.clear();
        p.setTotalStages(2);
        // Each value is one step outside a signed 16-bit register at multiplier 10: 3276.8 gives
        // 32768 and -3276.9 gives -32769.
        if (inHeader) p.header[1] = 3276.8;  // × 10
        else p.stages[1][2] = -3276.9;
        const DownloadPlan plan = planDownload(p, wide(10, 1));
        EXPECT_FALSE(plan.ok());
        EXPECT_EQ(plan.error, QStringLiteral("Error during schedule write in T-Series download!Contact factory with this error."));
        // The bad value may sit in the last stage, yet no earlier block is kept, so a refused plan
        // cannot be sent in part.
        EXPECT_TRUE(plan.blocks.isEmpty());
        download->start(1, plan);
        EXPECT_FALSE(download->running());
        EXPECT_FALSE(comms().profWriteActive);
    }
    StageProfile sv(ProfilerFamily::QuillonSV);
    // The second loop's setpoint: 40000 at multiplier 1 is above 32767. The Quillon SV has its own
    // error text.
    sv.stages[0][10] = 40000;
    EXPECT_EQ(planDownload(sv, wide(1, 1)).error,
              QStringLiteral("Error during schedule write during controller download!Contact factory with this error."));
    QTest::qWait(300);  // nothing may follow on the wire
    EXPECT_TRUE(blockWrites(1).isEmpty());
}

TEST(DownloadPlan, RatesRoundHalfToEvenAndTimesAreHundredths) {
    StageProfile p(ProfilerFamily::TSeries);
    p.clear();
    p.setTotalStages(2);
    // With this unit the fourth word of a stage is a rate and goes out as a whole number, not as
    // hundredths.
    p.header[2] = stagecode::UnitsPerMin;
    p.stages[0][3] = 5.5;
    p.stages[0][6] = 1.3;
    p.stages[1][3] = 4.5;
    const DownloadPlan plan = planDownload(p, wide(1, 1));
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan.blocks[1].words[3], 6);
    EXPECT_EQ(plan.blocks[1].words[6], 130);
    // The half that tells the rounding rules apart: 4.5 goes to the even 4, where rounding halves
    // up would give 5.
    EXPECT_EQ(plan.blocks[2].words[3], 4);
}

// Refusals before anything is sent: (family, simulation, offline word, running, file, status).
struct GuardCase {
    ProfilerFamily f;
    bool sim;
    // Nonzero means offline; the table expects it to stop the Quillon SV only.
    int16_t offline;
    bool running;
    const char* file;
    int16_t status;
    const char* message;  // nullptr: silent; "" : go ahead
};
class DownloadGuards : public ::testing::TestWithParam<GuardCase> {};
TEST_P(DownloadGuards, RefuseWithThePartsTexts) {
    const GuardCase c = GetParam();
    const DownloadGuard g = downloadGuard(c.f, c.sim, c.offline, c.running, QString::fromLatin1(c.file), c.status);
    // An empty text means go ahead, while nullptr still expects a stop, but with an empty message.
    if (c.message && !*c.message) {
        EXPECT_FALSE(g.stop);
        return;
    }
    EXPECT_TRUE(g.stop);
    EXPECT_EQ(g.message, c.message ? QString::fromLatin1(c.message) : QString());
}
// Where several reasons hold at once, the row fixes which one wins: the first is both simulated
// and offline, and must stop without the offline text.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadGuards,
    ::testing::Values(
        GuardCase{ProfilerFamily::QuillonSV, true, 1, false, "a.txt", 0, nullptr},  // simulation first, silent
        GuardCase{ProfilerFamily::QuillonSV, false, 1, false, "a.txt", 0, "Device is in offline mode or downloading profile locally."},
        GuardCase{ProfilerFamily::TSeries, false, 1, false, "a.txt", 0, ""},  // the T-Series has no offline word
        GuardCase{ProfilerFamily::TSeries, false, 0, true, "a.txt", 0, nullptr},
        GuardCase{ProfilerFamily::TSeries, false, 0, false, "", 0, "You must load or save a schedule\r\nbefore download to T-Series!"},
        GuardCase{ProfilerFamily::QuillonSV, false, 0, false, "", 0, "You must load or save a schedule\r\nbefore download to controller!"},
        GuardCase{ProfilerFamily::TSeries, false, 0, false, "a.txt", 2,
                  "You can not download a schedule from the PC\r\nwhile the T-Series is running a schedule!"},
        GuardCase{ProfilerFamily::TSeries, false, 0, false, "a.txt", 4, ""},  // stopped
        GuardCase{ProfilerFamily::QuillonSV, false, 0, false, "a.txt", 3,
                  "You can not download a schedule from the PC\r\nwhile the controller is running a schedule!"}));

TEST_F(DownloadTest, AStageWaitsWhileThePollReadIsStillOnTheWire) {
    int busyAnswers = 3;  // the poll read is reported busy at the first three ticks
    // Takes the place of the fixture's download on the same channel, so the test alone decides
    // when the line counts as busy.
    ProfileDownload paced(own, [&] { return busyAnswers-- > 0; });
    StageProfile p(ProfilerFamily::TSeries);
    p.clear();
    p.numberStagesAndClearEndSp();
    QSignalSpy done(&paced, &ProfileDownload::finished);
    paced.start(1, planDownload(p, wide(1, 1)));
    ASSERT_TRUE(done.wait(10000));
    const QList<QJsonObject> w = blockWrites(1);
    // The header and one stage: no stage total is set after clear().
    ASSERT_EQ(w.size(), 2);
    // The usual 100 ms wait and three more make 400 ms; the bound leaves 20 ms for timer
    // tolerance.
    EXPECT_GE(w[1][QStringLiteral("t")].toDouble() - w[0][QStringLiteral("t")].toDouble(), 0.38)
        << "three more 100 ms waits before stage 1 went out";
    // Three busy answers bring the count to 0, and the fourth call, the first to answer free,
    // takes it to -1.
    EXPECT_LT(busyAnswers, 0);
}
