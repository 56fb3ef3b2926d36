#include "platform/ModbusBus.h"

#include <QSerialPort>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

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

int16_t ModbusChannel::dataWord(int i) const { return i >= 0 && i < kMaxWords ? m_words[i] : 0; }

void ModbusChannel::setDataWord(int i, int16_t v) {
    if (i >= 0 && i < kMaxWords) m_words[i] = v;
}

bool ModbusChannel::startTransaction() {
    if (m_busy) return false;
    m_busy = true;
    ModbusBus::Txn t{this, slaveAddress, writeMode, startRegister, registerCount, {}};
    if (writeMode != 0 && registerCount > 0 && registerCount <= kMaxWords) t.data = m_words.mid(0, registerCount);
    m_bus->submit(t);
    return true;
}

// ---- bus ----

ModbusBus::ModbusBus(const SerialSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_port(new QSerialPort(this)) {
    m_clock.start();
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
    connect(m_port, &QSerialPort::readyRead, this, [this] { handle([this] { onReadyRead(); }); });
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || !m_port->isOpen()) return;
        if (e == QSerialPort::ResourceError || e == QSerialPort::WriteError || e == QSerialPort::ReadError) {
            handle([this] {
                if (m_waiting) return fail(modbuscode::SerialPort);
                closePort();
            });
        }
    });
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
    for (int i = 0; i < words.size() && i < ModbusChannel::kMaxWords; ++i) ch->m_words[i] = words[i];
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

void ModbusBus::submit(const Txn& t) {
    m_queue.push_back(t);
    // Events are always delivered later from the event loop (finishCurrent), so a caller never
    // sees one inside startTransaction even when the request goes out at once.
    pump();
}

// The request straight onto the line: through QSerialPort's buffer its write notifier is switched
// on and off for every frame, each time a turn of the event loop. What the line does not take
// now goes through the buffer.
bool ModbusBus::writeFrame(const QByteArray& frame) {
    qsizetype done = 0;
    if (m_port->bytesToWrite() == 0 && m_port->handle() >= 0) {
        const ssize_t n = ::write(m_port->handle(), frame.constData(), static_cast<size_t>(frame.size()));
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        done = std::max<ssize_t>(n, 0);
    }
    if (done == frame.size()) return true;
    const QByteArray rest = frame.mid(done);
    if (m_port->write(rest) != rest.size()) return false;
    m_port->flush();
    return true;
}

bool ModbusBus::ensureOpen() {
    if (m_port->isOpen()) return true;
    m_port->setPortName(m_settings.device());
    if (!m_port->open(QIODevice::ReadWrite)) return false;
    // A pseudo-terminal may refuse line settings; the port is still usable.
    m_port->setBaudRate(m_settings.baud);
    m_port->setParity(m_settings.parity);
    m_port->setDataBits(m_settings.dataBits);
    m_port->setStopBits(m_settings.stopBits);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->clear(QSerialPort::AllDirections);
    m_rx.clear();
    return true;
}

void ModbusBus::closePort() {
    if (m_port->isOpen()) m_port->close();
    m_rx.clear();
}

void ModbusBus::schedulePump(qint64 inMs) {
    if (m_pumpTimer.isActive() && m_pumpTimer.remainingTime() <= inMs) return;
    m_pumpTimer.start(static_cast<int>(std::max<qint64>(0, inMs)));
}

void ModbusBus::pump() {
    if (m_onWire || m_queue.empty()) return;
    if (!m_queue.front().channel) {  // its owner is gone: nothing to report to
        m_queue.pop_front();
        return pump();
    }
    const qint64 now = nowUs();
    // The protocol's silent interval, and the settling of the line after a failure.
    qint64 readyAt = m_lineQuietAt;
    const int node = m_queue.front().node;
    if (auto it = m_suspect.find(node); it != m_suspect.end()) {
        if (it.value() * 1000 <= now) m_suspect.erase(it);
        else readyAt = std::max(readyAt, it.value() * 1000);
    }
    if (readyAt > now) return schedulePump(ceilMs(readyAt - now));

    m_current = m_queue.front();
    m_queue.pop_front();
    m_onWire = true;
    const Txn& t = m_current;
    if (t.node < 1 || t.node > 247) return finishCurrent(modbuscode::InvalidNode);
    if (t.start < 1 || t.count < 1 || t.count > ModbusChannel::kMaxWords) return finishCurrent(modbuscode::IllegalAddress);
    if (t.write != 0 && t.data.size() != t.count) return finishCurrent(modbuscode::IllegalValue);
    if (!ensureOpen()) return finishCurrent(modbuscode::SerialPort);

    m_request = rtu::Request{};
    m_request.node = static_cast<uint8_t>(t.node);
    m_request.write = t.write != 0;
    m_request.address = static_cast<uint16_t>(t.start - 1);  // register r is protocol address r - 1
    m_request.count = static_cast<uint16_t>(t.count);
    for (int16_t w : t.data) m_request.values << static_cast<uint16_t>(w);

    // Whatever lies in the input now belongs to no request.
    onReadyRead();
    m_discarded += m_rx.size();
    m_rx.clear();
    m_port->clear(QSerialPort::Input);

    const QByteArray frame = rtu::encode(m_request);
    if (!writeFrame(frame)) {
        closePort();
        return finishCurrent(modbuscode::SerialPort);
    }
    ++m_sent;
    m_waiting = true;
    const int sendMs = static_cast<int>(ceilMs(frame.size() * 11LL * 1'000'000 / std::max<qint32>(m_settings.baud, 1)));
    const int responseMs = m_responseMs + sendMs;
    m_deadlineIsGuard = m_guardMs < responseMs;
    m_deadlineAt = nowUs() + std::min(responseMs, m_guardMs) * 1000LL;
    // An armed timer that fires no later than this deadline will set itself again then.
    if (m_deadlineTimerAt < 0 || m_deadlineTimerAt > m_deadlineAt) armDeadline(m_deadlineAt - nowUs());
}

void ModbusBus::armDeadline(qint64 inUs) {
    const qint64 ms = std::max<qint64>(0, ceilMs(inUs));
    m_deadlineTimerAt = nowUs() + ms * 1000;
    m_deadline.start(static_cast<int>(ms));
}

void ModbusBus::onReadyRead() {
    if (!m_port->isOpen()) return;
    const QByteArray in = m_port->readAll();
    if (in.isEmpty()) return;
    m_rx += in;
    m_lineQuietAt = std::max(m_lineQuietAt, nowUs() + rtu::silentIntervalUs(m_settings.baud));
    scan();
}

void ModbusBus::discardHead(qsizetype n) {
    m_discarded += n;
    m_rx.remove(0, n);
}

// Takes the frames at the head of the input: the reply of the request on the wire, or a late
// reply of an earlier one, which is dropped (and tells that its node has now answered).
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
        if (m_waiting && f.node == m_request.node && f.function == m_request.function()) {
            m_rx.remove(0, f.length);
            if (!rtu::answers(f, m_request)) return fail(modbuscode::ProtocolProblem);
            m_waiting = false;
            if (f.kind == rtu::Frame::Exception) return finishCurrent(exceptionCode(f.exceptionCode));
            QVector<int16_t> words;
            if (!m_request.write) {
                words.reserve(f.words.size());
                for (uint16_t v : f.words) words << static_cast<int16_t>(v);
            }
            return finishCurrent(0, words);
        }
        // Another node's or another request's reply: its late answer has now come in.
        if (!(m_waiting && f.node == m_request.node)) m_suspect.remove(f.node);
        discardHead(f.length);
        if (!m_onWire) schedulePump(0);
    }
}

void ModbusBus::fail(qint16 code) {
    m_waiting = false;
    discardHead(m_rx.size());
    if (code == modbuscode::ProtocolProblem) {
        // Let a garbled line fall silent before anyone is asked.
        m_lineQuietAt = std::max(m_lineQuietAt, nowUs() + kQuietAfterGarbageMs * 1000LL);
    } else {
        // A node that did not answer in time may still answer: it is not asked again before
        // that reply has come in or could no longer come.
        m_suspect[m_request.node] = m_clock.elapsed() + std::max(0, m_horizonMs - m_responseMs);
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
    // The horizon counts from the request: the response timer ran from there.
    fail(m_port->bytesToWrite() > 0 ? modbuscode::Timeout : modbuscode::NoResponse);
}

void ModbusBus::onGuardExpired() {
    if (!m_waiting) return;
    // The request never left (a stalled port): drop the port; the next transaction reopens it.
    fail(modbuscode::Timeout);
    closePort();
}

void ModbusBus::finishCurrent(qint16 code, const QVector<int16_t>& words) {
    QPointer<ModbusChannel> ch = m_current.channel;
    const bool write = m_current.write != 0;
    m_onWire = false;
    if (ch && m_handlerDepth > 0) {
        m_done.push_back(Done{ch, code, write, words});
    } else if (ch) {
        QTimer::singleShot(0, ch, [done = Done{ch, code, write, words}] { done.emitOn(); });
    }
    if (!m_queue.empty()) schedulePump(0);
}
