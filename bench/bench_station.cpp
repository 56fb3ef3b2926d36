// The whole station at its shortest polling tick: 128 devices of mixed families on the
// controller simulator (process values drifting), 32 thumbnail banks shown, the GUI refresh
// running. CPU share of one core, resident memory, requests completed and value repaints.
#include "app/createServices.h"
#include "app/frmMain.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/widgets/MsgBox.h"
#include "support/ControllerSim.h"
#include "LibmodbusLoop.h"
#include "thumbnails/frmMainDisplay.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <ctime>

namespace {
constexpr int kWindowMs = 10000;
const int16_t kTypes[] = {0, 19, 18, 8, 9, 3, 2, 12};

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}


// kB of a line of /proc/self/status ("VmRSS", "VmHWM").
double statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Counts the repaints of the value labels.
struct PaintCounter : QObject {
    qint64 paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(o, e);
    }
};

void BM_Station128Devices32Banks(benchmark::State& state) {
    QStandardPaths::setTestModeEnabled(true);
    QStringList nodes;
    for (int d = 0; d < kDevices; ++d) nodes << QStringLiteral("%1:%2").arg(d + 1).arg(kTypes[d % 8]);
    ControllerSim sim(nodes.join(','), {QStringLiteral("--preset"), QStringLiteral("--drift")});
    if (!sim.ready()) {
        state.SkipWithError("controller simulator did not start");
        return;
    }
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("Modserv.ini")));
    if (!ini.open(QIODevice::WriteOnly)) return state.SkipWithError("no Modserv.ini");
    ini.write(sim.modservIni());
    ini.close();
    qputenv("KESTOVA_MODSERV_INI", ini.fileName().toLocal8Bit());

    Services s;
    Services::setCurrent(&s);
    createServices(s);
    s.fileIo->defaultFilePath = dir.path();
    msg::setHandler([](const msg::Request& r) { return msg::defaultAnswer(r.style); });
    for (int d = 0; d < kDevices; ++d) {
        s.ctrlData->controllerOn[d] = true;
        s.ctrlData->controllerType[d] = kTypes[d % 8];
        s.ctrlData->deviceNames[d] = QStringLiteral("Device %1").arg(d + 1);
        s.ctrlData->valPos[d] = int16_t(d * kTagsPerDevice);
        for (int o = 0; o < kTagsPerDevice; ++o) {
            s.comms->tag(tagcol::DeviceOn, d * kTagsPerDevice + o) = 1;
            s.comms->tag(tagcol::TagName, d * kTagsPerDevice + o) = QStringLiteral("Tag %1").arg(o);
            s.comms->tag(tagcol::ScaleFactor, d * kTagsPerDevice + o) = 0.1;
        }
    }
    s.ctrlData->activateControllers();
    auto* main = new frmMain;
    s.shell = main;
    main->show();
    PaintCounter counter;
    for (int n = 1; n <= 32; ++n) main->addControlBank(int16_t(4 * (n - 1)), QString::number(n));
    for (auto* bank : main->findChildren<frmMainDisplay*>())
        for (QLabel* l : bank->tempPV) l->installEventFilter(&counter);
    main->commsTimer.setInterval(1);  // the shortest tick
    main->commsTimer.start();
    main->guiTimer.start();
    runFor(3000);  // first scans, windows drawn

    for (auto _ : state) {
        const quint64 sent0 = main->modbusBus->sentCount();
        const qint64 paints0 = counter.paints;
        const double cpu0 = processCpuSeconds();
        QElapsedTimer t;
        t.start();
        runFor(kWindowMs);
        const double wall = double(t.elapsed()) / 1000.0;
        const double cpu = processCpuSeconds() - cpu0;
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;  // the goal: at most 3
        state.counters["rss_mb"] = statusKb("VmRSS:") / 1024.0;     // the goal: at most 200
        state.counters["peak_rss_mb"] = statusKb("VmHWM:") / 1024.0;
        state.counters["requests_per_s"] = double(main->modbusBus->sentCount() - sent0) / wall;
        state.counters["value_repaints_per_s"] = double(counter.paints - paints0) / wall;
    }
    const double requestsPerS = state.counters["requests_per_s"];
    main->commsTimer.stop();
    main->guiTimer.stop();
    runFor(200);
    delete main;  // frees the port for the reference
    // What the same request rate costs a bare libmodbus master keeping t3.5 on this machine:
    // the share no station on this line can go below.
    const LoopFigures floor = libmodbusLoop(sim.settings(), 3000, true);
    state.counters["libmodbus_t35_percent_at_same_rate"] = requestsPerS * floor.cpuMsPerRequest / 10.0;
    // CPU per request against that master's (the goal: at most 1.5).
    if (floor.cpuMsPerRequest > 0 && requestsPerS > 0)
        state.counters["ratio_to_libmodbus_t35"] = state.counters["cpu_percent_of_core"] / (requestsPerS * floor.cpuMsPerRequest / 10.0);
    msg::setHandler({});
    Services::setCurrent(nullptr);
}
BENCHMARK(BM_Station128Devices32Banks)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}  // namespace
