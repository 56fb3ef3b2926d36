// The polling loop at its shortest interval against the controller simulator, compared in the
// same run with mbpoll reading the same registers from the same simulator.
#include "app/createServices.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/pollingEngine.h"
#include "core/Services.h"
#include "platform/ModbusBus.h"
#include "platform/MsgBox.h"
#include "support/ControllerSim.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

namespace {
constexpr int kWindowMs = 4000;

// Runs the event loop without pauses (QTest::qWait sleeps between its rounds).
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Requests per second the station's poll achieves with a 1 ms tick.
double stationRate(ControllerSim& sim) {
    Services s;
    Services::setCurrent(&s);
    createServices(s);
    msg::setHandler([](const msg::Request& r) { return msg::defaultAnswer(r.style); });
    s.ctrlData->controllerOn[0] = true;
    s.ctrlData->controllerType[0] = 2;  // 530 Series: registers 129..142
    s.ctrlData->activateControllers();
    double rate = 0;
    {
        ModbusBus bus(sim.settings());
        ModbusChannel* read = bus.channel();
        ModbusChannel* write = bus.channel();
        s.comms->modbusWriteControl = write;
        pollingEngine engine(*read, *write);
        int done = 0;
        QObject::connect(read, &ModbusChannel::readComplete, [&] { ++done; });
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &engine, &pollingEngine::tick);
        tick.start();
        runFor(300);  // port open and first replies
        const int before = done;
        QElapsedTimer t;
        t.start();
        runFor(kWindowMs);
        rate = (done - before) * 1000.0 / double(t.elapsed());
        tick.stop();
        runFor(100);
    }
    msg::setHandler({});
    Services::setCurrent(nullptr);
    return rate;
}

// Requests per second of mbpoll polling the same registers as fast as it allows (-l 11 ms).
double mbpollRate(ControllerSim& sim) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("mbpoll"), {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-a"), QStringLiteral("1"),
                                       QStringLiteral("-r"), QStringLiteral("129"), QStringLiteral("-c"), QStringLiteral("14"),
                                       QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-b"), QStringLiteral("19200"),
                                       QStringLiteral("-P"), QStringLiteral("none"), QStringLiteral("-l"), QStringLiteral("11"),
                                       sim.stationPort()});
    if (!p.waitForStarted(3000)) return 0;
    runFor(300);
    const qsizetype before = sim.requestCount();
    QElapsedTimer t;
    t.start();
    runFor(kWindowMs);
    const qsizetype after = sim.requestCount();
    const double rate = (after - before) * 1000.0 / double(t.elapsed());
    p.terminate();
    if (!p.waitForFinished(3000)) p.kill();
    return rate;
}

void BM_PollLoopAgainstMbpoll(benchmark::State& state) {
    QStandardPaths::setTestModeEnabled(true);
    ControllerSim sim(QStringLiteral("1:2"));
    if (!sim.ready()) {
        state.SkipWithError("controller simulator did not start");
        return;
    }
    for (auto _ : state) {
        const double station = stationRate(sim);
        const double mbpoll = mbpollRate(sim);
        state.SetIterationTime(2.0 * kWindowMs / 1000.0);
        state.counters["station_req_per_s"] = station;
        state.counters["mbpoll_req_per_s"] = mbpoll;
        state.counters["ratio_station_to_mbpoll"] = mbpoll > 0 ? station / mbpoll : 0;
        // Wire time of the same frames on a real line at 19200 baud, 10 bits a character:
        // request 8 bytes, reply 3 + 28 + 2 bytes, plus 3.5 characters of silence after each.
        const double wireS = (8 + 33 + 7) * 10.0 / 19200.0;
        state.counters["wire_limit_req_per_s"] = 1.0 / wireS;
    }
}
BENCHMARK(BM_PollLoopAgainstMbpoll)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}  // namespace
