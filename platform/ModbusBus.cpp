#include "platform/ModbusBus.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstring>

namespace {
// How long the line must stay silent after a garbled reply before the next request.
constexpr int kQuietAfterGarbageMs = 20;

qint16 exceptionCode(uint8_t c) {
    if (c == 6) return modbuscode::SlaveBusy;  // "slave device busy" is reported as 16
    return static_cast<qint16>(c);             // read unsigned: 255 is 255, never -1
}

qint64 ceilMs(qint64 us) { return (us + 999) / 1000; }
}  // namespace

// ---- channel ----

ModbusChannel::ModbusChannel(ModbusBus* bus) : QObject(bus), m_bus(bus) {}

int16_t ModbusChannel::dataWord(int i) const { return i >= 0 && i < kMaxWords ? m_words[size_t(i)] : 0; }

void ModbusChannel::setDataWord(int i, int16_t v) {
    if (i >= 0 && i < kMaxWords) m_words[size_t(i)] = v;
}

bool ModbusChannel::startTransaction() {
    if (m_busy) return false;
    m_busy = true;
    ModbusBus::Txn t{this, slaveAddress, writeMode, startRegister, registerCount, {}};
    if (writeMode != 0 && registerCount > 0 && registerCount <= kMaxWords)
        t.data = QVector<int16_t>(m_words.begin(), m_words.begin() + registerCount);
    m_bus->submit(std::move(t));
    return true;
}

// ---- bus ----

ModbusBus::ModbusBus(const SerialSettings& settings, QObject* parent) : QObject(parent), m_settings(settings) {
    m_clock.start();
    m_rx.reserve(1024);
    for (QTimer* t : {&m_deadline, &m_pumpTimer}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_deadlineTimerAt = -1;
        if (!m_waiting) return;
        if (const qint64 left = m_deadlineAt - nowUs(); left > 0) return armDeadline(left);
        handle([this] { onDeadline(); });
    });
    connect(&m_pumpTimer, &QTimer::timeout, this, [this] { handle([this] { pump(); }); });
}

// The events a handler ended are emitted after the bus is done with its own state, so a
// receiver that starts its next transaction meets a settled bus. Emitting them here, not
// through a posted event, saves a turn of the event loop per transaction.
template <typename F>
void ModbusBus::handle(F&& f) {
    ++m_handlerDepth;
    f();
    --m_handlerDepth;
    if (m_handlerDepth == 0) emitDone();
}

void ModbusBus::Done::emitOn() const {
    ModbusChannel* ch = channel;
    if (!ch) return;
    std::copy_n(words.begin(), count, ch->m_words.begin());
    ch->m_busy = false;
    if (code != 0) emit ch->commError(code);
    else if (write) emit ch->writeComplete();
    else emit ch->readComplete();
}

void ModbusBus::emitDone() {
    // Taken out first: a receiver that runs a nested event loop (a message box) lets other
    // handlers fill and empty the list meanwhile. Its storage comes back for the next handler.
    std::vector<Done> done;
    done.swap(m_done);
    for (const Done& d : done) d.emitOn();
    done.clear();
    if (m_done.empty()) m_done.swap(done);
}

ModbusBus::~ModbusBus() { closePort(); }

ModbusChannel* ModbusBus::channel() { return new ModbusChannel(this); }

void ModbusBus::submit(Txn&& t) {
    m_queue.push_back(std::move(t));
    // Events are always delivered later from the event loop (finishCurrent), so a caller never
    // sees one inside startTransaction even when the request goes out at once.
    pump();
}

// The request straight onto the line; what it does not take now goes when it is writable again.
bool ModbusBus::writeFrame(const QByteArray& frame) {
    const ssize_t n = m_line.write(frame.constData(), size_t(frame.size()));
    if (n < 0) return false;
    if (n < frame.size()) {
        m_tx = frame.mid(n);
        m_writeNote->setEnabled(true);
    }
    return true;
}

void ModbusBus::onWritable() {
    const ssize_t n = m_line.write(m_tx.constData(), size_t(m_tx.size()));
    if (n < 0) return portFailed();
    m_tx.remove(0, n);
    if (m_tx.isEmpty()) m_writeNote->setEnabled(false);
}

bool ModbusBus::ensureOpen() {
    if (m_line.isOpen()) return true;
    if (!m_line.open(m_settings)) return false;
    m_rx.clear();
    m_tx.clear();
    // Kept on while the line is open: the bus reads whatever comes, when it comes.
    m_readNote = new QSocketNotifier(m_line.fd(), QSocketNotifier::Read, this);
    connect(m_readNote, &QSocketNotifier::activated, this, [this] { handle([this] { onReadyRead(); }); });
    m_writeNote = new QSocketNotifier(m_line.fd(), QSocketNotifier::Write, this);
    m_writeNote->setEnabled(false);
    connect(m_writeNote, &QSocketNotifier::activated, this, [this] { handle([this] { onWritable(); }); });
    return true;
}

void ModbusBus::closePort() {
    delete m_readNote;
    delete m_writeNote;
    m_readNote = m_writeNote = nullptr;
    m_line.close();
    m_rx.clear();
    m_tx.clear();
}

// The line has failed (the device gone): the transaction waiting on it fails, and the next one
// opens the line again.
void ModbusBus::portFailed() {
    if (m_waiting) fail(modbuscode::SerialPort);
    closePort();
}

void ModbusBus::schedulePump(qint64 inMs) {
    if (m_pumpTimer.isActive() && m_pumpTimer.remainingTime() <= inMs) return;
    m_pumpTimer.start(static_cast<int>(std::max<qint64>(0, inMs)));
}

// How long t waits before it may go: a channel asking again at once the node that has just
// failed it lets the others use the line first.
qint64 ModbusBus::retryWaitUntil(const Txn& t, qint64 now) const {
    const ModbusChannel* ch = t.channel;
    if (t.probed || !ch || ch->m_retryNode != t.node || now >= ch->m_retryAtUs) return 0;
    const bool othersSince = m_lastSentNode != t.node || m_runStartUs > ch->m_failedAtUs;
    const bool othersWaiting = std::any_of(m_queue.begin(), m_queue.end(), [&t](const Txn& o) { return o.channel && o.node != t.node; });
    return othersSince || othersWaiting ? ch->m_retryAtUs : 0;
}

void ModbusBus::pump() {
    if (m_onWire) return;
    // Transactions whose owner is gone have no one to report to.
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [](const Txn& t) { return !t.channel; }), m_queue.end());
    if (m_queue.empty()) return;
    const qint64 now = nowUs();
    // The protocol's silent interval, and the quiet after a garbled reply.
    if (m_lineQuietAt > now) return schedulePump(ceilMs(m_lineQuietAt - now));
    auto pick = m_queue.end();
    qint64 wakeAt = 0;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        const qint64 until = retryWaitUntil(*it, now);
        if (until <= now) {
            pick = it;
            break;
        }
        if (wakeAt == 0 || until < wakeAt) wakeAt = until;
    }
    if (pick == m_queue.end()) return schedulePump(ceilMs(wakeAt - now));

    m_current = std::move(*pick);
    m_queue.erase(pick);
    m_onWire = true;
    const Txn& t = m_current;
    if (t.node < 1 || t.node > 247) return finishCurrent(modbuscode::InvalidNode);
    if (t.start < 1 || t.count < 1 || t.count > ModbusChannel::kMaxWords) return finishCurrent(modbuscode::IllegalAddress);
    if (t.write != 0 && t.data.size() != t.count) return finishCurrent(modbuscode::IllegalValue);
    if (!ensureOpen()) return finishCurrent(modbuscode::SerialPort);

    rtu::Request r;
    r.node = static_cast<uint8_t>(t.node);
    r.write = t.write != 0;
    r.address = static_cast<uint16_t>(t.start - 1);  // register r is protocol address r - 1
    r.count = static_cast<uint16_t>(t.count);
    for (int16_t w : t.data) r.values << static_cast<uint16_t>(w);
    m_probing = !m_sync.inStep(r.node);
    m_request = m_probing ? m_sync.probe(r.node, r) : std::move(r);

    // Whatever lies in the input now belongs to no request: frames already read are looked at
    // (their nodes are out of step), the rest is dropped.
    scan();
    m_discarded += m_rx.size();
    m_rx.clear();
    m_line.dropInput();

    const QByteArray frame = rtu::encode(m_request);
    if (!writeFrame(frame)) {
        closePort();
        m_sync.unanswered(m_request);  // part of it may have gone out
        return finishCurrent(modbuscode::SerialPort);
    }
    ++m_sent;
    m_waiting = true;
    m_sentAtUs = nowUs();
    if (m_request.node != m_lastSentNode) {
        m_lastSentNode = m_request.node;
        m_runStartUs = m_sentAtUs;
    }
    const int sendMs = static_cast<int>(ceilMs(frame.size() * 11LL * 1'000'000 / std::max<qint32>(m_settings.baud, 1)));
    const int responseMs = m_responseMs + sendMs;
    m_deadlineIsGuard = m_guardMs < responseMs;
    m_deadlineAt = m_sentAtUs + std::min(responseMs, m_guardMs) * 1000LL;
    // An armed timer that fires no later than this deadline will set itself again then.
    if (m_deadlineTimerAt < 0 || m_deadlineTimerAt > m_deadlineAt) armDeadline(m_deadlineAt - nowUs());
}

void ModbusBus::armDeadline(qint64 inUs) {
    const qint64 ms = std::max<qint64>(0, ceilMs(inUs));
    m_deadlineTimerAt = nowUs() + ms * 1000;
    m_deadline.start(static_cast<int>(ms));
}

void ModbusBus::onReadyRead() {
    if (!m_line.isOpen()) return;
    qsizetype got = 0;
    for (;;) {
        const qsizetype at = m_rx.size();
        m_rx.resize(at + 512);
        const ssize_t n = m_line.read(m_rx.data() + at, 512);
        m_rx.resize(at + std::max<qsizetype>(n, 0));
        if (n < 0) return portFailed();
        got += n;
        if (n < 512) break;
    }
    if (got == 0) return;
    m_lineQuietAt = std::max(m_lineQuietAt, nowUs() + rtu::silentIntervalUs(m_settings.baud));
    scan();
}

void ModbusBus::discardHead(qsizetype n) {
    m_discarded += n;
    m_rx.remove(0, n);
}

// Takes the frames at the head of the input: the reply of the request on the wire; a frame of the
// probed node that is not the probe's reply is one of its older replies, dropped as expected;
// any other frame answers nothing and its node is out of step.
void ModbusBus::scan() {
    while (!m_rx.isEmpty()) {
        const rtu::Frame f = rtu::parse(m_rx);
        if (f.kind == rtu::Frame::Incomplete) {
            // Too long for any reply of ours: garbage.
            if (m_rx.size() > 3 + 2 * ModbusChannel::kMaxWords + 2) {
                if (m_waiting) return fail(modbuscode::ProtocolProblem);
                discardHead(m_rx.size());
            }
            return;
        }
        if (f.kind == rtu::Frame::Corrupt) {
            if (m_waiting) return fail(modbuscode::ProtocolProblem);
            discardHead(m_rx.size());
            m_lineQuietAt = std::max(m_lineQuietAt, nowUs() + kQuietAfterGarbageMs * 1000LL);
            return;
        }
        if (m_waiting && f.node == m_request.node) {
            if (m_probing) {
                if (f.kind == rtu::Frame::Reply && rtu::answers(f, m_request)) {
                    m_rx.remove(0, f.length);
                    return probeAnswered();
                }
                if (f.kind == rtu::Frame::Exception && f.function == m_request.function()) {
                    // The probe's own exception or an older read's: the node stays out of step.
                    m_rx.remove(0, f.length);
                    return fail(exceptionCode(f.exceptionCode));
                }
                if (m_sync.mayBeOlderReply(f)) {  // on its way out, as expected
                    discardHead(f.length);
                    continue;
                }
                m_rx.remove(0, f.length);
                return fail(modbuscode::ProtocolProblem, true);  // the node answers its probe wrongly
            }
            if (!rtu::answers(f, m_request)) {
                m_rx.remove(0, f.length);
                return fail(modbuscode::ProtocolProblem, true);
            }
            m_waiting = false;
            m_sync.answered(m_request, false);
            if (ModbusChannel* ch = m_current.channel) ch->m_retryNode = 0;
            // The words are taken before the frame leaves the input.
            finishCurrent(f.kind == rtu::Frame::Exception ? exceptionCode(f.exceptionCode) : qint16(0),
                          f.kind == rtu::Frame::Reply && !m_request.write ? &f : nullptr);
            m_rx.remove(0, f.length);
            return;
        }
        // A late reply of another node (or of this one while nothing is asked): dropped unread.
        m_sync.stray(f.node);
        discardHead(f.length);
    }
}

// The probed node is in step: the transaction that waited for the probe goes next, once the line
// has kept its silent interval.
void ModbusBus::probeAnswered() {
    m_waiting = false;
    m_sync.answered(m_request, true);
    m_current.probed = true;
    m_queue.push_front(std::move(m_current));
    m_current = Txn{};
    m_onWire = false;
    schedulePump(0);
}

void ModbusBus::fail(qint16 code, bool answeredWrongly) {
    m_waiting = false;
    discardHead(m_rx.size());
    // The node is not trusted again before its probe has been answered. Its reply may still
    // come, unless the node has answered, if wrongly (an intact frame of the wrong shape).
    if (answeredWrongly) m_sync.stray(m_request.node);
    else m_sync.unanswered(m_request);
    // Let a garbled line fall silent before anyone is asked.
    if (code == modbuscode::ProtocolProblem) m_lineQuietAt = std::max(m_lineQuietAt, nowUs() + kQuietAfterGarbageMs * 1000LL);
    if (ModbusChannel* ch = m_current.channel) {
        const qint64 now = nowUs();
        ch->m_retryNode = m_request.node;
        ch->m_failedAtUs = now;
        ch->m_retryAtUs = now + kRetryWaitFactor * std::max<qint64>(0, now - m_sentAtUs);
    }
    finishCurrent(code);
}

void ModbusBus::onDeadline() {
    if (m_deadlineIsGuard) onGuardExpired();
    else onResponseTimeout();
}

void ModbusBus::onResponseTimeout() {
    if (!m_waiting) return;
    onReadyRead();  // a reply read in the same instant still counts
    if (!m_waiting) return;
    fail(!m_tx.isEmpty() ? modbuscode::Timeout : modbuscode::NoResponse);
}

void ModbusBus::onGuardExpired() {
    if (!m_waiting) return;
    // The request never left (a stalled port): drop the port; the next transaction reopens it.
    fail(modbuscode::Timeout);
    closePort();
}

void ModbusBus::finishCurrent(qint16 code, const rtu::Frame* reply) {
    QPointer<ModbusChannel> ch = m_current.channel;
    m_onWire = false;
    if (ch) {
        Done d;
        d.channel = ch;
        d.code = code;
        d.write = m_current.write != 0;
        if (reply) {
            d.count = std::min(reply->wordCount, ModbusChannel::kMaxWords);
            for (int i = 0; i < d.count; ++i) d.words[size_t(i)] = static_cast<int16_t>(reply->word(i));
        }
        if (m_handlerDepth > 0) m_done.push_back(d);
        else QTimer::singleShot(0, ch, [d] { d.emitOn(); });
    }
    if (!m_queue.empty()) schedulePump(0);
}
