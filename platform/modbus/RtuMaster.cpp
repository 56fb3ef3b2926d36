#include "platform/modbus/RtuMaster.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <climits>
#include <ctime>
#include <iterator>
#include <utility>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// How long the line must stay silent after a garbled reply before the next request.
constexpr int64_t kQuietAfterGarbageUs = 20'000;
// A port that is missing, can not be opened or went away is tried again no sooner than this: a
// dead port costs what a silent node costs, never a spin.
constexpr int64_t kReopenUs = 1'000'000;
constexpr int64_t kNever = INT64_MAX;

int64_t nowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

qint16 exceptionCode(uint8_t c) {
    if (c == 6) return modbuscode::SlaveBusy;  // "slave device busy" is reported as 16
    return static_cast<qint16>(c);             // read unsigned: 255 is 255, never -1
}

void signalFd(int fd) {
    const uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void drainFd(int fd) {
    uint64_t v = 0;
    while (::read(fd, &v, sizeof v) < 0 && errno == EINTR) {
    }
}
}  // namespace

RtuMaster::RtuMaster(const SerialSettings& settings) : m_settings(settings), m_silentUs(rtu::silentIntervalUs(settings.baud)) {
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_notifyFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_frame.reserve(3 * kMaxWords);
    m_results.reserve(256);
    m_thread = std::thread([this] { loop(); });
    pthread_setname_np(m_thread.native_handle(), "kestova-bus");  // tells it apart in top and perf
}

RtuMaster::~RtuMaster() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
        m_handed.store(true, std::memory_order_release);
    }
    signalFd(m_wakeFd);
    m_thread.join();
    closeLine();
    ::close(m_wakeFd);
    ::close(m_notifyFd);
}

// ---- the owner's side ----

void RtuMaster::submit(Job&& job) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_inbox.push_back(std::move(job));
        m_handed.store(true, std::memory_order_release);
        // A loop that waits for a reply or only for the line's silent interval looks at the queue
        // by itself in a moment; one idle or waiting for a run's next read is woken.
        const int64_t until = m_sleepUntilUs.load(std::memory_order_relaxed);
        wake = until != 0 && !m_sleepsForReply && until > nowUs() + 2000;
    }
    if (wake) signalFd(m_wakeFd);
}

void RtuMaster::startRun(int channel, std::vector<Read> reads, int intervalMs) {
    Command c{Command::StartRun, {}};
    c.run.channel = channel;
    c.run.reads = std::move(reads);
    c.run.intervalUs = int64_t(std::max(0, intervalMs)) * 1000;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_commands.push_back(std::move(c));
        m_handed.store(true, std::memory_order_release);
    }
    signalFd(m_wakeFd);
}

void RtuMaster::stopRun(int channel) {
    Command c{Command::StopRun, {}};
    c.run.channel = channel;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_commands.push_back(std::move(c));
        m_handed.store(true, std::memory_order_release);
    }
    signalFd(m_wakeFd);
}

void RtuMaster::dropChannel(int channel) {
    Command c{Command::Drop, {}};
    c.run.channel = channel;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_commands.push_back(std::move(c));
        m_handed.store(true, std::memory_order_release);
    }
    signalFd(m_wakeFd);
}

void RtuMaster::beginTaking() {
    if (m_taking.size() == m_taken) {
        m_taking.clear();
        m_taken = 0;
    }
    std::lock_guard<std::mutex> g(m_lock);
    drainFd(m_notifyFd);
    // Appended behind those still to be taken: a receiver that runs a nested event loop takes the
    // later ones from there, in order. From now on a new result is told again.
    std::move(m_results.begin(), m_results.end(), std::back_inserter(m_taking));
    m_results.clear();
    m_notified = false;
}

bool RtuMaster::take(Result& out) {
    if (m_taken >= m_taking.size()) return false;
    out = std::move(m_taking[m_taken++]);
    return true;
}

// ---- the loop ----

void RtuMaster::loop() {
    for (;;) {
        if (!takeInbox()) return;
        int64_t now = nowUs();
        if (m_waiting && now >= m_deadlineAt) onDeadline();
        int64_t wake = kNever;
        if (!m_onWire) {
            startNext(now);
            wake = m_waiting ? m_deadlineAt : m_nextTryUs;
        } else if (m_waiting) {
            wake = m_deadlineAt;
        }
        now = nowUs();
        if (m_batchDueUs != 0 && now >= m_batchDueUs) {
            m_batchDueUs = 0;
            notifyOwner();
        }
        if (m_batchDueUs != 0) wake = std::min(wake, m_batchDueUs);
        // Only the line's silent interval after a reply holds the next request back: a plain
        // sleep, cheaper than watching the line and the owner; the line is read before anything
        // goes out, and the owner's work waits no longer than that interval.
        waitUntil(wake, !m_onWire && m_line.isOpen() && wake == m_lineQuietAt && wake - now <= m_silentUs);
    }
}

bool RtuMaster::takeInbox() {
    if (!m_handed.load(std::memory_order_acquire)) return true;  // the common case, without the lock
    std::vector<Command> commands;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_handed.store(false, std::memory_order_relaxed);
        if (m_stop) return false;
        if (m_inbox.empty() && m_commands.empty()) return true;
        for (Job& j : m_inbox) m_queue.push_back(std::move(j));
        m_inbox.clear();
        commands.swap(m_commands);
    }
    for (Command& c : commands) {
        const int ch = c.run.channel;
        if (c.kind == Command::StartRun) {
            m_runs.erase(std::remove_if(m_runs.begin(), m_runs.end(), [ch](const Run& r) { return r.channel == ch; }), m_runs.end());
            if (!c.run.reads.empty()) m_runs.push_back(std::move(c.run));
        } else if (c.kind == Command::StopRun) {
            if (Run* r = runOf(ch)) {
                r->stopping = true;
                if (!r->readOnWire) endRun(*r, true);
            }
        } else {
            m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [ch](const Job& j) { return j.channel == ch; }), m_queue.end());
            m_runs.erase(std::remove_if(m_runs.begin(), m_runs.end(), [ch](const Run& r) { return r.channel == ch; }), m_runs.end());
            m_retries.erase(std::remove_if(m_retries.begin(), m_retries.end(), [ch](const Retry& r) { return r.channel == ch; }), m_retries.end());
            m_lastReadSent.erase(std::remove_if(m_lastReadSent.begin(), m_lastReadSent.end(), [ch](const auto& e) { return e.first == ch; }),
                                 m_lastReadSent.end());
            if (m_afterProbe && m_afterProbe->job.channel == ch) m_afterProbe.reset();
        }
    }
    return true;
}

RtuMaster::Run* RtuMaster::runOf(int channel) {
    for (Run& r : m_runs)
        if (r.channel == channel) return &r;
    return nullptr;
}

RtuMaster::Retry* RtuMaster::retryOf(int channel) {
    for (Retry& r : m_retries)
        if (r.channel == channel) return &r;
    return nullptr;
}

int64_t& RtuMaster::lastReadSent(int channel) {
    for (auto& [ch, us] : m_lastReadSent)
        if (ch == channel) return us;
    m_lastReadSent.emplace_back(channel, INT64_MIN / 2);
    return m_lastReadSent.back().second;
}

// How long a job waits before it may go: a channel asking again at once the node that has just
// failed it lets the others use the line first; with no one else on the line it goes at once.
int64_t RtuMaster::retryWaitUntil(const Job& j, bool probed, int64_t now) const {
    if (probed) return 0;
    const Retry* r = nullptr;
    for (const Retry& x : m_retries)
        if (x.channel == j.channel) r = &x;
    if (!r || r->node != j.node || now >= r->retryAtUs) return 0;
    const bool othersSince = m_lastSentNode != j.node || m_runStartUs > r->failedAtUs;
    const bool othersWaiting = std::any_of(m_queue.begin(), m_queue.end(), [&j](const Job& o) { return o.node != j.node; }) ||
                               std::any_of(m_runs.begin(), m_runs.end(), [&j](const Run& x) {
                                   return !x.stopping && x.next < x.reads.size() && x.reads[x.next].node != j.node;
                               });
    return othersSince || othersWaiting ? r->retryAtUs : 0;
}

// Puts the next transaction on the wire when the line is free: the one whose probe was just
// answered, else the first ordinary job that may go, else the next read of a run when its
// interval has passed. m_nextTryUs: when to look again when nothing went.
void RtuMaster::startNext(int64_t now) {
    // The protocol's silent interval, and the quiet after a garbled reply. Kept before looking
    // for work at all: the owner's next request, handed over meanwhile, then needs no wake-up.
    m_nextTryUs = kNever;
    if (std::exchange(m_lineUnwatched, false)) onReadable(false);  // what came while the loop slept
    if (m_lineQuietAt > now) {
        m_nextTryUs = m_lineQuietAt;
        return;
    }
    if (!m_line.isOpen() && m_reopenAtUs > now) {
        m_nextTryUs = m_reopenAtUs;
        return;
    }
    if (m_afterProbe) {
        m_current = std::move(*m_afterProbe);
        m_afterProbe.reset();
        return send();
    }
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        const int64_t until = retryWaitUntil(*it, false, now);
        if (until <= now) {
            m_current = Current{std::move(*it), false, -1, false};
            m_queue.erase(it);
            return send();
        }
        m_nextTryUs = std::min(m_nextTryUs, until);
    }
    for (Run& r : m_runs) {
        if (r.stopping || r.next >= r.reads.size()) continue;
        const Read& rd = r.reads[r.next];
        Job j;
        j.channel = r.channel;
        j.node = rd.node;
        j.start = rd.start;
        j.count = rd.count;
        const int64_t due = std::max(lastReadSent(r.channel) + r.intervalUs, retryWaitUntil(j, false, now));
        if (due > now) {
            m_nextTryUs = std::min(m_nextTryUs, due);
            continue;
        }
        m_current = Current{std::move(j), true, int(r.next), false};
        ++r.next;
        r.readOnWire = true;
        return send();
    }
}

bool RtuMaster::ensureOpen() {
    if (m_line.isOpen()) return true;
    const int64_t now = nowUs();
    if (now < m_reopenAtUs) return false;
    m_reopenAtUs = now + kReopenUs;
    if (!m_line.open(m_settings)) return false;
    m_rx.len = 0;
    m_tx.clear();
    return true;
}

void RtuMaster::closeLine() {
    m_line.close();
    m_rx.len = 0;
    m_tx.clear();
}

// The line has failed (the device gone): the transaction waiting on it fails, and the next one
// opens the line again.
void RtuMaster::lineFailed() {
    if (m_waiting) fail(modbuscode::SerialPort);
    closeLine();
}

void RtuMaster::send() {
    m_onWire = true;
    const Job& t = m_current.job;
    if (t.node < 1 || t.node > 247) return finish(modbuscode::InvalidNode);
    if (t.start < 1 || t.count < 1 || t.count > kMaxWords) return finish(modbuscode::IllegalAddress);
    if (t.write != 0 && t.data.size() != t.count) return finish(modbuscode::IllegalValue);
    // A read tried counts for the run's interval, whether the port opens or not.
    m_sentAtUs = nowUs();
    if (!t.write) lastReadSent(t.channel) = m_sentAtUs;
    if (!ensureOpen()) return finish(modbuscode::SerialPort);

    rtu::Request r;
    r.node = static_cast<uint8_t>(t.node);
    r.write = t.write != 0;
    r.address = static_cast<uint16_t>(t.start - 1);  // register r is protocol address r - 1
    r.count = static_cast<uint16_t>(t.count);
    for (int16_t w : t.data) r.values << static_cast<uint16_t>(w);
    m_probing = m_sync.needsProbe(r);
    m_request = m_probing ? m_sync.probe(r) : std::move(r);

    // Whatever lies in the input now belongs to no request: frames already read are looked at
    // (late replies, strays), the rest of a frame cut short is dropped. The line has kept its
    // silent interval, so the kernel holds nothing more: a failure flushes it.
    scan();
    m_discarded += quint64(m_rx.len);
    m_rx.len = 0;

    rtu::encode(m_request, m_frame);
    const QByteArray& frame = m_frame;
    const ssize_t n = m_line.write(frame.constData(), size_t(frame.size()));
    if (n < 0) {
        closeLine();
        m_sync.unanswered(m_request);  // part of it may have gone out
        return finish(modbuscode::SerialPort);
    }
    if (n < frame.size()) m_tx = frame.mid(n);
    ++m_sent;
    m_waiting = true;
    m_sentAtUs = nowUs();
    if (m_request.node != m_lastSentNode) {
        m_lastSentNode = m_request.node;
        m_runStartUs = m_sentAtUs;
    }
    const int64_t sendUs = int64_t(frame.size()) * 11 * 1'000'000 / std::max<qint32>(m_settings.baud, 1);
    const int64_t responseUs = int64_t(m_responseMs) * 1000 + sendUs;
    const int64_t guardUs = int64_t(m_guardMs) * 1000;
    m_deadlineIsGuard = guardUs < responseUs;
    m_deadlineAt = m_sentAtUs + std::min(responseUs, guardUs);
}

void RtuMaster::onReadable(bool hungUp) {
    qsizetype got = 0;
    for (;;) {
        const qsizetype room = qsizetype(m_rx.buf.size()) - m_rx.len;
        const ssize_t n = m_line.read(m_rx.buf.data() + m_rx.len, size_t(room));
        if (n < 0) return lineFailed();
        m_rx.len += n;
        got += n;
        if (n < room) break;
        // Full: what is whole is taken; more than the longest reply that is not is garbage.
        scan();
        if (m_rx.len == qsizetype(m_rx.buf.size())) {
            m_discarded += quint64(m_rx.len);
            m_rx.len = 0;
        }
    }
    // A hung-up line (a USB adapter pulled out) reads as empty for ever.
    if (got == 0 && hungUp) return lineFailed();
    if (got == 0) return;
    m_lineQuietAt = std::max(m_lineQuietAt, nowUs() + m_silentUs);
    scan();
}

void RtuMaster::onWritable() {
    const ssize_t n = m_line.write(m_tx.constData(), size_t(m_tx.size()));
    if (n < 0) return lineFailed();
    m_tx.remove(0, n);
}

// Takes the frames at the head of the input: the reply of the request on the wire; a late reply
// of an earlier request, dropped as expected; a frame that answers nothing asked, which fails
// the request of its node on the wire and leaves the node to be probed.
void RtuMaster::scan() {
    while (m_rx.len > 0) {
        const rtu::Frame f = rtu::parse(m_rx.buf.data(), m_rx.len);
        if (f.kind == rtu::Frame::Incomplete) {
            // Too long for any reply of ours: garbage.
            if (m_rx.len > 3 + 2 * kMaxWords + 2) {
                if (m_waiting) return fail(modbuscode::ProtocolProblem);
                m_discarded += quint64(m_rx.len);
                m_rx.len = 0;
            }
            return;
        }
        if (f.kind == rtu::Frame::Corrupt) {
            if (m_waiting) return fail(modbuscode::ProtocolProblem);
            m_discarded += quint64(m_rx.len);
            m_rx.len = 0;
            m_lineQuietAt = std::max(m_lineQuietAt, nowUs() + kQuietAfterGarbageUs);
            return;
        }
        const bool waitedFor = m_waiting && f.node == m_request.node;
        const LineSync::Verdict v = m_sync.frame(f, waitedFor ? &m_request : nullptr);
        if (!waitedFor || (v == LineSync::Verdict::Older && f.kind == rtu::Frame::Reply)) {
            m_discarded += quint64(f.length);
            m_rx.drop(f.length);
            continue;
        }
        if (v == LineSync::Verdict::Stray) {  // kept as unanswered by the bookkeeping already
            m_rx.drop(f.length);
            return fail(modbuscode::ProtocolProblem, false);
        }
        if (v == LineSync::Verdict::Older) {
            // An exception an older read may have caused: it is this transaction's failure, and
            // this request's own reply may still come.
            m_rx.drop(f.length);
            return fail(exceptionCode(f.exceptionCode));
        }
        if (m_probing) {
            m_rx.drop(f.length);
            return probeAnswered();
        }
        m_waiting = false;
        m_tx.clear();
        if (Retry* r = retryOf(m_current.job.channel)) r->node = 0;
        // The words are taken before the frame leaves the input.
        finish(f.kind == rtu::Frame::Exception ? exceptionCode(f.exceptionCode) : qint16(0),
               f.kind == rtu::Frame::Reply && !m_request.write ? &f : nullptr);
        m_rx.drop(f.length);
        return;
    }
}

// The probed node is in step: the transaction that waited for the probe goes next, once the line
// has kept its silent interval.
void RtuMaster::probeAnswered() {
    m_waiting = false;
    m_tx.clear();
    m_current.probed = true;
    m_afterProbe = std::move(m_current);
    m_current = Current{};
    m_onWire = false;
}

void RtuMaster::fail(qint16 code, bool keep) {
    m_waiting = false;
    m_tx.clear();
    m_discarded += quint64(m_rx.len);
    m_rx.len = 0;
    // What the kernel holds now is the rest of a garbled frame or more late replies: dropped.
    m_line.dropInput();
    // The request's reply may still come, however late.
    if (keep) m_sync.unanswered(m_request);
    const int64_t now = nowUs();
    // Let a garbled line fall silent before anyone is asked.
    if (code == modbuscode::ProtocolProblem) m_lineQuietAt = std::max(m_lineQuietAt, now + kQuietAfterGarbageUs);
    Retry* r = retryOf(m_current.job.channel);
    if (!r) {
        m_retries.push_back(Retry{m_current.job.channel, 0, 0, 0});
        r = &m_retries.back();
    }
    r->node = m_request.node;
    r->failedAtUs = now;
    r->retryAtUs = now + kRetryWaitFactor * std::max<int64_t>(0, now - m_sentAtUs);
    finish(code);
}

void RtuMaster::onDeadline() {
    if (!m_waiting) return;
    if (m_deadlineIsGuard) {
        // The request never left (a stalled line): drop the line; the next transaction opens it.
        fail(modbuscode::Timeout);
        closeLine();
        return;
    }
    onReadable(false);  // a reply read in the same instant still counts
    if (!m_waiting) return;
    fail(!m_tx.isEmpty() ? modbuscode::Timeout : modbuscode::NoResponse);
}

void RtuMaster::finish(qint16 code, const rtu::Frame* reply) {
    Result res;
    res.channel = m_current.job.channel;
    res.code = code;
    res.write = m_current.job.write != 0;
    if (reply) {
        res.count = std::min(reply->wordCount, kMaxWords);
        for (int i = 0; i < res.count; ++i) res.words[size_t(i)] = static_cast<int16_t>(reply->word(i));
    }
    m_onWire = false;
    if (m_current.runRead) {
        res.run = m_current.runIndex;
        Run* run = runOf(res.channel);
        bool ends = true;
        if (run) {
            run->readOnWire = false;
            ends = code != 0 || run->stopping || run->next >= run->reads.size();
            if (ends) m_runs.erase(m_runs.begin() + (run - m_runs.data()));
        }
        res.runEnds = ends;
        push(std::move(res), !ends);
    } else {
        // What follows may now differ from what a run of another channel expected: it stops.
        for (size_t i = 0; i < m_runs.size();) {
            Run& other = m_runs[i];
            if (other.channel != res.channel) {
                other.stopping = true;
                if (!other.readOnWire) {
                    endRun(other, true);
                    continue;
                }
            }
            ++i;
        }
        push(std::move(res), false);
    }
    m_current = Current{};
}

void RtuMaster::endRun(Run& r, bool withResult) {
    Result res;
    res.kind = Result::RunEnded;
    res.channel = r.channel;
    m_runs.erase(m_runs.begin() + (&r - m_runs.data()));
    if (withResult) push(std::move(res), false);
}

void RtuMaster::push(Result&& r, bool batch) {
    bool tell = false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_results.push_back(std::move(r));
        if (!m_notified && !batch) tell = m_notified = true;
    }
    if (tell) {
        m_batchDueUs = 0;
        signalFd(m_notifyFd);
    } else if (batch && m_batchDueUs == 0) {
        m_batchDueUs = nowUs() + int64_t(kBatchMs) * 1000;
    }
}

void RtuMaster::notifyOwner() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_notified || m_results.empty()) return;
        m_notified = true;
    }
    signalFd(m_notifyFd);
}

void RtuMaster::waitUntil(int64_t wakeUs, bool sleepOnly) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_inbox.empty() || !m_commands.empty() || m_stop) return;
        m_sleepUntilUs.store(wakeUs, std::memory_order_relaxed);
        m_sleepsForReply = m_waiting;
    }
    if (sleepOnly) {
        const timespec at{time_t(wakeUs / 1'000'000), long(wakeUs % 1'000'000) * 1000};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        m_sleepUntilUs.store(0, std::memory_order_relaxed);
        m_lineUnwatched = true;
        return;
    }
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_line.fd(), short(POLLIN | (m_tx.isEmpty() ? 0 : POLLOUT)), 0}};
    const nfds_t n = m_line.isOpen() ? 2 : 1;
    timespec ts{};
    timespec* timeout = nullptr;
    if (wakeUs != kNever) {
        const int64_t d = std::max<int64_t>(0, wakeUs - nowUs());
        ts.tv_sec = time_t(d / 1'000'000);
        ts.tv_nsec = long(d % 1'000'000) * 1000;
        timeout = &ts;
    }
    const int ready = ::ppoll(fds, n, timeout, nullptr);
    m_sleepUntilUs.store(0, std::memory_order_relaxed);
    if (ready <= 0) return;
    if (fds[0].revents) drainFd(m_wakeFd);
    if (n > 1 && fds[1].revents) {
        if (fds[1].revents & POLLNVAL) return lineFailed();
        if (fds[1].revents & POLLOUT) onWritable();
        if (m_line.isOpen() && fds[1].revents & (POLLIN | POLLHUP | POLLERR)) onReadable((fds[1].revents & (POLLHUP | POLLERR)) != 0);
    }
}
