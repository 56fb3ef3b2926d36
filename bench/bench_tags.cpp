// Reading tags.tgn (84,480 lines) into tagDatabase, against reading and splitting the same
// file's lines by the same text layer without converting them; ratios over interleaved rounds.
#include "app/createServices.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"
#include "PairedRounds.h"

#include <benchmark/benchmark.h>

#include <QStandardPaths>

namespace {
const QString kDemo = QStringLiteral(KESTOVA_SOURCE_DIR "/demo");

void BM_InitFilesTagsTgn(benchmark::State& state) {
    QStandardPaths::setTestModeEnabled(true);
    Services s;
    Services::setCurrent(&s);
    createServices(s);
    s.fileIo->defaultFilePath = kDemo;
    int boxes = 0;
    // Message boxes are answered at once with their default, so none can hold up a timed run, and
    // each one is counted.
    msg::setHandler([&](const msg::Request& r) {
        ++boxes;
        return msg::defaultAnswer(r.style);
    });
    const QString path = kDemo + QStringLiteral("/Defaults/tags.tgn");
    const paired::Side init = paired::timed([&] { s.ctrlData->initFiles(); }, 5);
    const paired::Side read = paired::timed([&] {
        // The lines are handed to DoNotOptimize so the compiler cannot drop a read whose result is
        // otherwise unused.
        auto lines = textfile::readLines(path);
        benchmark::DoNotOptimize(lines);
    }, 5);
    for (auto _ : state) paired::report(state, paired::run(11, init, read), "vs_read_lines");
    // Checked after all rounds because the count spans every initFiles call; a single box marks
    // the result as an error.
    if (boxes) state.SkipWithError("tags.tgn was refused");
    // The handler holds a reference to the local count and the current Services is a local too, so
    // both are detached before returning.
    msg::setHandler({});
    Services::setCurrent(nullptr);
}
BENCHMARK(BM_InitFilesTagsTgn)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}  // namespace
