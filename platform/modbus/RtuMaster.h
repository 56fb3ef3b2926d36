#pragma once
// The Modbus RTU master loop of the station's bus, on a thread of its own: it owns the serial
// line and carries the transactions the GUI thread hands it, one at a time on the wire, keeping
// the silent interval t3.5, each request's reply timeout and our own guard, the line's step with
// every node (LineSync) and the retry waits of failing nodes. It sleeps in ppoll on the line and a
// wake-up descriptor with nanosecond deadlines (the silent interval after a reply in a plain
// sleep), so a request costs the line's own system calls. A port that is missing, can not be
// opened, is not a terminal or goes away fails the transaction that needs it, and is opened again
// no sooner than a second after the last try: a dead port costs what a silent node costs.
//
// Threading contract:
// - every public member is called from one thread, the owner's (the GUI thread); the loop runs on
//   its own thread and touches nothing of the owner but what passes through the members below;
// - submit(), startRun(), stopRun() and dropChannel() hand work over and return at once;
// - each submitted transaction and each read of a run ends in exactly one Result, in the order
//   they ended on the wire; take() hands them to the owner, who delivers the events. notifyFd()
//   becomes readable when results wait: at once for an ordinary transaction and for the end of a
//   run, at most kBatchMs after a run's read ended otherwise (the owner wakes once per batch);
// - a run is a channel's list of reads carried one after the other, each no sooner than the
//   interval after that channel's previous read went out; every other transaction goes first.
//   It stops at its first failed read, when a transaction of another channel has ended (what
//   follows may then differ: the owner decides again), on stopRun(), or when done; its last
//   read's result says so (runEnds), or a RunEnded result when none was on the wire.
#include "platform/modbus/LineSync.h"
#include "platform/modbus/ModservIni.h"
#include "platform/modbus/RtuFrame.h"
#include "platform/modbus/SerialLine.h"

#include <QByteArray>
#include <QVector>

#include <array>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// ModbusErrorCode values the bus reports besides the device's exception codes 1, 2, 3.
namespace modbuscode {
constexpr qint16 IllegalFunction = 1, IllegalAddress = 2, IllegalValue = 3, SlaveBusy = 16, InvalidNode = 18;
constexpr qint16 AdapterInvalid = -1, ProtocolProblem = -2, NoResponse = -3, Timeout = -4;
constexpr qint16 SerialPort = -5;  // the port is missing or failed
}  // namespace modbuscode

class RtuMaster {
public:
    static constexpr int kMaxWords = 125;
    // A node that keeps failing gets at most one part in kRetryWaitFactor + 1 of a line that
    // others use.
    static constexpr int kRetryWaitFactor = 8;
    // Results of a run's reads wait at most this long for the owner (one wake-up per batch).
    static constexpr int kBatchMs = 100;

    struct Job {
        int channel = 0;
        int16_t node = 0, write = 0, start = 0, count = 0;  // register counted from 1
        QVector<int16_t> data;                               // the words of a write
    };
    struct Read {
        int16_t node = 0, start = 0, count = 0;
    };
    struct Result {
        enum Kind { Ended, RunEnded };  // a transaction's end; a run stopped with none on the wire
        Kind kind = Ended;
        int channel = 0;
        qint16 code = 0;  // 0 done, else the ModbusErrorCode
        bool write = false;
        int run = -1;  // the index of the run's read it ends, -1 for an ordinary transaction
        bool runEnds = false;
        int count = 0;  // words of a read
        std::array<int16_t, kMaxWords> words{};
    };

    explicit RtuMaster(const SerialSettings& settings);
    ~RtuMaster();  // stops the loop and closes the line; results not taken are dropped
    RtuMaster(const RtuMaster&) = delete;
    RtuMaster& operator=(const RtuMaster&) = delete;

    void submit(Job&& job);
    void startRun(int channel, std::vector<Read> reads, int intervalMs);
    void stopRun(int channel);
    // The channel is gone: its queued transactions and its run are dropped unsaid.
    void dropChannel(int channel);

    int notifyFd() const { return m_notifyFd; }
    // When notifyFd() became readable: then take() the results, oldest first, until it gives false.
    void beginTaking();
    bool take(Result& out);

    void setResponseTimeoutMs(int ms) { m_responseMs = ms; }
    void setGuardMs(int ms) { m_guardMs = ms; }
    quint64 sentCount() const { return m_sent; }
    quint64 discardedBytes() const { return m_discarded; }

private:
    struct Current {
        Job job;
        bool runRead = false;
        int runIndex = -1;
        bool probed = false;  // its node's probe was answered
    };
    struct Run {
        int channel = 0;
        std::vector<Read> reads;
        size_t next = 0;
        int64_t intervalUs = 0;
        bool stopping = false;
        bool readOnWire = false;
    };
    struct Retry {
        int channel = 0;
        int16_t node = 0;
        int64_t failedAtUs = 0, retryAtUs = 0;
    };
    struct Command {
        enum Kind { StartRun, StopRun, Drop } kind;
        Run run;
    };

    void loop();
    bool takeInbox();
    void startNext(int64_t now);
    int64_t retryWaitUntil(const Job& j, bool probed, int64_t now) const;
    bool ensureOpen();
    void closeLine();
    void lineFailed();
    void send();
    void onReadable(bool hungUp);
    void onWritable();
    void scan();
    void probeAnswered();
    // keep: the request's reply may still come (not when the bookkeeping has kept it already).
    void fail(qint16 code, bool keep = true);
    void onDeadline();
    void finish(qint16 code, const rtu::Frame* reply = nullptr);
    void endRun(Run& r, bool withResult);
    void push(Result&& r, bool batch);
    void notifyOwner();
    // Sleeps until wakeUs or until the line or the owner has something; sleepOnly: a plain sleep.
    void waitUntil(int64_t wakeUs, bool sleepOnly);
    Run* runOf(int channel);
    Retry* retryOf(int channel);
    int64_t& lastReadSent(int channel);

    // Shared with the owner, under m_lock.
    std::mutex m_lock;
    std::vector<Job> m_inbox;
    std::vector<Command> m_commands;
    std::vector<Result> m_results;
    bool m_stop = false;
    bool m_notified = false;       // the owner has been told and has not taken everything since
    std::atomic<bool> m_handed{false};  // work or a stop handed over since the loop last looked
    std::atomic<int64_t> m_sleepUntilUs{0};  // the loop sleeps till then (0: awake)
    bool m_sleepsForReply = false;

    // The owner's: results taken out, and how many of them it has had.
    std::vector<Result> m_taking;
    size_t m_taken = 0;

    std::atomic<int> m_responseMs{1000}, m_guardMs{2500};
    std::atomic<quint64> m_sent{0}, m_discarded{0};
    int m_wakeFd = -1, m_notifyFd = -1;

    // The loop's own.
    SerialSettings m_settings;
    SerialLine m_line;
    LineSync m_sync;
    // Bytes read from the line and not taken yet, in storage kept from one reply to the next.
    struct Input {
        std::array<char, 1024> buf;
        qsizetype len = 0;
        void drop(qsizetype n) {
            len = n < len ? len - n : 0;
            if (len > 0) std::memmove(buf.data(), buf.data() + n, size_t(len));
        }
    };
    Input m_rx;
    QByteArray m_tx, m_frame;
    const int64_t m_silentUs;  // t3.5 at the line's rate
    std::deque<Job> m_queue;
    std::vector<Run> m_runs;
    std::vector<Retry> m_retries;
    std::vector<std::pair<int, int64_t>> m_lastReadSent;  // channel -> us of its last read
    Current m_current;
    std::optional<Current> m_afterProbe;  // its probe was answered: it goes next
    int64_t m_nextTryUs = 0;              // when something queued may go (nothing on the wire)
    int64_t m_reopenAtUs = 0;             // the port is not opened again before then
    bool m_lineUnwatched = false;         // the loop slept without watching the line
    bool m_onWire = false;   // a transaction is being carried out
    bool m_waiting = false;  // its request is out and its reply expected
    bool m_probing = false;
    rtu::Request m_request;  // on the wire: the transaction's own request or its node's probe
    int64_t m_lineQuietAt = 0, m_sentAtUs = 0, m_deadlineAt = 0;
    bool m_deadlineIsGuard = false;
    int m_lastSentNode = 0;
    int64_t m_runStartUs = 0;   // since then every request went to m_lastSentNode
    int64_t m_batchDueUs = 0;   // when run results not yet told must be told (0: none)

    std::thread m_thread;
};
