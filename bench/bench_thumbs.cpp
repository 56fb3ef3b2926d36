// One 500 ms thumbnail refresh tick over 32 shown banks (128 devices of mixed families) whose
// values all changed since the last tick, repaints included, against the tick's own floor in the
// same station: the same 33 turns of the message loop without the panel work. Ratios over
// interleaved rounds.
#include "BankStation.h"
#include "PairedRounds.h"
#include "thumbnails/frmMainDisplay.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>

namespace {
void BM_ThumbnailTick32Banks(benchmark::State& state) {
    BankStation st;
    st.open32Banks();
    QApplication::processEvents();
    PaintCounter counter;
    for (auto* bank : st.main->findChildren<frmMainDisplay*>())
        for (QLabel* l : bank->tempPV) l->installEventFilter(&counter);
    int round = 0, ticks = 0;
    // A poll scan's new values come before each tick; setting them is not timed.
    const paired::Side tick = [&] {
        double spent = 0;
        for (int i = 0; i < 20; ++i, ++ticks) {
            st.changeValues(++round);
            const double t0 = paired::seconds();
            st.main->onGuiTick();
            QApplication::processEvents();  // the repaints the tick asked for
            spent += paired::seconds() - t0;
        }
        return spent / 20;
    };
    const paired::Side yields = paired::timed([] {
        for (int i = 0; i <= 32; ++i) QApplication::processEvents();
    }, 200);
    for (auto _ : state) paired::report(state, paired::run(11, tick, yields), "vs_yields_only");
    if (counter.paints == 0) state.SkipWithError("no value was repainted");
    state.counters["value_repaints_per_tick"] = double(counter.paints) / double(ticks);
}
BENCHMARK(BM_ThumbnailTick32Banks)->Unit(benchmark::kMicrosecond)->Iterations(1)->UseManualTime();
}  // namespace
