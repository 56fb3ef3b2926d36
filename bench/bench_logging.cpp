// Writing log rows: one interval row to each of 129 running logs (the system log with 256 tags),
// against appending the same bytes with a plain write loop; and the stop of a 65,001-line file
// (hash and sealed record) against hashing the same file with read() and the same library's
// SHA-256, as sha256sum does. Both sides in process, ratios over interleaved rounds.
#include "BenchStation.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "logging/loggingCls.h"
#include "platform/widgets/MsgBox.h"
#include "PairedRounds.h"
#include "PlainSha256.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kRounds = 11;

struct Station : BenchStation {
    Station() {
        loggingCls& g = *s.logging;
        g.setDefaultLogFolder(dir.path() + QStringLiteral("/"));
        g.setAlarmSink([](const QString&, const QString&, const QString&) {});
        commsCls& c = *s.comms;
        for (int d = 0; d < kDevices; ++d) {
            s.ctrlData->valPos[d] = int16_t(d * kTagsPerDevice);
            s.ctrlData->controllerOn[d] = true;
            s.ctrlData->deviceNames[d] = QStringLiteral("Device %1").arg(d + 1);
            for (int i = 0; i < kTagsPerDevice; ++i) {
                const int row = d * kTagsPerDevice + i;
                c.tag(tagcol::TagName, row) = QStringLiteral("D%1T%2").arg(d).arg(i);
                c.tag(tagcol::LiveValue, row) = 20.0 + i * 0.1;
                c.tag(tagcol::DeviceLog, row) = i < 6 ? 1 : 0;
                c.tag(tagcol::SystemLog, row) = (d < 64 && i < 4) ? 1 : 0;  // 256 tags
            }
        }
    }
};

void BM_IntervalRowTo129Logs(benchmark::State& state) {
    Station st;
    loggingCls& g = *st.s.logging;
    for (int slot = 0; slot < loggingCls::kSlots; ++slot) {
        g.deviceLogFileName[slot] = st.dir.path() + QStringLiteral("/log%1.csv").arg(slot);
        g.devCurLogInterval[slot] = 0;
        if (slot == kSystemLogSlot ? !g.startLogging(QStringLiteral("Bench")) : !g.startDeviceLogging(int16_t(slot), QStringLiteral("Bench")))
            state.SkipWithError("a log did not start");
    }
    // The reference: the same 129 lines, each file opened, written and closed with plain system calls.
    QList<QByteArray> paths, lines;
    for (int slot = 0; slot < loggingCls::kSlots; ++slot) {
        paths << QFile::encodeName(st.dir.path() + QStringLiteral("/plain%1.csv").arg(slot));
        QByteArray l = "3/7/24,9:05:12 AM,.,.,.,";
        const int values = slot == kSystemLogSlot ? 256 : 6;
        for (int i = 0; i < values; ++i) l += QByteArray::number(20.0 + (i % 60) * 0.1) + ',';
        lines << l + "\r\n";
    }
    const paired::Side plain = paired::timed([&] {
        for (int i = 0; i < paths.size(); ++i) {
            const int fd = ::open(paths[i].constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
            benchmark::DoNotOptimize(::write(fd, lines[i].constData(), size_t(lines[i].size())));
            ::close(fd);
        }
    }, 20);
    for (auto _ : state) paired::report(state, paired::run(kRounds, paired::timed([&] { g.multiLogTick(); }, 20), plain), "vs_plain_write");
}
BENCHMARK(BM_IntervalRowTo129Logs)->Unit(benchmark::kMicrosecond)->Iterations(1)->UseManualTime();

QString bigFile(Station& st) {
    const QString path = st.dir.path() + QStringLiteral("/big.csv");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QByteArray row = "3/7/24,9:05:12 AM,.,.,.,20,20.1,20.2,20.3,20.4,20.5,\r\n";
    for (int i = 0; i < 65001; ++i) f.write(row);
    return path;
}


void BM_StopOf65001LineFile(benchmark::State& state) {
    Station st;
    loggingCls& g = *st.s.logging;
    const QString path = bigFile(st);
    const QByteArray original = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    constexpr int kReps = 10;
    // Each stop finds the file as the running log left it; putting it back is not timed.
    const paired::Side stop = [&] {
        double spent = 0;
        for (int i = 0; i < kReps; ++i) {
            {
                QFile f(path);
                f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                f.write(original);
            }
            g.deviceLogFileName[0] = path;
            g.deviceLogActive[0] = true;
            const double t0 = paired::seconds();
            g.stopDeviceLogging(0, QStringLiteral("Bench"));
            spent += paired::seconds() - t0;
        }
        return spent / kReps;
    };
    const paired::Side hash = paired::timed([&] { benchmark::DoNotOptimize(plainSha256(path)); }, kReps);
    for (auto _ : state) paired::report(state, paired::run(kRounds, stop, hash), "vs_read_evp_sha256");
}
BENCHMARK(BM_StopOf65001LineFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}  // namespace
