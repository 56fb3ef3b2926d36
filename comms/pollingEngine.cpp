#include "comms/pollingEngine.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/ControllerType.h"
#include "comms/PollPlan.h"
#include "comms/replyDecoder.h"
#include "comms/scalingCls.h"
#include "core/LogCategories.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "platform/modbus/ModbusBus.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace {

// A failing step is skipped and the handler goes on with the next one.
template <typename F>
void step(F&& f) {
    try {
        f();
    } catch (const KestovaError& e) {
        qCDebug(lcComms) << "step skipped:" << e.failure().number << e.failure().description;
    } catch (...) {
        qCDebug(lcComms) << "step skipped";
    }
}
}  // namespace

pollingEngine::pollingEngine(ModbusChannel& readControl, ModbusChannel& writeControl, QObject* parent)
    : QObject(parent), Modctl1(readControl), Modctl2(writeControl), m_decode(&decodePollReply),
      m_format(&scalingCls::formatVals) {
    connect(&Modctl1, &ModbusChannel::readComplete, this, &pollingEngine::onReadComplete);
    connect(&Modctl1, &ModbusChannel::commError, this, &pollingEngine::onReadError);
    connect(&Modctl2, &ModbusChannel::writeComplete, this, &pollingEngine::onWriteComplete);
    connect(&Modctl2, &ModbusChannel::commError, this, &pollingEngine::onWriteError);
    connect(&Modctl1, &ModbusChannel::runEnded, this, [this] {
        m_plan.clear();
        m_sent.valid = false;
        afterRead();
    });
    m_release.setSingleShot(true);
    m_release.setTimerType(Qt::PreciseTimer);
    connect(&m_release, &QTimer::timeout, this, &pollingEngine::releaseTicks);
    // Positions, the device list or the mode changed from outside: a run planned on the old ones
    // starts no further read (the one on the wire ends as a read in flight always has).
    if (Services::exists() && svc().comms) connect(svc().comms.get(), &commsCls::pollingChanged, this, &pollingEngine::stopRun);
}

pollingEngine::~pollingEngine() {
    if (m_ticker) m_ticker->setStopHook({});
}

void pollingEngine::setTickTimer(PollTimer* t) {
    if (m_ticker) m_ticker->setStopHook({});
    m_ticker = t;
    if (t) t->setStopHook([this] { stopRun(); });
}

void pollingEngine::stopRun() {
    if (Modctl1.runActive()) Modctl1.stopRun();
}

void pollingEngine::tick() {
    commsCls& c = *svc().comms;
    if (c.addressCount <= 0) {
        // A scan of an empty list is complete; else Real Time Mode would leave it pending forever.
        c.devicesScanComplete = true;
        return;
    }
    if (c.profWriteActive) return;
    if (c.simActive) {
        fillSimulatedValues();
        return;
    }
    step([this] { sendPollRequest(); });
}

// Passes over listed devices that have no read request ("Not Used" or an unknown type), so
// that they never hold up the scan. False when no device of the list can be read.
bool pollingEngine::skipUnpolledDevices() {
    commsCls& c = *svc().comms;
    const ctrlDataCls& d = *svc().ctrlData;
    for (int tries = 0; tries <= c.addressCount; ++tries) {
        if (c.deviceReadCount < 0 || c.deviceReadCount >= c.addressCount) c.deviceReadCount = 0;
        const int16_t node = c.activeDeviceList.value(c.deviceReadCount);
        if (node < 1 || node > kDevices) return false;
        if (pollRequestFor(d.controllerType[node - 1], 0)) return true;
        ++c.deviceReadCount;
        c.deviceReadGroup = 0;
        wrapPosition();
    }
    return false;
}

void pollingEngine::sendPollRequest() {
    commsCls& c = *svc().comms;
    if (Modctl1.transactionBusy()) {
        m_tickOwed = true;  // served when the read in flight has been handled
        return;
    }
    if (c.activeDeviceList.value(0) < 1) return;
    if (!skipUnpolledDevices()) return;
    const int16_t node = c.activeDeviceList[c.deviceReadCount];
    const int16_t type = svc().ctrlData->controllerType[node - 1];
    if (astrelFamily(type) && (c.deviceReadGroup < 0 || c.deviceReadGroup > 2)) c.deviceReadGroup = 0;
    const int16_t group = astrelFamily(type) ? c.deviceReadGroup : 0;
    const auto req = pollRequestFor(type, group);
    if (!req) return;
    Modctl1.slaveAddress = node;
    Modctl1.registerArea = 3;
    Modctl1.startRegister = req->startRegister;
    Modctl1.registerCount = req->registerCount;
    Modctl1.writeMode = 0;
    if (!(m_ticker && m_ticker->isActive() && startRun(node, *req))) {
        if (!Modctl1.startTransaction()) return;
    }
    m_sent = Sent{true, static_cast<int16_t>(node - 1), type, group};
    if (m_ticker && m_ticker->isActive()) {
        m_sentAt.start();
        m_ticker->hold();
    }
}

// While the polling timer runs, the reads this tick and the next ones would send go to the bus as
// one run: the bus's own thread carries them, paced by the interval, and their events come in
// batches, each handled below as if its own tick had sent it. The first read is this tick's.
bool pollingEngine::startRun(int16_t node, const PollRequest& req) {
    const commsCls& c = *svc().comms;
    std::vector<PlannedRead> plan =
        planReads({c.deviceReadCount, c.deviceReadGroup, c.resetReadAdd, c.lastAryPosWritten}, c.activeDeviceList,
                  c.addressCount, svc().ctrlData->controllerType, kRunReads);
    if (plan.empty() || plan[0].node != node || plan[0].start != req.startRegister || plan[0].count != req.registerCount)
        return false;
    std::vector<RtuMaster::Read> reads;
    reads.reserve(plan.size());
    for (const PlannedRead& p : plan) reads.push_back({p.node, p.start, p.count});
    if (!Modctl1.startRun(reads, m_ticker->interval())) return false;
    m_plan.assign(plan.begin() + 1, plan.end());
    m_planFirst = true;
    m_ranRun = true;
    return true;
}

// A read of the run whose event has come: the tick that would have sent it is run now (without
// sending), and the read is taken as its own when it is the read that tick would send. False:
// the state has moved on (a mode, the list, a write's jump): the read is no longer the engine's.
bool pollingEngine::takeRunRead() {
    if (std::exchange(m_planFirst, false)) return true;  // sent by its tick itself
    if (m_plan.empty()) return true;                     // a transaction of its own
    const PlannedRead p = m_plan.front();
    m_plan.pop_front();
    commsCls& c = *svc().comms;
    bool same = false;
    if (c.addressCount > 0 && !c.profWriteActive && !c.simActive && c.activeDeviceList.value(0) >= 1 && skipUnpolledDevices()) {
        const int16_t node = c.activeDeviceList[c.deviceReadCount];
        const int16_t type = svc().ctrlData->controllerType[node - 1];
        if (astrelFamily(type) && (c.deviceReadGroup < 0 || c.deviceReadGroup > 2)) c.deviceReadGroup = 0;
        const int16_t group = astrelFamily(type) ? c.deviceReadGroup : 0;
        const auto req = pollRequestFor(type, group);
        same = req && node == p.node && req->startRegister == p.start && req->registerCount == p.count;
    }
    m_sent = Sent{true, p.device, p.type, p.group};
    if (same) return true;
    // Its words are still the device's as asked, and are decoded for what was asked; positions,
    // counts and the scan are the engine's and stay as they are.
    m_plan.clear();
    stopRun();
    return false;
}

void pollingEngine::wrapPosition() {
    commsCls& c = *svc().comms;
    if (c.deviceReadCount >= c.addressCount || c.deviceReadCount < 0) {
        c.deviceReadCount = 0;
        if (!c.devicesScanComplete) scanCompletion();
    }
}

void pollingEngine::scanCompletion() {
    svc().comms->devicesScanComplete = true;
    emit statusText(QStringLiteral("BRK Kestova:"));
    emit scanComplete();
}

void pollingEngine::onReadComplete() {
    commsCls& c = *svc().comms;
    const bool own = takeRunRead();
    const Sent sent = m_sent;
    m_sent.valid = false;
    if (c.simActive || !sent.valid) return afterRead();
    if (!own) {
        decodeReply(sent);
        return afterRead();
    }
    const int pos = c.deviceReadCount;
    // Decoded for what was asked, whatever the mode or the list became meanwhile.
    decodeReply(sent);
    if (astrelFamily(sent.type)) {
        const int16_t group = c.deviceReadGroup > 2 ? 0 : c.deviceReadGroup;
        if (group < 2) {
            c.deviceReadGroup = static_cast<int16_t>(group + 1);
        } else {
            c.deviceReadGroup = 0;
            if (pos >= 0 && pos < kDevices) c.commReadErrCount[pos] = 0;
            ++c.deviceReadCount;
        }
    } else {
        if (pos >= 0 && pos < kDevices) c.commReadErrCount[pos] = 0;
        ++c.deviceReadCount;
    }
    if (c.resetReadAdd) {
        c.resetReadAdd = false;
        c.deviceReadCount = c.lastAryPosWritten;
        c.deviceReadGroup = 0;
    } else {
        wrapPosition();
    }
    if (!c.devicesScanComplete) {
        step([&c, this] {
            const int16_t node = c.activeDeviceList.value(c.deviceReadCount);
            const QString name = node >= 1 && node <= kDevices ? svc().ctrlData->deviceNames[node - 1] : QString();
            emit statusText(QStringLiteral("Application Scanning Device ") + QString::number(c.deviceReadCount + 1) +
                            QStringLiteral(". Device Name ") + name);
        });
    }
    afterRead();
}

void pollingEngine::decodeReply(const Sent& sent) {
    step([&] {
        // The reply's words into a buffer the engine keeps: no allocation per reply.
        const int n = std::clamp<int>(Modctl1.registerCount, 0, ModbusChannel::kMaxWords);
        m_words.resize(n);
        std::copy_n(Modctl1.wordData(), n, m_words.data());
        m_decode(sent.device, sent.type, sent.group, m_words);
    });
}

void pollingEngine::afterRead() {
    // More reads of the run are on their way: their events come as they end.
    if (Modctl1.runActive()) return;
    m_plan.clear();
    m_planFirst = false;
    const bool owed = std::exchange(m_tickOwed, false);
    // A stopped timer (project load, Device Setup, exit) owes nothing any more.
    if (!m_ticker || !m_ticker->isActive()) return;
    if (!m_ticker->held()) {
        if (owed) tick();
        return;
    }
    // After a run the bus keeps the interval after its last read itself.
    const qint64 due = std::exchange(m_ranRun, false) ? 0 : m_ticker->interval() - m_sentAt.elapsed();
    if (due > 0) return m_release.start(static_cast<int>(due));
    releaseTicks();
}

void pollingEngine::releaseTicks() {
    if (!m_ticker || !m_ticker->held()) return;
    // The owed tick runs while the ticks are still held: when it sends, they stay held, and the
    // timer is not started only to be stopped again.
    tick();
    if (!Modctl1.transactionBusy()) m_ticker->release();
}

void pollingEngine::onReadError(qint16 errorCode) {
    commsCls& c = *svc().comms;
    const bool own = takeRunRead();
    m_sent.valid = false;
    if (!own) return afterRead();
    const int pos = c.deviceReadCount;
    step([&] {
        if (pos < 0 || pos >= kDevices) return;
        if (++c.commReadErrCount[pos] > 2) {
            c.commReadErrCount[pos] = 0;
            // Names the node at the current position.
            const int node = pos < c.activeDeviceList.size() ? c.activeDeviceList[pos] : -1;
            svc().error->writeErrorToLogger(errorCode, node);
        }
    });
    if (c.resetReadAdd) {
        c.resetReadAdd = false;
        c.deviceReadCount = c.lastAryPosWritten;
    } else {
        ++c.deviceReadCount;
    }
    wrapPosition();
    c.deviceReadGroup = 0;
    afterRead();
}

void pollingEngine::onWriteComplete() {
    Services& s = svc();
    commsCls& c = *s.comms;
    step([&] {
        const int dev = c.lastAddWritten;
        if (dev < 0 || dev >= kDevices || !astrelFamily(s.ctrlData->controllerType[dev])) return;
        const int reg = c.lastRegWritten;
        if (reg >= 61 && reg <= 104) {
            const int row = dev * kTagsPerDevice + reg - 60;
            c.tag(tagcol::LiveValue, row) = m_format(c.lastValWritten, row);
        } else if (reg >= 0 && reg < kRawWords) {
            c.rawRegisterImage[dev][reg] = c.lastValWritten;
        }
    });
    c.lastWriteComplete = false;
    c.resetReadAdd = true;
    c.writeFinished();
}

void pollingEngine::onWriteError(qint16 errorCode) {
    commsCls& c = *svc().comms;
    c.lastWriteComplete = false;
    step([&] { c.writeFailed(errorCode); });
    step([&] { c.writeErrorAlert(errorCode); });
    c.writeFinished();
}

void pollingEngine::fillSimulatedValues() {
    Services& s = svc();
    commsCls& c = *s.comms;
    if (c.activeDeviceList.value(0) < 1) return;
    if (c.deviceReadCount < 0 || c.deviceReadCount >= c.addressCount) c.deviceReadCount = 0;
    const int16_t node = c.activeDeviceList.value(c.deviceReadCount);
    try {
        if (node >= 1 && node <= kDevices) {
            const int first = s.ctrlData->valPos[node - 1];
            QRandomGenerator* rng = QRandomGenerator::global();
            for (int k = 0; k < kTagsPerDevice; ++k)
                c.tag(tagcol::LiveValue, first + k) = static_cast<float>(rng->bounded(1, 101));
        }
    } catch (const KestovaError& e) {
        s.error->errorToUser(QStringLiteral("getgControllerValuesFakeProcedure"), e.failure());
    }
    if (++c.deviceReadCount >= c.addressCount) c.deviceReadCount = 0;
}
