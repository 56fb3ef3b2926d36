#include "platform/modbus/ModbusBus.h"

#include <QSocketNotifier>

#include <algorithm>

// ---- channel ----

ModbusChannel::ModbusChannel(ModbusBus* bus, int id) : QObject(bus), m_bus(bus), m_id(id) {}

int16_t ModbusChannel::dataWord(int i) const { return i >= 0 && i < kMaxWords ? m_words[size_t(i)] : 0; }

void ModbusChannel::setDataWord(int i, int16_t v) {
    if (i >= 0 && i < kMaxWords) m_words[size_t(i)] = v;
}

bool ModbusChannel::startTransaction() {
    if (m_busy) return false;
    m_busy = true;
    RtuMaster::Job j;
    j.channel = m_id;
    j.node = slaveAddress;
    j.write = writeMode;
    j.start = startRegister;
    j.count = registerCount;
    if (writeMode != 0 && registerCount > 0 && registerCount <= kMaxWords)
        j.data = QVector<int16_t>(m_words.begin(), m_words.begin() + registerCount);
    // Its end comes from the master loop through the event loop, never from inside this call.
    m_bus->m_master->submit(std::move(j));
    return true;
}

bool ModbusChannel::startRun(const std::vector<RtuMaster::Read>& reads, int intervalMs) {
    if (m_busy || reads.empty()) return false;
    m_busy = true;
    m_runActive = true;
    m_run = reads;
    writeMode = 0;
    m_bus->m_master->startRun(m_id, reads, intervalMs);
    return true;
}

void ModbusChannel::stopRun() {
    if (m_runActive) m_bus->m_master->stopRun(m_id);
}

// ---- bus ----

ModbusBus::ModbusBus(const SerialSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_master(std::make_unique<RtuMaster>(settings)) {
    m_notifier = new QSocketNotifier(m_master->notifyFd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ModbusBus::deliver);
}

ModbusBus::~ModbusBus() {
    // The loop ends before the channels go: nothing is delivered to them any more.
    for (const QPointer<ModbusChannel>& ch : std::as_const(m_channels))
        if (ch) disconnect(ch, nullptr, this, nullptr);
    delete m_notifier;
    m_master.reset();
}

ModbusChannel* ModbusBus::channel() {
    auto* ch = new ModbusChannel(this, ++m_lastChannel);
    m_channels.insert(ch->m_id, ch);
    const int id = ch->m_id;
    // A channel that goes takes its queued transactions with it; nothing is reported for them.
    connect(ch, &QObject::destroyed, this, [this, id] {
        m_channels.remove(id);
        if (m_master) m_master->dropChannel(id);
    });
    return ch;
}

// The ends of transactions, in the order they ended on the wire. Taken one at a time: a receiver
// that runs a nested event loop (a message box) lets the later ones be delivered from there.
void ModbusBus::deliver() {
    m_master->beginTaking();
    RtuMaster::Result r;
    while (m_master->take(r)) {
        ModbusChannel* ch = m_channels.value(r.channel);
        if (!ch) continue;
        if (r.kind == RtuMaster::Result::RunEnded) {
            ch->m_busy = ch->m_runActive = false;
            emit ch->runEnded();
            continue;
        }
        if (r.run >= 0 && size_t(r.run) < ch->m_run.size()) {
            const RtuMaster::Read& rd = ch->m_run[size_t(r.run)];
            ch->slaveAddress = rd.node;
            ch->startRegister = rd.start;
            ch->registerCount = rd.count;
        }
        std::copy_n(r.words.begin(), r.count, ch->m_words.begin());
        if (r.run < 0 || r.runEnds) ch->m_busy = ch->m_runActive = false;
        if (r.code != 0) emit ch->commError(r.code);
        else if (r.write) emit ch->writeComplete();
        else emit ch->readComplete();
    }
}
