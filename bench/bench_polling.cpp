// The polling loop at its shortest tick against the controller simulator on a pty, compared in
// the same run with a back-to-back read loop on libmodbus over the same registers (plus the
// line's silent interval t3.5, which the station keeps and libmodbus does not), and with mbpoll
// at the smallest pause between polls that it accepts. Also the station's CPU per completed
// request, and what a silent node costs per visit. These are the poll loop alone, in process; the
// whole station against a libmodbus master process is bench/poll_cost.py.
#include "app/createServices.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/pollingEngine.h"
#include "core/Services.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/widgets/MsgBox.h"
#include "platform/modbus/RtuFrame.h"
#include "support/ControllerSim.h"
#include "LibmodbusLoop.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <ctime>
#include <vector>
#include <memory>

namespace {
constexpr int kWindowMs = 3000;
// The sides run in turns, this many rounds, and each figure is the median of its rounds: on a
// shared machine the load moves between runs, so a single run of each side says little.
constexpr int kRounds = 7;

// Runs the event loop without pauses (QTest::qWait sleeps between its rounds).
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}


// The station's services and poll loop (bus, read and write controls, engine, tick timer).
struct PollRig {
    Services s;
    std::unique_ptr<ModbusBus> bus;
    std::unique_ptr<pollingEngine> engine;
    PollTimer tick;
    int done = 0, failed = 0;

    PollRig(const SerialSettings& serial, const QList<QPair<int, int16_t>>& devices, int intervalMs) {
        Services::setCurrent(&s);
        createServices(s);
        msg::setHandler([](const msg::Request& r) { return msg::defaultAnswer(r.style); });
        for (const auto& [node, type] : devices) {
            s.ctrlData->controllerOn[node - 1] = true;
            s.ctrlData->controllerType[node - 1] = type;
        }
        s.ctrlData->activateControllers();
        bus = std::make_unique<ModbusBus>(serial);
        ModbusChannel* read = bus->channel();
        ModbusChannel* write = bus->channel();
        s.comms->modbusWriteControl = write;
        engine = std::make_unique<pollingEngine>(*read, *write);
        QObject::connect(read, &ModbusChannel::readComplete, [this] { ++done; });
        QObject::connect(read, &ModbusChannel::commError, [this] { ++failed; });
        tick.setInterval(intervalMs);
        QObject::connect(&tick, &QTimer::timeout, engine.get(), &pollingEngine::tick);
        engine->setTickTimer(&tick);  // as the main window wires its comms timer
        tick.start();
    }
    ~PollRig() {
        tick.stop();
        runFor(100);
        engine.reset();
        bus.reset();
        msg::setHandler({});
        Services::setCurrent(nullptr);
    }
};

struct StationFigures {
    double msPerRequest = 0, cpuMsPerRequest = 0;
};

// Each figure's own median over the rounds.
StationFigures median(const std::vector<StationFigures>& runs) {
    std::vector<double> ms, cpu;
    for (const StationFigures& f : runs) {
        ms.push_back(f.msPerRequest);
        cpu.push_back(f.cpuMsPerRequest);
    }
    const auto mid = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    return {mid(ms), mid(cpu)};
}

// The station polling one 530 Series device (registers 129..142) with a 1 ms tick.
StationFigures stationRun(ControllerSim& sim) {
    PollRig rig(sim.settings(), {{1, 2}}, 1);
    runFor(300);  // port open and first replies
    const int before = rig.done;
    const double cpu0 = processCpuSeconds();
    QElapsedTimer t;
    t.start();
    runFor(kWindowMs);
    const double wallMs = double(t.elapsed());
    const double cpuMs = (processCpuSeconds() - cpu0) * 1000.0;
    const int n = rig.done - before;
    if (n <= 0) return {};
    return {wallMs / n, cpuMs / n};
}

StationFigures libmodbusRun(ControllerSim& sim, bool keepT35 = false) {
    const LoopFigures f = libmodbusLoop(sim.settings(), kWindowMs, keepT35);
    return {f.msPerRequest, f.cpuMsPerRequest};
}

// Milliseconds per request of mbpoll with a pause of pauseMs between its polls.
double mbpollMsPerRequest(ControllerSim& sim, int pauseMs) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("mbpoll"), {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-a"), QStringLiteral("1"),
                                       QStringLiteral("-r"), QStringLiteral("129"), QStringLiteral("-c"), QStringLiteral("14"),
                                       QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-b"), QStringLiteral("19200"),
                                       QStringLiteral("-P"), QStringLiteral("none"), QStringLiteral("-l"), QString::number(pauseMs),
                                       sim.stationPort()});
    if (!p.waitForStarted(3000)) return 0;
    runFor(300);
    const qsizetype before = sim.requestCount();
    QElapsedTimer t;
    t.start();
    runFor(kWindowMs);
    const qsizetype after = sim.requestCount();
    const double ms = double(t.elapsed());
    const bool alive = p.state() == QProcess::Running;
    p.terminate();
    if (!p.waitForFinished(3000)) p.kill();
    return alive && after > before ? ms / double(after - before) : 0;
}

void BM_PollRequestAgainstLibmodbus(benchmark::State& state) {
    QStandardPaths::setTestModeEnabled(true);
    ControllerSim sim(QStringLiteral("1:2"));
    if (!sim.ready()) {
        state.SkipWithError("controller simulator did not start");
        return;
    }
    for (auto _ : state) {
        std::vector<StationFigures> st, lm, lmT35;
        std::vector<double> ratios;  // CPU per request against libmodbus keeping t3.5, round by round
        for (int r = 0; r < kRounds; ++r) {
            st.push_back(stationRun(sim));
            lm.push_back(libmodbusRun(sim));
            lmT35.push_back(libmodbusRun(sim, true));
            if (lmT35.back().cpuMsPerRequest > 0) ratios.push_back(st.back().cpuMsPerRequest / lmT35.back().cpuMsPerRequest);
        }
        std::sort(ratios.begin(), ratios.end());
        const StationFigures station = median(st);
        const StationFigures libmodbus = median(lm);
        const StationFigures libmodbusT35 = median(lmT35);
        const double lib = libmodbus.msPerRequest;
        const double mbpoll = mbpollMsPerRequest(sim, 10);  // the smallest pause mbpoll accepts
        if (station.msPerRequest <= 0 || lib <= 0) {
            state.SkipWithError("a side completed no request");
            return;
        }
        const double t35 = rtu::silentIntervalUs(sim.settings().baud) / 1000.0;
        state.SetIterationTime((3.0 * kRounds * kWindowMs + kWindowMs) / 1000.0);
        state.counters["station_ms_per_req"] = station.msPerRequest;
        state.counters["station_cpu_ms_per_req"] = station.cpuMsPerRequest;
        state.counters["libmodbus_ms_per_req"] = lib;
        // What the pty and the kernel cost any master per request.
        state.counters["libmodbus_cpu_ms_per_req"] = libmodbus.cpuMsPerRequest;
        state.counters["t35_ms"] = t35;
        // The same loop sleeping t3.5 after each reply: what keeping the silent interval costs any
        // master on this machine (one more wake-up per request).
        state.counters["libmodbus_t35_cpu_ms_per_req"] = libmodbusT35.cpuMsPerRequest;
        // The goal: at most 1.5 (median of the rounds, and their range).
        state.counters["ratio_station_cpu_to_libmodbus_t35"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
        state.counters["ratio_station_cpu_to_libmodbus_t35_min"] = ratios.empty() ? 0 : ratios.front();
        state.counters["ratio_station_cpu_to_libmodbus_t35_max"] = ratios.empty() ? 0 : ratios.back();
        state.counters["ratio_station_to_libmodbus_plus_t35"] = station.msPerRequest / (lib + t35);
        state.counters["mbpoll_l10_ms_per_req"] = mbpoll;
        state.counters["ratio_station_to_mbpoll_l10"] = mbpoll > 0 ? station.msPerRequest / mbpoll : 0;
    }
}
BENCHMARK(BM_PollRequestAgainstLibmodbus)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// What a silent node costs per visit: the time from its request (after the first failure, its
// probe) to the next request on the line, at the default 300 ms tick, against one reply timeout
// plus t3.5, alone on the line or among others.
void silentNodeCost(benchmark::State& state, const QString& nodes, const QList<QPair<int, int16_t>>& devices) {
    QStandardPaths::setTestModeEnabled(true);
    ControllerSim sim(nodes);
    if (!sim.ready() || sim.command(QStringLiteral("silent 1 on")) != QStringLiteral("ok")) {
        state.SkipWithError("controller simulator did not start");
        return;
    }
    for (auto _ : state) {
        const qsizetype mark = sim.requestCount();
        {
            PollRig rig(sim.settings(), devices, 300);
            runFor(devices.size() == 1 ? 8500 : 4500);
        }
        const QList<QJsonObject> log = sim.requests().mid(mark);
        double sum = 0;
        int visits = 0;
        for (qsizetype i = 0; i + 1 < log.size(); ++i) {
            if (log[i][QStringLiteral("node")].toInt() != 1) continue;
            sum += log[i + 1][QStringLiteral("t")].toDouble() - log[i][QStringLiteral("t")].toDouble();
            ++visits;
        }
        if (visits == 0) {
            state.SkipWithError("the silent node was never asked twice");
            return;
        }
        const double ms = 1000.0 * sum / visits;
        const double t35 = rtu::silentIntervalUs(sim.settings().baud) / 1000.0;
        const double expected = 1000.0 + t35;
        state.SetIterationTime(ms / 1000.0);
        state.counters["ms_per_visit"] = ms;
        state.counters["expected_ms"] = expected;
        state.counters["ratio_to_expected"] = ms / expected;
        state.counters["visits"] = visits;
    }
}

void BM_SilentNodeAloneOnTheLine(benchmark::State& state) { silentNodeCost(state, QStringLiteral("1:2"), {{1, 2}}); }
BENCHMARK(BM_SilentNodeAloneOnTheLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SilentNodeAmongFour(benchmark::State& state) {
    silentNodeCost(state, QStringLiteral("1-4:2"), {{1, 2}, {2, 2}, {3, 2}, {4, 2}});
}
BENCHMARK(BM_SilentNodeAmongFour)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
