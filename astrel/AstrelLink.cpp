/*
 * Starts single Modbus reads and writes for the detail view and matches each completion to the
 * request behind it. A start call checks that its control is free and the request allowed, fills
 * in the control, starts it and notes purpose and device. The channel's completion or error signal
 * takes that note and passes it on in the link's own signal. Schedule requests need beginTransfer
 * first, and the flag it raises in commsCls holds back the alarm block until endTransfer.
 */
#include "astrel/AstrelLink.h"

#include "comms/commsCls.h"
#include "core/Services.h"
#include "platform/modbus/ModbusBus.h"

// The object name is the key: a later call for the same bus looks the control up by it instead of
// asking the bus for another.
std::pair<ModbusChannel*, ModbusChannel*> AstrelLink::channelsOf(ModbusBus& bus) {
    auto named = [&bus](const QString& name) {
        ModbusChannel* ch = bus.findChild<ModbusChannel*>(name, Qt::FindDirectChildrenOnly);
        if (!ch) {
            ch = bus.channel();
            ch->setObjectName(name);
        }
        return ch;
    };
    return {named(QStringLiteral("modProfRead")), named(QStringLiteral("modProfWrite"))};
}

AstrelLink::AstrelLink(ModbusChannel* read, ModbusChannel* write, QObject* parent)
    : QObject(parent), m_readCh(read), m_writeCh(write) {
    if (read) {
        connect(read, &ModbusChannel::readComplete, this, [this] {
            // The note is emptied before the signal goes out, so a slot may start the next read at
            // once without its new note being wiped. A completion with no note behind it is
            // dropped.
            const Pending p = std::exchange(m_read, {});
            if (p.purpose != Purpose::None) emit readDone(p.purpose, p.device, m_readCh->words());
        });
        connect(read, &ModbusChannel::commError, this, [this](qint16 code) {
            const Pending p = std::exchange(m_read, {});
            if (p.purpose != Purpose::None) emit readFailed(p.purpose, p.device, code);
        });
    }
    if (write) {
        connect(write, &ModbusChannel::writeComplete, this, [this] {
            const Pending p = std::exchange(m_write, {});
            if (p.purpose != Purpose::None) emit writeDone(p.purpose, p.device);
        });
        connect(write, &ModbusChannel::commError, this, [this](qint16 code) {
            const Pending p = std::exchange(m_write, {});
            if (p.purpose != Purpose::None) emit writeFailed(p.purpose, p.device, code);
        });
    }
}

// A transfer still open is closed here, otherwise profWriteActive would stay set with nobody left
// to clear it.
AstrelLink::~AstrelLink() { endTransfer(); }

bool AstrelLink::allowed(Purpose p) const {
    if (!Services::exists()) return false;
    const bool alarm = p == Purpose::AlarmRead || p == Purpose::AlarmWrite;
    // The alarm block waits for any transfer; a transfer's own blocks go only while it holds the bus.
    return alarm ? !svc().comms->profWriteActive : m_transfer;
}

bool AstrelLink::startRead(int16_t device, int startRegister, int count, Purpose p) {
    if (!m_readCh || m_readCh->transactionBusy() || p == Purpose::None || !allowed(p)) return false;
    if (count < 1 || count > ModbusChannel::kMaxWords) return false;
    // Devices count from 0 and slave addresses from 1, so device 0 is addressed as slave 1.
    m_readCh->slaveAddress = static_cast<int16_t>(device + 1);
    m_readCh->registerArea = 3;
    m_readCh->startRegister = static_cast<int16_t>(startRegister);
    m_readCh->registerCount = static_cast<int16_t>(count);
    m_readCh->writeMode = 0;
    if (!m_readCh->startTransaction()) return false;
    // Noted after a successful start, so a refused one leaves no purpose pending.
    m_read = {p, device};
    return true;
}

bool AstrelLink::startWrite(int16_t device, int startRegister, const QVector<int16_t>& words, Purpose p) {
    if (!m_writeCh || m_writeCh->transactionBusy() || p == Purpose::None || !allowed(p)) return false;
    // The size is checked before the loop below fills the channel's data words, which must not run
    // past kMaxWords.
    if (words.isEmpty() || words.size() > ModbusChannel::kMaxWords) return false;
    for (int i = 0; i < words.size(); ++i) m_writeCh->setDataWord(i, words[i]);
    m_writeCh->slaveAddress = static_cast<int16_t>(device + 1);
    m_writeCh->registerArea = 3;
    m_writeCh->writeMode = 1;
    m_writeCh->startRegister = static_cast<int16_t>(startRegister);
    m_writeCh->registerCount = static_cast<int16_t>(words.size());
    if (!m_writeCh->startTransaction()) return false;
    m_write = {p, device};
    return true;
}

bool AstrelLink::readBusy() const { return m_readCh && m_readCh->transactionBusy(); }
bool AstrelLink::writeBusy() const { return m_writeCh && m_writeCh->transactionBusy(); }

void AstrelLink::beginTransfer() {
    m_transfer = true;
    if (Services::exists()) svc().comms->profWriteActive = true;
}

void AstrelLink::endTransfer() {
    // Without a transfer of its own the link leaves the shared flag alone, since another window
    // may be holding it.
    if (!m_transfer) return;
    m_transfer = false;
    if (Services::exists()) svc().comms->profWriteActive = false;
}
