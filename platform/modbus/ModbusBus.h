#pragma once
// The Modbus master of the station. One ModbusBus owns the serial port (through its master loop,
// RtuMaster, which speaks RTU on it from a thread of its own); every Modbus control of the station
// is a ModbusChannel on it.
//
// Threading and event contract:
// - ModbusBus and its channels live on the GUI thread and are used from it only; the master
//   loop's thread never touches them;
// - a channel runs one transaction at a time; the bus puts the channels' transactions on the
//   wire one after another, in the order they were started (a failing node's retry may wait);
// - every started transaction ends in exactly one of readComplete, writeComplete or
//   commError(code), always delivered on the GUI thread from its event loop, never inside
//   startTransaction; transactionBusy() stays true until that event is emitted. Events come in
//   the order their transactions ended on the wire;
// - each transaction is guarded by the master's own deadline, so a stalled port still ends it;
// - a reply is taken only when it answers the request on the wire (node, function, sizes,
//   echo, CRC) and no earlier request of its node that may still be answered could have sent it
//   (LineSync): a request whose reply could be taken for such a one waits behind a probe, and a
//   late reply is never decoded as the answer to another request, however late it comes;
// - a port that is missing, can not be opened or goes away fails each transaction as a silent
//   node does, is tried again at most once a second, and serves again by itself when it is back;
// - a failing node never holds the line: a channel that asks again at once the node that has
//   just failed it waits, while other nodes use the line, until the others have had
//   RtuMaster::kRetryWaitFactor times the line time of that failure; with no one else on the
//   line it goes at once.
#include "platform/modbus/ModservIni.h"
#include "platform/modbus/RtuMaster.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;
class ModbusBus;

class ModbusChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWords = RtuMaster::kMaxWords;

    // Set before startTransaction; they keep their values between transactions.
    int16_t slaveAddress = 1;   // node address 1..247
    int16_t registerArea = 3;   // holding registers, the only area used
    int16_t writeMode = 0;      // 0 read (FC03), 1 write (FC06 for one register, FC16 for more)
    int16_t startRegister = 1;  // counted from 1; protocol address = register - 1
    int16_t registerCount = 1;

    bool transactionBusy() const { return m_busy; }
    // Starts the transaction set up. False when one is already running (nothing is started
    // and no event follows); otherwise exactly one completion or failure event follows.
    bool startTransaction();

    // A run: reads the master loop carries one after the other on its own, each no sooner than
    // intervalMs after this channel's read before, every other channel's transaction going
    // first. Each read ends in its own readComplete or commError, as a transaction does; during
    // that event slaveAddress, startRegister and registerCount show the read that ended. The
    // events come in batches (one wake-up of the GUI thread for many reads). The run stops at
    // its first failed read, when another channel's transaction ended, on stopRun(), or when
    // done; transactionBusy() is true until then. False when a transaction or a run is on its way.
    bool startRun(const std::vector<RtuMaster::Read>& reads, int intervalMs);
    // No read of the run starts any more; one on the wire still ends with its event.
    void stopRun();
    bool runActive() const { return m_runActive; }

    // After a read: the words of the reply. Before a write: the words to send.
    int16_t dataWord(int i) const;
    void setDataWord(int i, int16_t v);
    // A 32-bit value of which the low 16 bits are sent (-1 goes out as 0xFFFF).
    void setDataValue(int i, int32_t v) { setDataWord(i, static_cast<int16_t>(v & 0xFFFF)); }
    QVector<int16_t> words() const { return QVector<int16_t>(m_words.begin(), m_words.begin() + std::clamp<int>(registerCount, 0, kMaxWords)); }
    // The words themselves, kMaxWords of them (a reader that copies nothing).
    const int16_t* wordData() const { return m_words.data(); }

signals:
    void readComplete();
    void writeComplete();
    void commError(qint16 errorCode);
    // A run stopped with no read on the wire: its last event has come before (none follows).
    void runEnded();

private:
    friend class ModbusBus;
    ModbusChannel(ModbusBus* bus, int id);
    ModbusBus* m_bus;
    int m_id;
    bool m_busy = false;
    bool m_runActive = false;
    std::vector<RtuMaster::Read> m_run;
    std::array<int16_t, kMaxWords> m_words{};
};

class ModbusBus : public QObject {
    Q_OBJECT
public:
    explicit ModbusBus(const SerialSettings& settings, QObject* parent = nullptr);
    ~ModbusBus() override;

    // A new channel, owned by the bus.
    ModbusChannel* channel();

    const SerialSettings& settings() const { return m_settings; }
    // Time a node has to answer (1000 ms).
    void setResponseTimeoutMs(int ms) { m_master->setResponseTimeoutMs(ms); }
    // Our own limit for one transaction, above the reply timeout: ends a transaction whose
    // request could not even be written (a stalled port) and reopens the port.
    void setGuardMs(int ms) { m_master->setGuardMs(ms); }
    // Transactions put on the wire since the bus was made (probes included).
    quint64 sentCount() const { return m_master->sentCount(); }
    // Bytes received while no request was waiting for them, or skipped as another's reply.
    quint64 discardedBytes() const { return m_master->discardedBytes(); }

private:
    friend class ModbusChannel;
    void deliver();

    SerialSettings m_settings;
    std::unique_ptr<RtuMaster> m_master;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, QPointer<ModbusChannel>> m_channels;
    int m_lastChannel = 0;
};
