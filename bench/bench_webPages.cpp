// One status-page cycle (128 pages from the demo template, devices of mixed families, 60 named
// tags each, 16 inputs, 32 outputs), against writing the same 128 finished pages in process through
// the station's own file writer (a temporary file, written, synced, put in place of the page), so
// both sides pay the same disk syncs; ratios over interleaved rounds, by the clock and by CPU.
#include "alarms/StatusPages.h"
#include "alarms/WebPageCls.h"
#include "BenchStation.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"
#include "PairedRounds.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
struct Station : BenchStation {
    QString web;

    Station() {
        web = dir.filePath(QStringLiteral("www"));
        QDir().mkpath(web);
        QFile::copy(QStringLiteral(KESTOVA_SOURCE_DIR "/demo/Web/Temp.html"), web + QStringLiteral("/Temp.html"));
        s.webPage->webServerActive = true;
        s.webPage->webServerDir = web;
        static const int16_t types[] = {0, 19, 18, 8, 9, 3, 2, 12};
        commsCls& c = *s.comms;
        ctrlDataCls& cd = *s.ctrlData;
        for (int d = 0; d < kDevices; ++d) {
            cd.controllerOn[d] = d % 16 != 15;
            cd.controllerType[d] = types[d % 8];
            cd.deviceNames[d] = QStringLiteral("Chamber %1").arg(d + 1);
            cd.valPos[d] = int16_t(d * kTagsPerDevice);
            cd.devSetup[d][3] = 16;
            cd.devSetup[d][4] = 32;
            for (int i = 0; i < 16; ++i) cd.diNames[d][i] = QStringLiteral("Door %1").arg(i + 1);
            for (int i = 0; i < 32; ++i) cd.outputNames[d][i] = QStringLiteral("Heater %1").arg(i + 1);
            for (int o = 0; o < kTagsPerDevice; ++o) {
                const int r = d * kTagsPerDevice + o;
                c.tag(tagcol::DeviceOn, r) = 1;
                c.tag(tagcol::TagName, r) = QStringLiteral("Tag %1").arg(o);
                c.tag(tagcol::LiveValue, r) = QStringLiteral("%1.5").arg(o);
            }
            auto& raw = c.rawRegisterImage[d];
            raw[15] = 8, raw[29] = 3, raw[30] = 1, raw[31] = 10 << 8;
            raw[4] = 1, raw[6] = 1203, raw[10] = 150;
            raw[38] = 1, raw[23] = 2, raw[26] = 75;
            raw[176] = 0x55, raw[178] = 0x0F0F;
        }
    }
    void cycle() {
        StatusPages& p = s.webPage->statusPages();
        QEventLoop loop;
        QObject::connect(&p, &StatusPages::cycleFinished, &loop, &QEventLoop::quit);
        p.writeStatusPages();
        loop.exec();
    }
};

void BM_StatusPageCycle128(benchmark::State& state) {
    Station st;
    st.cycle();
    QList<QByteArray> pages;
    QStringList paths;
    for (int d = 0; d < kDevices; ++d) {
        QFile f(st.web + QStringLiteral("/Device%1.html").arg(d));
        f.open(QIODevice::ReadOnly);
        pages << f.readAll();
        paths << st.dir.filePath(QStringLiteral("copy/Device%1.html").arg(d));
    }
    QDir().mkpath(st.dir.filePath(QStringLiteral("copy")));
    const auto plain = [&] {
        for (int d = 0; d < kDevices; ++d) textfile::writeAll(paths[d], pages[d]);
    };
    const auto cycle = [&] { st.cycle(); };
    for (auto _ : state) {
        // The clock's time (the syncs' waits included), and the GUI thread's CPU time.
        paired::report(state, paired::run(11, paired::timed(cycle), paired::timed(plain)), "vs_same_bytes_written");
        paired::ratioCounters(state, paired::run(11, paired::timedCpu(cycle), paired::timedCpu(plain)), "cpu_vs_same_bytes_written");
    }
    state.counters["page_bytes"] = double(pages.value(0).size());
}
BENCHMARK(BM_StatusPageCycle128)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}  // namespace
