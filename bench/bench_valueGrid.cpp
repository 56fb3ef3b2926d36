// One value-grid refresh with 128 devices of 60 named tags each (7680 rows, every value changed
// since the last tick), against the thumbnail refresh tick of 32 banks built into the same
// binary (bench_thumbs.cpp): the grid's tick should cost no more than the banks' tick.
#include "app/createServices.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/MsgBox.h"
#include "thumbnails/DigitalValues.h"
#include "thumbnails/DigitalValuesModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

namespace {
void BM_ValueGridRefresh128x60(benchmark::State& state) {
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    Services s;
    Services::setCurrent(&s);
    createServices(s);
    s.fileIo->defaultFilePath = dir.path();
    msg::setHandler([](const msg::Request& r) { return msg::defaultAnswer(r.style); });
    commsCls& c = *s.comms;
    for (int d = 0; d < kDevices; ++d) {
        s.ctrlData->controllerOn[d] = true;
        s.ctrlData->controllerType[d] = int16_t(d % 2 ? 0 : 3);
        s.ctrlData->valPos[d] = int16_t(d * kTagsPerDevice);
        for (int o = 0; o < kTagsPerDevice; ++o) {
            const int r = d * kTagsPerDevice + o;
            c.tag(tagcol::DeviceOn, r) = 1;
            c.tag(tagcol::TagName, r) = QStringLiteral("Tag %1.%2").arg(d).arg(o);
            c.tag(tagcol::ScaleFactor, r) = 0.1;
            c.tag(tagcol::LiveValue, r) = QStringLiteral("%1.5").arg(o);
        }
    }
    {
        QMdiArea area;
        area.resize(1024, 768);
        auto* grid = new DigitalValues;
        grid->Timer1.stop();  // ticks are driven here
        area.addSubWindow(grid);
        area.show();
        grid->show();
        QApplication::processEvents();
        int tick = 0;
        for (auto _ : state) {
            state.PauseTiming();
            ++tick;
            for (int r = 0; r < kTagRows; ++r) c.tag(tagcol::LiveValue, r) = QString::number(tick % 100 + r % 7) + QStringLiteral(".5");
            state.ResumeTiming();
            grid->Timer1_Timer();
            QApplication::processEvents();  // the repaint the changed values ask for
        }
        state.counters["rows"] = grid->model->rowCount();
    }
    msg::setHandler({});
    Services::setCurrent(nullptr);
}
BENCHMARK(BM_ValueGridRefresh128x60)->Unit(benchmark::kMicrosecond);
}  // namespace
