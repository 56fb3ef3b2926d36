// What a dead line costs the whole station at the default 300 ms tick: the port missing, the line
// lost while polling (the pty's socat killed), and, as the reference, the same devices silent on
// a live line (a silent node costs one reply timeout per visit). CPU share of one core per second
// of wall time, failed polls and Kestova Logger rows per second, memory growth. The station is
// the main window with the demo's five devices, its error window loaded and the failure beep on.
#include "app/createServices.h"
#include "app/frmMain.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "core/frmLogger.h"
#include "alarms/alarmCls.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/widgets/MsgBox.h"
#include "support/ControllerSim.h"
#include "LibmodbusLoop.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {
constexpr int kWindowMs = 30000;  // two full rounds of every third failure of the five devices
const char* const kDemoNodes = "1:0,2:2,3:8,4:18,5:14";

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double rssMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

struct Figures {
    double cpuPercent = 0, failuresPerS = 0, rowsPerS = 0, rssMbPerMin = 0;
};

enum class Line { Missing, Lost, Silent };

// The station polling the demo's devices on `port` for the window, after `before` ran at start.
Figures station(const QString& port, const std::function<void()>& before) {
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("Modserv.ini")));
    if (!ini.open(QIODevice::WriteOnly)) return {};
    ini.write("[MODSERV]\r\nCOM:=0\r\nPORT:=" + QFile::encodeName(port) + "\r\nBAUD:=19200\r\nPARITY:=N\r\n");
    ini.close();
    qputenv("KESTOVA_MODSERV_INI", QFile::encodeName(ini.fileName()));

    Services s;
    Services::setCurrent(&s);
    createServices(s);
    s.fileIo->defaultFilePath = dir.path();
    msg::setHandler([](const msg::Request& r) { return msg::defaultAnswer(r.style); });
    for (const QString& item : QString::fromLatin1(kDemoNodes).split(QLatin1Char(','))) {
        const int node = item.section(QLatin1Char(':'), 0, 0).toInt();
        s.ctrlData->controllerOn[node - 1] = true;
        s.ctrlData->controllerType[node - 1] = int16_t(item.section(QLatin1Char(':'), 1).toInt());
        s.ctrlData->deviceNames[node - 1] = QStringLiteral("Device %1").arg(node);
        s.ctrlData->valPos[node - 1] = int16_t((node - 1) * kTagsPerDevice);
    }
    s.ctrlData->activateControllers();
    s.alarm->comErrorBeep = true;
    auto* main = new frmMain;
    s.shell = main;
    s.logger = new frmLogger;
    main->addChild(s.logger);
    main->show();
    s.logger->showMinimized();
    int failures = 0;
    QObject::connect(main->Modctl1, &ModbusChannel::commError, [&failures] { ++failures; });
    main->commsTimer.setInterval(300);
    main->commsTimer.start();
    main->guiTimer.start();
    runFor(3000);
    before();
    runFor(1000);

    const int failures0 = failures, rows0 = s.logger->errorGrid->rowCount();
    const double rss0 = rssMb(), cpu0 = processCpuSeconds();
    QElapsedTimer t;
    t.start();
    runFor(kWindowMs);
    const double wall = double(t.elapsed()) / 1000.0;
    Figures f;
    f.cpuPercent = 100.0 * (processCpuSeconds() - cpu0) / wall;
    f.failuresPerS = (failures - failures0) / wall;
    f.rowsPerS = (s.logger->errorGrid->rowCount() - rows0) / wall;
    f.rssMbPerMin = (rssMb() - rss0) * 60.0 / wall;
    main->commsTimer.stop();
    main->guiTimer.stop();
    runFor(200);
    delete main;
    s.logger = nullptr;
    msg::setHandler({});
    Services::setCurrent(nullptr);
    return f;
}

void report(benchmark::State& state, const Figures& f, const Figures& silent) {
    state.SetIterationTime(kWindowMs / 1000.0);
    state.counters["cpu_percent_of_core"] = f.cpuPercent;  // the goal: under 10
    state.counters["failed_polls_per_s"] = f.failuresPerS;
    state.counters["logger_rows_per_s"] = f.rowsPerS;
    state.counters["rss_mb_per_min"] = f.rssMbPerMin;
    state.counters["silent_cpu_percent_of_core"] = silent.cpuPercent;
    state.counters["silent_failed_polls_per_s"] = silent.failuresPerS;
    state.counters["silent_logger_rows_per_s"] = silent.rowsPerS;
    // Against the same devices silent on a live line: what a dead line should cost.
    if (silent.cpuPercent > 0) state.counters["cpu_ratio_to_silent"] = f.cpuPercent / silent.cpuPercent;
}

Figures silentDevices() {
    ControllerSim sim(QString::fromLatin1(kDemoNodes), {QStringLiteral("--preset")});
    if (!sim.ready()) return {};
    return station(sim.stationPort(), [&sim] { sim.command(QStringLiteral("silent all on")); });
}

void BM_DeadNodes(benchmark::State& state) {
    QStandardPaths::setTestModeEnabled(true);
    for (auto _ : state) {
        const Figures silent = silentDevices();
        if (silent.failuresPerS <= 0) return state.SkipWithError("the simulator did not start or the nodes answered");
        report(state, silent, silent);
    }
}
BENCHMARK(BM_DeadNodes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_MissingPort(benchmark::State& state) {
    QStandardPaths::setTestModeEnabled(true);
    for (auto _ : state) {
        const Figures dead = station(QStringLiteral("/nonexistent/ttyKestova"), [] {});
        report(state, dead, silentDevices());
    }
}
BENCHMARK(BM_MissingPort)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_LineLostWhilePolling(benchmark::State& state) {
    QStandardPaths::setTestModeEnabled(true);
    for (auto _ : state) {
        ControllerSim sim(QString::fromLatin1(kDemoNodes), {QStringLiteral("--preset")});
        if (!sim.ready()) return state.SkipWithError("controller simulator did not start");
        const Figures dead = station(sim.stationPort(), [&sim] { sim.killLine(); });
        report(state, dead, silentDevices());
    }
}
BENCHMARK(BM_LineLostWhilePolling)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}  // namespace
