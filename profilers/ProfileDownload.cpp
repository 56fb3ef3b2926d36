/*
 * Checks a stage profile, turns it into register blocks and sends them one at a time. planDownload
 * does all the arithmetic in advance, and ProfileDownload only walks through the finished plan.
 * Each confirmation from the channel starts a delay, and the end of the delay sends the next
 * block, until the list is used up or an error stops it. The shared flag profWriteActive is raised
 * in start and lowered in end, which the finish, an error and abandon all go through.
 */
#include "profilers/ProfileDownload.h"

#include "comms/commsCls.h"
#include "core/Services.h"
#include "platform/modbus/ModbusBus.h"
#include "profilers/StageRanges.h"
#include "profilers/profileRegisters.h"

#include <algorithm>
#include <cmath>

// Infinities and NaN are turned away first, since casting them to an integer is undefined. The
// range is tested after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768 and does
// not. On false, `out` is left untouched.
bool registerWord(double v, int16_t* out) {
    if (!std::isfinite(v)) return false;
    const double r = std::nearbyint(v);
    if (r < -32768 || r > 32767) return false;
    *out = static_cast<int16_t>(r);
    return true;
}

// The first test that applies decides the outcome, so their order settles which message the user
// sees. The offline word counts for Quillon SV only, and the status word is read in the layout of
// the family.
DownloadGuard downloadGuard(ProfilerFamily f, bool simulation, int16_t offline, bool transferRunning,
                            const QString& fileName, int16_t status) {
    const FamilyTraits& t = traits(f);
    const bool sv = f == ProfilerFamily::QuillonSV;
    if (simulation) return {true, {}, {}};
    if (sv && offline != 0)
        return {true, QStringLiteral("Save Profile"), QStringLiteral("Device is in offline mode or downloading profile locally.")};
    if (transferRunning) return {true, {}, {}};
    if (fileName.isEmpty())
        return {true, QStringLiteral("Download Schedule"),
                QStringLiteral("You must load or save a schedule\r\n") + QLatin1String(t.downloadTarget)};
    const bool active = sv ? QuillonSVRunStatus{status}.active() : TSeriesRunStatus{status}.active();
    if (active)
        return {true, QStringLiteral("Download Schedule"),
                QStringLiteral("You can not download a schedule from the PC\r\n") + QLatin1String(t.runningTarget)};
    return {};
}

namespace {
// A setpoint as the loop receives it, against the loop's limits received the same way; empty
// when it lies inside.
QString outsideLimits(double v, const LoopInfo& loop, const QString& what) {
    // Setpoint and limits are compared as whole register counts, so rounding cannot make a
    // setpoint equal to its limit fail. With a multiplier of 10 and a high limit of 100.04, the
    // limit is 1000: 100.04 is sent as 1000 and passes, 100.06 as 1001 and is refused.
    const double wm = loop.writeMultiplier;
    const double sent = std::nearbyint(v * wm), low = std::nearbyint(loop.low * wm), high = std::nearbyint(loop.high * wm);
    // A setpoint that is not finite gets no message here; registerWord refuses it when the blocks
    // are built.
    if (!std::isfinite(sent) || wm <= 0 || (sent >= low && sent <= high)) return {};
    const int d = loop.decimals();
    const bool above = sent > high;
    return what + QLatin1Char(' ') + stagetext::number(sent / wm, d) +
           (above ? QStringLiteral(" is above the loop's high limit ") : QStringLiteral(" is below the loop's low limit ")) +
           stagetext::number((above ? high : low) / wm, d) + QStringLiteral(".\r\nThe schedule was not downloaded.");
}
}  // namespace

// Runs in two passes: the first only checks, the second scales the values and fills the blocks.
// The first error ends the work, so it is the one reported.
DownloadPlan planDownload(const StageProfile& p, const DeviceProfileInfo& target) {
    DownloadPlan plan;
    const FamilyTraits& t = p.traits();
    const bool sv = p.family() == ProfilerFamily::QuillonSV;
    const QString refusal = QString::fromLatin1(t.stageFailure) + QStringLiteral("Contact factory with this error.");
    const double wm1 = target.loops[0].writeMultiplier, wm2 = target.loops[1].writeMultiplier;
    const int total = std::min(p.totalStages(), int(StageProfile::kStages));
    const int units = static_cast<int>(p.header[2]);

    // Every word in its range and every setpoint inside its loop's limits, before any block.
    for (int w = 0; w < p.header.size() && plan.ok(); ++w)
        if (const auto r = stageranges::header(p.family(), w); r && !r->holds(p.header[w])) plan.error = refusal;
    auto limit = [&](double v, int loop, const QString& what) {
        if (plan.ok() && (loop == 1 || target.loopCount == 2)) {
            plan.error = outsideLimits(v, target.loops[loop - 1], what);
            if (!plan.ok()) plan.errorTitle = QStringLiteral("Download Schedule");
        }
    };
    if (!sv) limit(p.header[1], 1, QStringLiteral("Start SP"));
    for (int n = 0; n < total && plan.ok(); ++n) {
        const QVector<double>& s = p.stages[n];
        for (int w = 0; w < s.size() && plan.ok(); ++w)
            if (const auto r = stageranges::stage(p.family(), w, units); r && !r->holds(s[w])) plan.error = refusal;
        // Only an End stage sends its End SPs; on other stages those words go out as 0, so their
        // stored values are not checked against the limits.
        const bool end = static_cast<int>(s[1]) == stagecode::End;
        for (int loop = 1; loop <= t.loops; ++loop) {
            const QString what = QStringLiteral("Stage %1: %2 SP").arg(n + 1).arg(target.loops[loop - 1].name);
            limit(s[loop == 1 ? 2 : 10], loop, what);
            if (end) limit(s[loop == 1 ? 9 : 13], loop, what);
        }
    }
    if (!plan.ok()) return plan;

    // A value that does not fit sets the error and leaves the block out; the loop over the stages
    // then stops.
    auto block = [&](int start, const QVector<double>& values) {
        RegisterBlock b{start, {}};
        for (double v : values) {
            int16_t w = 0;
            if (!registerWord(v, &w)) {
                plan.error = refusal;
                return;
            }
            b.words << w;
        }
        plan.blocks << b;
    };
    if (sv) {
        block(t.headerRegister, p.header.mid(0, 14));
    } else {
        block(t.headerRegister, {double(TSeriesRegisterMap::ProfileNumber), p.header[0], p.header[1] * wm1, p.header[2], p.header[3]});
    }
    const bool rate = stagecode::isRate(units);
    for (int n = 0; n < total && plan.ok(); ++n) {
        const QVector<double>& s = p.stages[n];
        const bool end = static_cast<int>(s[1]) == stagecode::End;
        // Times go out as hundredths, rates as they are: 1.15 becomes 115, rounding in
        // registerWord absorbing the floating-point error of the product.
        QVector<double> w{s[0], s[1], s[2] * wm1, rate ? s[3] : s[3] * 100, s[4], s[5], s[6] * 100, s[7], s[8],
                          end ? s[9] * wm1 : 0};
        if (sv) w << s[10] * wm2 << s[11] << s[12] << (end ? s[13] * wm2 : 0);
        block(t.firstStageRegister + t.stageStride * n, w);
    }
    // Drops the blocks finished before the failure, so that a refused plan is empty.
    if (!plan.ok()) plan.blocks.clear();
    return plan;
}

ProfileDownload::ProfileDownload(ModbusChannel* control, std::function<bool()> pollBusy, QObject* parent)
    : QObject(parent), m_control(control), m_pollBusy(std::move(pollBusy)) {
    // A coarse timer may fire up to 5 % early: the controller must never see a block sooner.
    m_delay.setSingleShot(true);
    m_delay.setTimerType(Qt::PreciseTimer);
    m_delay.setInterval(kBlockDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &ProfileDownload::nextStage);
    // Without a channel the object can still exist; start then does nothing.
    if (control) {
        connect(control, &ModbusChannel::writeComplete, this, &ProfileDownload::onWritten);
        connect(control, &ModbusChannel::commError, this, &ProfileDownload::onError);
    }
}

ProfileDownload::~ProfileDownload() { abandon(); }

void ProfileDownload::send(const RegisterBlock& b) {
    m_control->slaveAddress = int16_t(m_node);
    m_control->registerArea = 3;
    m_control->writeMode = 1;
    m_control->startRegister = int16_t(b.startRegister);
    m_control->registerCount = int16_t(b.words.size());
    for (int i = 0; i < b.words.size(); ++i) m_control->setDataWord(i, b.words[i]);
    m_control->startTransaction();
}

// Does nothing if a transfer is running or the plan is refused or empty. The flag is raised before
// the first block goes out, so polling cannot slip a read in between. Block 0 is sent here, hence
// m_next starts at 1.
void ProfileDownload::start(int node, const DownloadPlan& plan) {
    if (m_running || !plan.ok() || plan.blocks.isEmpty() || !m_control) return;
    m_plan = plan;
    m_node = node;
    m_next = 1;
    m_running = true;
    svc().comms->profWriteActive = true;
    send(m_plan.blocks[0]);
}

void ProfileDownload::onWritten() {
    if (!m_running) return;
    m_confirmed.start();
    // The interval is given anew because nextStage may have shortened it.
    m_delay.start(kBlockDelayMs);
}

void ProfileDownload::nextStage() {
    if (!m_running) return;
    // Measures the real time since the confirmation and waits out any rest: fired after 97 ms, it
    // waits 3 ms more.
    if (const qint64 left = kBlockDelayMs - m_confirmed.elapsed(); left > 0) return m_delay.start(int(left));
    if (m_next >= m_plan.blocks.size()) {
        // Ended before the signal, so a handler already finds running() false and may start
        // another transfer.
        end();
        emit finished();
        return;
    }
    if (m_pollBusy && m_pollBusy()) {  // a read started before the transfer is still out
        // Counts a full delay again from now, and repeats until the read is done.
        m_confirmed.start();
        m_delay.start(kBlockDelayMs);
        return;
    }
    send(m_plan.blocks[m_next]);
    // Block 0 is the header, so the block's index is also the number of stages started.
    emit stageStarted(m_next);
    ++m_next;
}

void ProfileDownload::onError(qint16) {
    if (!m_running) return;
    m_delay.stop();
    end();
    emit failed(QStringLiteral("Error during schedule write! Check cable from PC to controller."));
}

void ProfileDownload::end() {
    m_running = false;
    m_delay.stop();
    // The services may already be gone when the destructor comes through here.
    if (Services::exists() && svc().comms) svc().comms->profWriteActive = false;
}

void ProfileDownload::abandon() {
    // An idle object leaves the flag alone, as another transfer may have set it.
    if (m_running) end();
}
