// The whole station at its shortest polling tick: 128 devices of mixed families on the
// controller simulator (process values drifting), 32 thumbnail banks shown, the GUI refresh
// running. CPU share of one core, resident memory, requests completed and value repaints, and
// CPU per request against a libmodbus master asking the same requests.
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
#include "PairedRounds.h"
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
constexpr int kRounds = 5;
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

// One round of the station: built, its first scans and windows drawn, then a window of polling
// measured, then taken down (which frees the port for the reference).
struct StationRound {
    double wall = 0, cpu = 0, rssMb = 0, peakRssMb = 0, repaintsPerS = 0;
    int requests = 0;            // completed in the window, as the simulator saw them
    std::vector<LoopRead> mix;  // those requests, in order
};

StationRound stationRound(ControllerSim& sim) {
    StationRound out;
    Services s;
    Services::setCurrent(&s);
    createServices(s);
    QTemporaryDir dir;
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

    const qsizetype logged0 = sim.requestCount();
    const qint64 paints0 = counter.paints;
    const double cpu0 = processCpuSeconds();
    QElapsedTimer t;
    t.start();
    runFor(kWindowMs);
    out.wall = double(t.elapsed()) / 1000.0;
    out.cpu = processCpuSeconds() - cpu0;
    const QList<QJsonObject> log = sim.requests();
    out.rssMb = statusKb("VmRSS:") / 1024.0;
    out.peakRssMb = statusKb("VmHWM:") / 1024.0;
    out.repaintsPerS = double(counter.paints - paints0) / out.wall;
    main->commsTimer.stop();
    main->guiTimer.stop();
    runFor(200);
    delete main;
    msg::setHandler({});
    Services::setCurrent(nullptr);
    // The requests of the window (the last one may have ended just after it).
    for (const QJsonObject& r : log.mid(logged0)) {
        if (r[QStringLiteral("fc")].toInt() != 3 || r[QStringLiteral("reply")].toString() != QStringLiteral("ok")) continue;
        ++out.requests;
        out.mix.push_back({r[QStringLiteral("node")].toInt(), r[QStringLiteral("addr")].toInt(), r[QStringLiteral("count")].toInt()});
    }
    return out;
}

// The station against a free-running libmodbus master keeping t3.5 that asks the station's own
// requests in the station's order, in interleaved rounds (the order of the sides swapped each
// round; a round that starts with the reference asks the station's requests of the round before).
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

    for (auto _ : state) {
        std::vector<double> ratios, cpuPercent, requestsPerS;
        StationRound st;
        for (int r = 0; r < kRounds; ++r) {
            LoopFigures ref;
            const auto reference = [&] {
                if (st.mix.size() > 1000) st.mix.resize(1000);
                ref = libmodbusLoop(sim.settings(), kWindowMs, true, st.mix);
            };
            if (r % 2 == 1) reference();
            st = stationRound(sim);
            if (st.requests == 0) return state.SkipWithError("the station completed no request");
            if (r % 2 == 0) reference();
            if (ref.cpuMsPerRequest <= 0) return state.SkipWithError("the reference failed");
            const double stationCpuMsPerRequest = 1000.0 * st.cpu / st.requests;
            ratios.push_back(stationCpuMsPerRequest / ref.cpuMsPerRequest);
            cpuPercent.push_back(100.0 * st.cpu / st.wall);
            requestsPerS.push_back(st.requests / st.wall);
        }
        state.SetIterationTime(double(kRounds) * 2 * kWindowMs / 1000.0);
        state.counters["cpu_percent_of_core"] = paired::median(cpuPercent);
        state.counters["rss_mb"] = st.rssMb;  // the goal: at most 200
        state.counters["peak_rss_mb"] = st.peakRssMb;
        state.counters["requests_per_s"] = paired::median(requestsPerS);
        state.counters["value_repaints_per_s"] = st.repaintsPerS;
        // CPU per completed request against the free-running libmodbus master keeping t3.5 on the
        // same requests: median of the rounds and their range.
        state.counters["ratio_to_libmodbus_t35"] = paired::median(ratios);
        state.counters["ratio_to_libmodbus_t35_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["ratio_to_libmodbus_t35_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["rounds"] = kRounds;
    }
}
BENCHMARK(BM_Station128Devices32Banks)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}  // namespace
