#pragma once
// The polling engine: one read per tick of the comms timer on the read control, each reply
// decoded for the device, family and group the request was sent for; failure counting,
// end of scan, scan text, the jump back to a written device; and the completion handling of
// the write control that the write queue of commsCls waits on. All state lives in commsCls.
//
// GUI thread only. The two controls report each transaction exactly once (ModbusBus).
//
// Ticks of the polling timer are held while the read a tick sent is in flight. Once that read
// has been handled, the next tick comes one interval after the tick that sent it, or at once
// when that moment has passed (the bus still keeps the line's silent interval): a slow or
// silent device costs its own reply time and not a wait for the next tick on top, requests
// never go out faster than one per interval, and no tick wakes the station only to find the
// read control busy.
//
// While the timer runs, a tick hands the bus the reads it and the next ticks would send (a run,
// PollPlan), which the bus's own thread carries at the interval; their events come in batches
// and each is handled as if its own tick had sent it, in the same order, with the same skips,
// wraps, failures and jumps. A read that is no longer the one its tick would send (a write's
// jump, a new list, another mode) is decoded for what was asked and moves nothing; the run
// stops then, at a failure, when another transaction ended, and when the timer stops.
#include <QObject>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include "comms/PollPlan.h"
#include "comms/PollTimer.h"
#include <QVector>

#include <cstdint>
#include <deque>
#include <functional>

class ModbusChannel;
struct PollRequest;

class pollingEngine : public QObject {
    Q_OBJECT
public:
    // decodePollReply's shape: device index, ControllerType, group, the words read.
    using Decoder = std::function<void(int16_t, int16_t, int16_t, const QVector<int16_t>&)>;
    // scalingCls::formatVals' shape: raw word, tagDatabase row.
    using Formatter = std::function<QVariant(int16_t, int)>;

    pollingEngine(ModbusChannel& readControl, ModbusChannel& writeControl, QObject* parent = nullptr);
    ~pollingEngine() override;

    // The comms timer tick.
    void tick();
    // The timer whose ticks call tick(); the engine holds its ticks while a read is in flight.
    // While it runs, reads go to the bus as runs (see startRun); one tick() of a stopped timer
    // sends one read.
    void setTickTimer(PollTimer* t);
    // Simulation: random whole numbers 1..100 into the LiveValue rows of one device per tick.
    void fillSimulatedValues();

    // Replace the family decoding and the loop-value scaling (tests).
    void setDecoder(Decoder d) { m_decode = std::move(d); }
    void setFormatter(Formatter f) { m_format = std::move(f); }

    ModbusChannel& Modctl1;  // reads
    ModbusChannel& Modctl2;  // writes (modbusWriteControl)

signals:
    // Panel 1 of the main window's status bar.
    void statusText(const QString& text);
    // Every switched-on device has been read once since the scan began.
    void scanComplete();

private:
    void sendPollRequest();
    bool startRun(int16_t node, const PollRequest& req);
    bool takeRunRead();
    void stopRun();
    bool skipUnpolledDevices();
    void wrapPosition();
    void scanCompletion();
    void onReadComplete();
    void onReadError(qint16 errorCode);
    void onWriteComplete();
    void onWriteError(qint16 errorCode);
    void afterRead();
    void releaseTicks();

    struct Sent {
        bool valid = false;
        int16_t device = 0, type = 0, group = 0;
    };
    void decodeReply(const Sent& sent);
    Sent m_sent;  // the read on the wire
    // A run's reads after the first, as planned; their events come in this order.
    static constexpr int kRunReads = 64;
    std::deque<PlannedRead> m_plan;
    bool m_planFirst = false;  // the next event is the run's first read, sent by its own tick
    bool m_ranRun = false;
    QVector<int16_t> m_words;  // the words of the reply being decoded
    Decoder m_decode;
    Formatter m_format;
    QPointer<PollTimer> m_ticker;
    QElapsedTimer m_sentAt;   // since the tick that sent the read in flight
    QTimer m_release;         // the next tick, when it is not due yet
    bool m_tickOwed = false;  // a tick came while the read control was busy
};
