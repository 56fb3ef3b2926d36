// Eight real-time trend windows of twelve pens each sampling live tags at the fastest rate
// (100 ms), against the same eight windows without pens: CPU per second of trend. And the
// memory a day of 1 Hz sampling leaves behind (each pen's ring is bounded).
#include "app/createServices.h"
#include "app/frmMain.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/charts/ChartTime.h"
#include "platform/charts/ChartView.h"
#include "platform/widgets/MsgBox.h"
#include "trends/Ctrend1.h"
#include "PairedRounds.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {
double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> v = f.readAll().split(' ');
    return v.size() > 1 ? v[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

using Windows = std::vector<Ctrend1*>;

// Trend windows in two areas of their own (neither covers the other): with pens and without.
struct TrendStation {
    QTemporaryDir dir;
    Services s;
    QMdiArea withPens, withoutPens;
    Windows pens, bare;

    explicit TrendStation(bool bareToo = true) {
        QStandardPaths::setTestModeEnabled(true);
        Services::setCurrent(&s);
        createServices(s);
        s.fileIo->defaultFilePath = dir.path();
        msg::setHandler([](const msg::Request& r) { return msg::defaultAnswer(r.style); });
        commsCls& c = *s.comms;
        for (int r = 0; r <= commsCls::tagDbSize; ++r) c.tag(tagcol::LiveValue, r) = (r % 97) * 0.5;
        pens = addWindows(withPens, 12);
        if (bareToo) bare = addWindows(withoutPens, 0);
    }
    ~TrendStation() {
        for (Ctrend1* w : pens) w->Timer1.setEnabled(false);
        for (Ctrend1* w : bare) w->Timer1.setEnabled(false);
        msg::setHandler({});
        Services::setCurrent(nullptr);
    }
    static Windows addWindows(QMdiArea& area, int penCount) {
        area.resize(1600, 1200);
        area.show();
        Windows out;
        for (int n = 1; n <= 8; ++n) {
            auto* w = new Ctrend1(int16_t(n));
            w->Timer1.setEnabled(false);  // ticks are driven here
            area.addSubWindow(w);
            w->resize(500, 300);
            w->show();
            QVector<int16_t> rows;
            for (int p = 0; p < penCount; ++p) {
                const int ch = w->iPlotX->addChannel();
                w->iPlotX->setRingBufferSize(ch, 2000);
                w->iPlotX->setChannelTitle(ch, QStringLiteral("Tag %1").arg(p));
                rows << int16_t(n * 60 + p);
            }
            w->assignTrendArray(rows);
            w->plotTrend() = 1;  // one minute of span: every second tick at 100 ms
            w->iPlotX->setTracking(true);
            out.push_back(w);
        }
        return out;
    }
};

// One 100 ms tick of every window, then the event loop draws what changed.
void tick(const Windows& windows, double x) {
    for (Ctrend1* w : windows) w->sampler.tick(*w->iPlotX, x, [](const QString&, int) {});
    QCoreApplication::processEvents();
}

// One second of trend: ten ticks; `x` moves on from run to run.
paired::Side trendSeconds(const Windows& windows, double& x, int reps) {
    return paired::timed([&windows, &x] {
        for (int t = 0; t < 10; ++t) tick(windows, x += 0.1 / 86400);
    }, reps);
}

void BM_EightTrendsTwelvePens(benchmark::State& state) {
    TrendStation st;
    double xPens = 46000, xBare = 46000;
    for (auto _ : state) paired::report(state, paired::run(11, trendSeconds(st.pens, xPens, 5), trendSeconds(st.bare, xBare, 50)), "vs_no_pens");
}
BENCHMARK(BM_EightTrendsTwelvePens)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_DayAtOneHertzMemory(benchmark::State& state) {
    TrendStation st(false);
    QCoreApplication::processEvents();
    const double before = residentMb();  // the windows themselves are not counted
    for (auto _ : state) {
        double x = 46000;
        for (int t = 0; t < 86400; ++t) {
            x += 1.0 / 86400;
            for (Ctrend1* w : st.pens) {
                w->sampler.timerCounter = 1;
                w->sampler.tick(*w->iPlotX, x, [](const QString&, int) {});
            }
        }
        QCoreApplication::processEvents();
    }
    state.counters["resident_mb_growth"] = residentMb() - before;
    state.counters["points_kept_per_pen"] = st.pens.front()->iPlotX->pointCount(0);
}
BENCHMARK(BM_DayAtOneHertzMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// One second of the station's display work: 32 thumbnail banks over 128 devices refreshed twice
// (the 500 ms GUI tick) with the eight trends of twelve pens ticking ten times, against the same
// with the eight windows without pens ticking.
void BM_Station32BanksEightTrends(benchmark::State& state) {
    TrendStation st;
    for (int d = 0; d < kDevices; ++d) {
        st.s.ctrlData->controllerOn[size_t(d)] = true;
        st.s.ctrlData->controllerType[size_t(d)] = int16_t(d % 2 ? 2 : 8);
        st.s.ctrlData->deviceNames[size_t(d)] = QStringLiteral("Device %1").arg(d + 1);
        st.s.ctrlData->valPos[size_t(d)] = int16_t(d * kTagsPerDevice);
        for (int o = 0; o < kTagsPerDevice; ++o) {
            st.s.comms->tag(tagcol::DeviceOn, d * kTagsPerDevice + o) = 1;
            st.s.comms->tag(tagcol::TagName, d * kTagsPerDevice + o) = QStringLiteral("Tag %1").arg(o);
        }
    }
    frmMain main;
    st.s.shell = &main;
    main.show();
    for (int n = 1; n <= 32; ++n) main.addControlBank(int16_t(4 * (n - 1)), QString::number(n));
    QCoreApplication::processEvents();
    const auto second = [&main](const Windows& windows, double& x, int reps) {
        return paired::timed([&main, &windows, &x] {
            for (int t = 0; t < 10; ++t) {
                if (t % 5 == 0) main.onGuiTick();
                tick(windows, x += 0.1 / 86400);
            }
        }, reps);
    };
    double xPens = 46000, xBare = 46000;
    for (auto _ : state) paired::report(state, paired::run(11, second(st.pens, xPens, 5), second(st.bare, xBare, 20)), "vs_no_trend_pens");
    state.counters["resident_mb"] = residentMb();
    st.s.shell = nullptr;
}
BENCHMARK(BM_Station32BanksEightTrends)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}  // namespace
