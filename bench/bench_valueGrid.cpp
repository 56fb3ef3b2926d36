// One value-grid refresh with 128 devices of 60 named tags each (7680 rows, every value changed
// since the last tick), against the thumbnail refresh tick of 32 banks in the same station: the
// grid's tick should cost no more than the banks' tick. Ratios over interleaved rounds.
#include "BankStation.h"
#include "PairedRounds.h"
#include "thumbnails/DigitalValues.h"
#include "thumbnails/DigitalValuesModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <QTableView>

namespace {
void BM_ValueGridRefresh128x60(benchmark::State& state) {
    BankStation st;
    commsCls& c = *st.s.comms;
    for (int d = 0; d < kDevices; ++d)
        for (int o = 0; o < kTagsPerDevice; ++o) {
            const int r = d * kTagsPerDevice + o;
            c.tag(tagcol::TagName, r) = QStringLiteral("Tag %1.%2").arg(d).arg(o);
            c.tag(tagcol::ScaleFactor, r) = 0.1;
        }
    st.open32Banks();
    QMdiArea area;
    area.resize(1024, 768);
    auto* grid = new DigitalValues;
    grid->Timer1.stop();  // ticks are driven here
    area.addSubWindow(grid);
    area.show();
    grid->show();
    QApplication::processEvents();
    int round = 0;
    // A poll scan's new values come before each tick; setting them is not timed.
    const auto side = [&](auto&& change, auto&& tick) {
        return [&round, change, tick] {
            double spent = 0;
            for (int i = 0; i < 20; ++i) {
                change(++round);
                const double t0 = paired::seconds();
                tick();
                QApplication::processEvents();  // the repaints the tick asked for
                spent += paired::seconds() - t0;
            }
            return spent / 20;
        };
    };
    const paired::Side gridTick = side(
        [&](int n) {
            for (int r = 0; r < kTagRows; ++r) c.tag(tagcol::LiveValue, r) = QString::number(n % 100 + r % 7) + QStringLiteral(".5");
        },
        [&] { grid->Timer1_Timer(); });
    const paired::Side bankTick = side([&](int n) { st.changeValues(n); }, [&] { st.main->onGuiTick(); });
    for (auto _ : state) paired::report(state, paired::run(11, gridTick, bankTick), "vs_thumbnail_tick");
    state.counters["rows"] = grid->model->rowCount();
}
BENCHMARK(BM_ValueGridRefresh128x60)->Unit(benchmark::kMicrosecond)->Iterations(1)->UseManualTime();
}  // namespace
