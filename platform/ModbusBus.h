#pragma once
// The Modbus master of the station. One ModbusBus owns the serial port and speaks RTU on it
// itself; every Modbus control of the station is a ModbusChannel on it.
//
// Threading and event contract (GUI thread only):
// - a channel runs one transaction at a time; the bus puts the channels' transactions on
//   the wire one after another, in the order they were started;
// - every started transaction ends in exactly one of readComplete, writeComplete or
//   commError(code), always delivered later from the event loop, never inside
//   startTransaction: at the end of the bus's own handler that ended it (the reply read, a
//   timer), or posted when it ended inside startTransaction; transactionBusy() stays true
//   until that event is emitted;
// - each transaction is guarded by the bus's own timer, so a stalled port still ends it;
// - a reply is taken only when it answers the request on the wire (node, function, sizes,
//   echo, CRC) and the bus is in step with its node (LineSync): after a timeout or a garbled
//   reply, the node's next request waits behind a probe, and a late reply is never decoded as
//   the answer to another request, however late it comes;
// - a failing node never holds the line: a channel that asks again at once the node that has
//   just failed it waits, while other nodes use the line, until the others have had
//   kRetryWaitFactor times the line time of that failure; requests to other nodes go ahead
//   meanwhile. With no one else on the line it goes at once.
#include "platform/LineSync.h"
#include "platform/ModservIni.h"
#include "platform/RtuFrame.h"

#include "platform/SerialLine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

class QSocketNotifier;
class ModbusBus;

// ModbusErrorCode values the bus reports besides the device's exception codes 1, 2, 3.
namespace modbuscode {
constexpr qint16 IllegalFunction = 1, IllegalAddress = 2, IllegalValue = 3, SlaveBusy = 16, InvalidNode = 18;
constexpr qint16 AdapterInvalid = -1, ProtocolProblem = -2, NoResponse = -3, Timeout = -4;
constexpr qint16 SerialPort = -5;  // the port is missing or failed
}  // namespace modbuscode

class ModbusChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWords = 125;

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

private:
    friend class ModbusBus;
    explicit ModbusChannel(ModbusBus* bus);
    ModbusBus* m_bus;
    bool m_busy = false;
    // The node whose failure ended this channel's last transaction (0: it did not fail so).
    int16_t m_retryNode = 0;
    qint64 m_failedAtUs = 0, m_retryAtUs = 0;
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
    void setResponseTimeoutMs(int ms) { m_responseMs = ms; }
    // Our own limit for one transaction, above the reply timeout: ends a transaction whose
    // request could not even be written (a stalled port) and reopens the port.
    void setGuardMs(int ms) { m_guardMs = ms; }
    // A node that keeps failing gets at most one part in kRetryWaitFactor + 1 of a line that
    // others use.
    static constexpr int kRetryWaitFactor = 8;
    // Transactions put on the wire since the bus was made.
    quint64 sentCount() const { return m_sent; }
    // Bytes received while no request was waiting for them, or skipped as another's reply.
    quint64 discardedBytes() const { return m_discarded; }

private:
    friend class ModbusChannel;
    struct Txn {
        QPointer<ModbusChannel> channel;
        int16_t node, write, start, count;
        QVector<int16_t> data;
        bool probed = false;  // its node's probe was answered: it goes next
    };
    void submit(Txn&& t);
    void pump();
    bool writeFrame(const QByteArray& frame);
    void onWritable();
    bool ensureOpen();
    void closePort();
    void portFailed();
    void onReadyRead();
    void scan();
    void probeAnswered();
    qint64 retryWaitUntil(const Txn& t, qint64 now) const;
    void discardHead(qsizetype n);
    void fail(qint16 code, bool answeredWrongly = false);
    void finishCurrent(qint16 code, const rtu::Frame* reply = nullptr);
    void onDeadline();
    void onResponseTimeout();
    void onGuardExpired();
    void schedulePump(qint64 inMs);
    // Runs one of the bus's event handlers; the events it ended are emitted when it returns.
    template <typename F>
    void handle(F&& f);
    void emitDone();

    SerialSettings m_settings;
    SerialLine m_line;
    QSocketNotifier* m_readNote = nullptr;
    QSocketNotifier* m_writeNote = nullptr;
    QByteArray m_tx;  // the part of a request the line has not taken yet
    std::deque<Txn> m_queue;
    bool m_onWire = false;   // a transaction is being carried out
    bool m_waiting = false;  // its request is out and its reply expected
    Txn m_current{};
    rtu::Request m_request;  // on the wire: the transaction's own request or its node's probe
    bool m_probing = false;
    LineSync m_sync;
    qint64 m_sentAtUs = 0;           // when the request on the wire went out
    int m_lastSentNode = 0;          // node of the last request put on the wire
    qint64 m_runStartUs = 0;         // since then every request went to m_lastSentNode
    QByteArray m_rx;
    QElapsedTimer m_clock;
    qint64 nowUs() const { return m_clock.nsecsElapsed() / 1000; }
    qint64 m_lineQuietAt = 0;  // us on m_clock when the line may carry the next request
    // One timer for both limits of the transaction on the wire: whichever comes first ends it.
    // It is not stopped when a reply comes: it fires at most once per reply timeout and is set
    // again for the transaction then on the wire, so a fast line does not start and stop a
    // timer for every request.
    void armDeadline(qint64 inUs);
    QTimer m_deadline, m_pumpTimer;
    bool m_deadlineIsGuard = false;
    qint64 m_deadlineAt = 0;       // us on m_clock when the transaction on the wire has failed
    qint64 m_deadlineTimerAt = -1;  // us on m_clock when m_deadline fires; -1 while it is off
    struct Done {
        QPointer<ModbusChannel> channel;
        qint16 code = 0;
        bool write = false;
        int count = 0;  // words of a read
        std::array<int16_t, ModbusChannel::kMaxWords> words{};
        void emitOn() const;  // the channel's words, its busy flag and its one event
    };
    std::vector<Done> m_done;  // ended inside a handler, emitted when it returns
    int m_handlerDepth = 0;
    int m_responseMs = 1000;
    int m_guardMs = 2500;
    quint64 m_sent = 0;
    quint64 m_discarded = 0;
};
