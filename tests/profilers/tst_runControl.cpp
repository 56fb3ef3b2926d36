// Run, hold and stop: what each lamp offers for the controller's status, and the words that
// reach the controller simulator through the station's write queue.
#include "comms/PollingFixture.h"
#include "comms/replyDecoder.h"
#include "profilers/RunControl.h"
#include "profilers/profileRegisters.h"

using runcontrol::Lamp;

// One row of the table: a lamp clicked at a given status, and what must follow. The writes are
// pairs of register and value, compared in order.
struct RunCase {
    ProfilerFamily f;
    Lamp lamp;
    int16_t status, offline;
    const char* question;  // nullptr: nothing happens
    int right;
    QVector<QPair<int, int16_t>> writes;
};
class RunCommands : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunCommands, FollowTheStatusWord) {
    const RunCase c = GetParam();
    // Every row uses start stage 63 and the name Soak. The T-Series packs the stage as 963, a 9 in
    // the hundreds with the stage below it, while the SV takes a plain 63. Only the SV questions
    // contain the name.
    const RunCommand got = runcontrol::command(c.f, c.lamp, c.status, c.offline, 63, QStringLiteral("Soak"));
    EXPECT_EQ(got.offered, c.question != nullptr);
    // When nothing is offered, the remaining fields of the row are fillers and aren't compared.
    if (!c.question) return;
    EXPECT_EQ(got.question, QString::fromLatin1(c.question));
    EXPECT_EQ(got.right, c.right);
    EXPECT_EQ(got.writes, c.writes);
}

constexpr auto T = ProfilerFamily::TSeries;
constexpr auto SV = ProfilerFamily::QuillonSV;
// A start writes the stage first and the run word second; continue, hold and stop write one word
// only. The run word is 0 to run, 1 to hold and 2 to stop, in register 12 for the T-Series and 16
// for the SV. The families differ at status 3: the T-Series still offers Hold, the SV doesn't.
INSTANTIATE_TEST_SUITE_P(
    Table, RunCommands,
    ::testing::Values(RunCase{T, Lamp::Run, 0, 0, "Start Schedule?", 11, {{2, 963}, {12, 0}}},
                      RunCase{T, Lamp::Run, 4, 0, "Start Schedule?", 11, {{2, 963}, {12, 0}}},
                      RunCase{T, Lamp::Run, 1, 0, nullptr, 0, {}},
                      RunCase{T, Lamp::Run, 3, 0, nullptr, 0, {}},  // running and held: Run does nothing
                      RunCase{T, Lamp::Run, 2, 0, "Continue Running Schedule?", 11, {{12, 0}}},
                      RunCase{T, Lamp::Hold, 3, 0, "Hold Running Schedule?", 13, {{12, 1}}},
                      RunCase{T, Lamp::Hold, 2, 0, nullptr, 0, {}},
                      RunCase{T, Lamp::Hold, 0, 0, nullptr, 0, {}},
                      RunCase{T, Lamp::Stop, 2, 0, "Stop Running Schedule?", 12, {{12, 2}}},
                      RunCase{T, Lamp::Stop, 4, 0, nullptr, 0, {}},
                      RunCase{SV, Lamp::Run, 0, 0, "Start Schedule Soak?", 11, {{15, 63}, {16, 0}}},
                      RunCase{SV, Lamp::Run, 2, 0, "Continue Schedule Soak?", 11, {{16, 0}}},
                      RunCase{SV, Lamp::Run, 3, 0, nullptr, 0, {}},
                      RunCase{SV, Lamp::Hold, 3, 0, nullptr, 0, {}},
                      RunCase{SV, Lamp::Hold, 1, 1, "Hold Schedule Soak?", 13, {{16, 1}}},  // offline: Hold still works
                      RunCase{SV, Lamp::Stop, 3, 0, "Stop Schedule Soak?", 12, {{16, 2}}},
                      RunCase{SV, Lamp::Stop, 4, 0, nullptr, 0, {}}));

// The same status 0 offers a start when the SV is online; here the offline word alone turns it
// into a refusal with a text.
TEST(RunCommands, AQuillonOfflineRefusesRunWithItsMessage) {
    const RunCommand c = runcontrol::command(SV, Lamp::Run, 0, 1, 0, QString());
    EXPECT_FALSE(c.offered);
    EXPECT_EQ(c.refusal, QStringLiteral("Device is in offline mode or downloading profile locally."));
}

TEST(RunView, LampsAndLiveTexts) {
    RunLamps l;
    l.follow(true, true, false);
    EXPECT_TRUE(l.run && l.hold && !l.stop);
    l.follow(false, false, false);  // no bit: the lamps stay
    EXPECT_TRUE(l.run && l.hold && !l.stop);
    l.follow(true, false, true);
    EXPECT_TRUE(!l.run && !l.hold && l.stop);
    // The word 905 splits into 9 and 5. Then 12 stays whole, 130 and 5 are hundredths (1.30 and
    // 0.05), and 255 times the scale 0.1 gives 25.5.
    int16_t raw[12] = {0, 0, 0, 0, 1, 0, 905, 12, 130, 255, 5, 3};
    EXPECT_EQ(runview::tseriesRows(raw, 0.1), (QStringList{"9", "5", "12", "1.30", "25.5", "0.05", "3"}));
    raw[6] = 0;
    EXPECT_EQ(runview::tseriesRows(raw, 1).mid(0, 2), (QStringList{"0", "0"}));
    int16_t sv[57] = {};
    // Two characters share a word, the first in the low byte. The zero high byte after C adds
    // nothing to the name.
    sv[16] = 'A' | 'B' << 8;
    sv[17] = 'C';
    EXPECT_EQ(runview::svProfileName(sv), QStringLiteral("ABC"));
    // The whole part of -5 hundredths is 0, which has no sign of its own, so the minus must be
    // kept separately.
    EXPECT_EQ(runview::hundredths(-5), QStringLiteral("-0.05"));
}

class RunWrites : public PollingTest {};

// Sends a start to one controller of each family, checks the order and values of the writes, then
// polls to see that both report a running schedule.
TEST_F(RunWrites, StartAtStageSixtyThreeThenRunWordReachTheController) {
    start(QStringLiteral("1:8,2:18"));
    engine->setDecoder(&decodePollReply);
    runcontrol::send(1, runcontrol::command(T, Lamp::Run, 4, 0, 63, QString()));
    ASSERT_TRUE(waitFor([&] { return requestsOf(1, 6).size() == 2; }));
    const QList<QJsonObject> w = requestsOf(1, 6);
    // The address on the wire is one less than the register number: register 2 arrives as 1 and
    // register 12 as 11.
    EXPECT_EQ(w[0][QStringLiteral("addr")].toInt(), 1);
    EXPECT_EQ(w[0][QStringLiteral("value")].toInt(), 963);
    EXPECT_EQ(w[1][QStringLiteral("addr")].toInt(), 11);
    EXPECT_EQ(w[1][QStringLiteral("value")].toInt(), 0);
    // The first start must have left the write queue before the second is sent.
    ASSERT_TRUE(waitFor([&] { return !comms().writeQueueActive(); }));
    runcontrol::send(2, runcontrol::command(SV, Lamp::Run, 0, 0, 3, QString()));
    ASSERT_TRUE(waitFor([&] { return requestsOf(2, 6).size() == 2; }));
    const QList<QJsonObject> s = requestsOf(2, 6);
    EXPECT_EQ(s[0][QStringLiteral("addr")].toInt(), 14);
    EXPECT_EQ(s[0][QStringLiteral("value")].toInt(), 3);
    EXPECT_EQ(s[1][QStringLiteral("addr")].toInt(), 15);
    EXPECT_EQ(s[1][QStringLiteral("value")].toInt(), 0);
    // The simulated controllers report the run, and the poll brings it into the station's image.
    timer.start();
    // The image is indexed from 0, so controller 1 is entry 0. The SV mask of 3 demands that bit 1
    // is set and bit 2 is clear, while the T-Series check looks at bit 1 alone.
    EXPECT_TRUE(waitFor([&] {
        return (comms().rawRegisterImage[0][TSeriesRegisterMap::RawStatus] & 1) &&
               comms().rawRegisterImage[0][TSeriesRegisterMap::RawProfileStage] == 963 &&
               (comms().rawRegisterImage[1][QuillonSVRegisterMap::RawStatus] & 3) == 1;
    }, 5000));
}
