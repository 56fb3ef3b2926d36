// The line's bookkeeping against a modelled controller that answers in order at any delay, loses
// some requests and refuses some: every reply taken is the reply of the request it was taken for,
// no reply ever comes that the bookkeeping had given up on, and what it keeps stays bounded.
#include "platform/modbus/LineSync.h"
#include "platform/modbus/RtuFrame.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>

namespace {
constexpr double kTimeout = 1.0;  // time is counted in reply timeouts

struct Reply {
    double at;
    long id;  // the request it answers
    QByteArray frame;
};

QByteArray withCrc(QByteArray f) {
    const uint16_t crc = rtu::crc16(f.constData(), f.size());
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

QByteArray replyTo(const rtu::Request& r, bool refuse) {
    QByteArray f;
    f.append(char(r.node));
    if (refuse) {
        f.append(char(r.function() | 0x80));
        f.append(char(2));
        return withCrc(f);
    }
    f.append(char(r.function()));
    if (!r.write) {
        f.append(char(2 * r.count));
        f.append(QByteArray(2 * r.count, '\0'));
    } else {
        f.append(char(r.address >> 8));
        f.append(char(r.address & 0xFF));
        const uint16_t v = r.function() == 6 ? r.values.value(0) : uint16_t(r.values.size());
        f.append(char(v >> 8));
        f.append(char(v & 0xFF));
    }
    return withCrc(f);
}

struct Profile {
    const char* name;
    std::function<double(std::mt19937&, long)> delay;  // of the n-th request
    double loss, refusal;
    std::vector<int> sizes;  // read sizes asked; 0 stands for a write
};

class LineSyncModel : public ::testing::TestWithParam<Profile> {};
}  // namespace

TEST_P(LineSyncModel, EveryReplyTakenIsTheReplyOfItsOwnRequest) {
    const Profile& p = GetParam();
    std::mt19937 rng(20261217);
    LineSync sync;
    std::deque<Reply> wire;  // replies on their way, in the order the controller sends them
    double now = 0, lastReplyAt = 0;
    long nextId = 0;
    int taken = 0, inTime = 0, maxRuns = 0;  // inTime: answers of the request itself within its timeout
    const auto send = [&](const rtu::Request& r) {
        const long id = nextId++;
        std::uniform_real_distribution<double> u(0, 1);
        if (u(rng) < p.loss) return id;
        const double at = std::max(lastReplyAt + 0.001, now + p.delay(rng, id));
        lastReplyAt = at;
        wire.push_back({at, id, replyTo(r, u(rng) < p.refusal)});
        return id;
    };
    // Replies that came while nothing was waiting are looked at before the next request.
    const auto between = [&] {
        while (!wire.empty() && wire.front().at <= now) {
            const rtu::Frame f = rtu::parse(wire.front().frame);
            ASSERT_NE(sync.frame(f, nullptr), LineSync::Verdict::Stray) << "a reply given up on came: " << wire.front().id;
            wire.pop_front();
        }
    };
    // One request on the wire until its reply, a failure or its timeout. True when answered.
    const auto transact = [&](const rtu::Request& r, bool& failed) {
        const long id = send(r);
        const double deadline = now + kTimeout;
        while (!wire.empty() && wire.front().at < deadline) {
            const Reply rep = wire.front();
            wire.pop_front();
            now = rep.at;
            const rtu::Frame f = rtu::parse(rep.frame);
            const LineSync::Verdict v = sync.frame(f, &r);
            inTime += rep.id == id;
            EXPECT_NE(v, LineSync::Verdict::Stray) << "a reply given up on came: " << rep.id;
            if (v == LineSync::Verdict::Answer) {
                EXPECT_EQ(rep.id, id) << "reply of request " << rep.id << " taken for request " << id;
                return true;
            }
            if (v == LineSync::Verdict::Older && f.kind == rtu::Frame::Exception) {
                sync.unanswered(r);
                failed = true;
                return false;
            }
        }
        now = deadline;
        sync.unanswered(r);
        failed = true;
        return false;
    };

    std::uniform_int_distribution<size_t> pick(0, p.sizes.size() - 1);
    for (int n = 0; n < 20000 && !HasFailure(); ++n) {
        rtu::Request r;
        r.node = 7;
        const int size = p.sizes[pick(rng)];
        r.write = size == 0;
        r.address = r.write ? 40 : 128;
        r.count = r.write ? 1 : uint16_t(size);
        if (r.write) r.values = {uint16_t(n)};
        between();
        bool failed = false;
        if (sync.needsProbe(r) && !transact(sync.probe(r), failed)) {
            now += 0.002;
            continue;
        }
        if (failed) continue;
        now += 0.002;
        between();
        if (transact(r, failed)) ++taken;
        now += 0.002;
        maxRuns = std::max(maxRuns, sync.keptRuns(7));
    }
    EXPECT_LE(maxRuns, LineSync::kKept);
    // Nearly every answer that comes in time is taken: the probes cost little.
    EXPECT_GT(inTime, 0);
    EXPECT_GE(taken, inTime * 9 / 10);
}

namespace {
double constant(double d) { return d; }
// Late by `late` timeouts for stretches of `span` requests, in time otherwise.
std::function<double(std::mt19937&, long)> stretches(double late, long span) {
    return [=](std::mt19937&, long id) { return (id / span) % 2 ? late : 0.2; };
}
// Mostly in time, now and then late by anything up to `most` timeouts (those after it wait behind it).
std::function<double(std::mt19937&, long)> anyDelay(double most) {
    return [=](std::mt19937& rng, long) {
        std::uniform_real_distribution<double> u(0, 1);
        const double x = u(rng);
        return x < 0.97 ? 0.5 * x : most * u(rng);
    };
}
const std::vector<int> kPoll{14}, kMix{14, 60, 7, 0}, kEvery = [] {
    std::vector<int> v;
    for (int s = 1; s <= 125; ++s) v.push_back(s);
    v.push_back(0);
    return v;
}();
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Controllers, LineSyncModel,
    ::testing::Values(Profile{"inTime", [](std::mt19937&, long) { return constant(0.5); }, 0, 0, kPoll},
                      Profile{"late1_3", stretches(1.3, 40), 0, 0, kPoll}, Profile{"late9_6", stretches(9.6, 60), 0, 0, kPoll},
                      Profile{"late18_6", stretches(18.6, 80), 0.02, 0, kMix}, Profile{"late31", stretches(31, 100), 0, 0.05, kMix},
                      Profile{"late300", stretches(300, 400), 0.05, 0.05, kMix}, Profile{"anyDelay", anyDelay(50), 0.05, 0.05, kMix},
                      Profile{"anyDelayEverySize", anyDelay(100), 0.1, 0.05, kEvery},
                      Profile{"lateEverySize", stretches(200, 300), 0.02, 0.02, kEvery}),
    [](const ::testing::TestParamInfo<Profile>& i) { return std::string(i.param.name); });
