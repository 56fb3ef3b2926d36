// Reading tags.tgn (84,480 lines) into tagDatabase, against reading and splitting the same
// file's lines without converting them.
#include "app/createServices.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/MsgBox.h"
#include "platform/TextFile.h"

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
    msg::setHandler([&](const msg::Request& r) {
        ++boxes;
        return msg::defaultAnswer(r.style);
    });
    for (auto _ : state) s.ctrlData->initFiles();
    if (boxes) state.SkipWithError("tags.tgn was refused");
    msg::setHandler({});
    Services::setCurrent(nullptr);
}
BENCHMARK(BM_InitFilesTagsTgn)->Unit(benchmark::kMillisecond);

// The reference: the same file read and split into lines by the same text layer.
void BM_ReadLinesTagsTgn(benchmark::State& state) {
    const QString path = kDemo + QStringLiteral("/Defaults/tags.tgn");
    for (auto _ : state) {
        auto lines = textfile::readLines(path);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ReadLinesTagsTgn)->Unit(benchmark::kMillisecond);
}  // namespace
