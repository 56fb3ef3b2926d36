/*
 * Runs one block read and one chain of single-register writes for the tuning window. read() and
 * write() fill a channel's fields and start it; the channel's signals come back as readDone or
 * readFailed, or send the next write. A write run lives in m_regs, m_vals and m_next until
 * nextWrite() finds nothing left and emits writeFinished.
 */
#include "trends/TuneLink.h"

#include "comms/commsCls.h"
#include "core/Services.h"
#include "platform/modbus/ModbusBus.h"

TuneLink::TuneLink(ModbusBus& bus, QObject* parent) : QObject(parent), m_read(bus.channel()), m_write(bus.channel()) {
    connect(m_read, &ModbusChannel::readComplete, this, [this] {
        QVector<int16_t> words = m_read->words();
        emit readDone(m_readDevice, m_readType, words);
    });
    connect(m_read, &ModbusChannel::commError, this, [this](qint16 code) { emit readFailed(m_readDevice, code); });
    connect(m_write, &ModbusChannel::writeComplete, this, &TuneLink::nextWrite);
    connect(m_write, &ModbusChannel::commError, this, [this](qint16 code) {
        ++m_failures;
        // nextWrite() has already moved m_next on, so the failed register is one back. The run
        // continues with the next one.
        emit registerFailed(m_next - 1, code);
        nextWrite();
    });
}

TuneLink::~TuneLink() {
    delete m_read.data();
    delete m_write.data();
}

bool TuneLink::refused() {
    const commsCls& c = *svc().comms;
    return c.simActive || c.profWriteActive;
}

bool TuneLink::readBusy() const { return m_read && m_read->transactionBusy(); }

TuneLink::Start TuneLink::read(int16_t device, int16_t controllerType) {
    if (svc().comms->simActive) return Start::Refused;
    if (readBusy()) return Start::Busy;
    if (svc().comms->profWriteActive) return Start::Refused;
    const auto g = tuning::groupOf(controllerType);
    if (!g || !m_read) return Start::Refused;
    const tuning::Layout& l = tuning::layout(*g);
    m_readDevice = device;
    m_readType = controllerType;
    // Devices count from 0 and slave addresses from 1: device 0 is slave 1.
    m_read->slaveAddress = int16_t(device + 1);
    m_read->registerArea = 3;
    m_read->writeMode = 0;
    m_read->startRegister = l.readStart;
    m_read->registerCount = l.readCount;
    return m_read->startTransaction() ? Start::Started : Start::Busy;
}

TuneLink::Start TuneLink::write(int16_t device, int16_t controllerType, const std::array<int16_t, tuning::kValues>& raw) {
    if (refused()) return Start::Refused;
    if (m_writing || !m_write || m_write->transactionBusy()) return Start::Busy;
    const auto g = tuning::groupOf(controllerType);
    if (!g) return Start::Refused;
    m_regs = tuning::layout(*g).reg;
    m_vals = raw;
    m_writeNode = int16_t(device + 1);
    m_next = 0;
    m_failures = 0;
    m_writing = true;
    nextWrite();
    return Start::Started;
}

void TuneLink::nextWrite() {
    if (!m_writing) return;
    if (m_next >= tuning::kValues || !m_write) {
        // Cleared before the signal, so that writeBusy() is already false in the slots of
        // writeFinished.
        m_writing = false;
        emit writeFinished(m_failures);
        return;
    }
    const int i = m_next++;
    m_write->slaveAddress = m_writeNode;
    m_write->registerArea = 3;
    m_write->writeMode = 1;
    m_write->startRegister = m_regs[size_t(i)];
    m_write->registerCount = 1;
    m_write->setDataValue(0, m_vals[size_t(i)]);
    // A start that returns false counts as this register's failure, and the call below moves the
    // run on, at most kValues deep.
    if (!m_write->startTransaction()) {
        ++m_failures;
        emit registerFailed(i, modbuscode::SlaveBusy);
        nextWrite();
    }
}
