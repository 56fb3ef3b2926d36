#pragma once
// Writing a profile into its controller: one header block, then one block per stage in use,
// each started 100 ms after the controller confirmed the block before, over the window's own
// channel of the station's bus. Every word is computed and checked before the first block goes
// out, so a value that does not fit stops the transfer before anything is sent.
//
// While a transfer runs commsCls::profWriteActive is set: the polling engine starts no read and
// the write queue sends nothing. GUI thread only; every end clears the flag.
#include "profilers/ProfileEditor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <cstdint>
#include <functional>

class ModbusChannel;

struct RegisterBlock {
    int startRegister = 0;
    QVector<int16_t> words;
};

struct DownloadPlan {
    QVector<RegisterBlock> blocks;  // the header first, then stages 0 .. total − 1
    QString error;                  // not empty: nothing may be sent
    QString errorTitle;             // a setpoint outside its loop's limits; empty for a value that does not fit
    bool ok() const { return error.isEmpty(); }
};

// The blocks for the target device: each loop's WriteMultiplier scales its setpoints, and every
// setpoint the controller receives must lie inside that loop's limits (loop 2 only on a device
// with two loops) as it is sent, rounded once. Every other word must lie in its range
// (stageranges) and every word must fit a register; otherwise the plan holds no block. Stage
// numbers and End SPs must have been set by StageProfile::numberStagesAndClearEndSp.
DownloadPlan planDownload(const StageProfile& profile, const DeviceProfileInfo& target);

// Whether a download may start: stop without a message, stop with one (title and text), or go.
struct DownloadGuard {
    bool stop = false;
    QString title, message;
};
// offline: Quillon SV register 1; status: T-Series register 133 or Quillon SV register 39.
DownloadGuard downloadGuard(ProfilerFamily f, bool simulation, int16_t offline, bool transferRunning,
                            const QString& fileName, int16_t status);

// Rounds half to even; false when the result does not fit a signed 16-bit register.
bool registerWord(double v, int16_t* out);

class ProfileDownload : public QObject {
    Q_OBJECT
public:
    // pollBusy: whether the polling engine's read is still on the wire.
    ProfileDownload(ModbusChannel* control, std::function<bool()> pollBusy, QObject* parent = nullptr);
    ~ProfileDownload() override;

    static constexpr int kBlockDelayMs = 100;

    bool running() const { return m_running; }
    // Starts the header block for node address `node`.
    void start(int node, const DownloadPlan& plan);
    // Stops without a message (the window goes away): the flag is cleared.
    void abandon();

signals:
    void stageStarted(int stagesStarted);
    void finished();
    void failed(const QString& message);

private:
    void onWritten();
    void nextStage();
    void onError(qint16 code);
    void end();
    void send(const RegisterBlock& b);

    QPointer<ModbusChannel> m_control;
    std::function<bool()> m_pollBusy;
    QTimer m_delay;
    QElapsedTimer m_confirmed;  // since the previous block was confirmed
    DownloadPlan m_plan;
    int m_next = 1;  // the block to send next
    int m_node = 1;
    bool m_running = false;
};
