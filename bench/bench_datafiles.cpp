// The data-file viewer's paths against independent tools on the same files, each reported as
// a ratio in one run: opening a 65,001-line file (first paint) against wc -l and Python's csv,
// a search of 200 files for a text in none against grep -lF, the file hash against openssl,
// and the plot data of 65k rows x 10 tags against Python csv + strptime + float.
#include "logging/dataFileModel.h"
#include "logging/fileSearch.h"
#include "logging/plotData.h"
#include "logging/signatureFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <fstream>
#include <sys/resource.h>

namespace {
QTemporaryDir& scratch() {
    static QTemporaryDir d;
    return d;
}

QString generated(const QString& name, int tags, int rows) {
    const QString path = scratch().path() + QLatin1Char('/') + name;
    if (QFile::exists(path)) return path;
    QByteArray t = "Date,Time,Operator Message,Batch Number,Lot Number,";
    for (int k = 0; k < tags; ++k) t += "Tag " + QByteArray::number(k + 1) + ',';
    t += "\r\n";
    for (int r = 0; r < rows; ++r) {
        t += "3/7/2024," + QByteArray::number(r / 3600 % 24) + ':' + QByteArray::number(r / 60 % 60) + ':' + QByteArray::number(r % 60) +
             ',' + (r % 500 == 0 ? "Door opened" : ".") + ",B1,L1,";
        for (int k = 0; k < tags; ++k) t += QByteArray::number(20.0 + (r % 100) * 0.1 + k) + ',';
        t += "\r\n";
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(t);
    return path;
}

double secondsOf(const QString& program, const QStringList& args, int runs = 3) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(program, args);
        p.waitForFinished(600000);
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

template <class F>
double bestOf(F f, int runs = 5) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

long maxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Opening and the first paint of the viewer's grid.
void viewerOpen(benchmark::State& state, int tags) {
    const QString file = generated(QStringLiteral("v%1.csv").arg(tags), tags, 65000);
    QTableView view;
    view.resize(900, 600);
    DataFileModel m;
    view.setModel(&m);
    view.show();
    auto open = [&] {
        m.load(file);
        view.grab();  // renders what is visible
    };
    const long rssBefore = maxRssKb();
    for (auto _ : state) open();
    const double ours = bestOf(open);
    const double wc = secondsOf(QStringLiteral("wc"), {QStringLiteral("-l"), file});
    const double py = secondsOf(QStringLiteral("python3"),
                                {QStringLiteral("-c"), QStringLiteral("import csv,sys; list(csv.reader(open(sys.argv[1], newline='')))"), file}, 1);
    state.counters["vs_wc_l"] = ours / wc;
    state.counters["vs_python_csv"] = ours / py;
    state.counters["rss_growth_vs_file"] = double(maxRssKb() - rssBefore) * 1024.0 / double(QFileInfo(file).size());
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
}
void BM_ViewerOpen20Tags(benchmark::State& s) { viewerOpen(s, 20); }
void BM_ViewerOpen256Tags(benchmark::State& s) { viewerOpen(s, 256); }
BENCHMARK(BM_ViewerOpen20Tags)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ViewerOpen256Tags)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchNoHit200Files(benchmark::State& state) {
    const QString folder = scratch().path() + QStringLiteral("/many/");
    QDir().mkpath(folder);
    const QString one = generated(QStringLiteral("v20.csv"), 20, 65000);
    for (int k = 0; k < 200; ++k) {
        const QString p = folder + QStringLiteral("f%1.csv").arg(k, 3, 10, QLatin1Char('0'));
        if (!QFile::exists(p)) QFile::link(one, p);
    }
    auto search = [&] {
        FileSearcher s;
        s.start({folder}, QByteArrayLiteral("Batch 99999"));
        s.wait();
    };
    for (auto _ : state) search();
    const double ours = bestOf(search, 3);
    const double grep = secondsOf(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("grep -lF -- 'Batch 99999' \"$0\"*.csv"), folder});
    state.counters["vs_grep_lF"] = ours / grep;
}
BENCHMARK(BM_SearchNoHit200Files)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Hash100MB(benchmark::State& state) {
    const QString path = scratch().path() + QStringLiteral("/big.bin");
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, 'k');
        for (int i = 0; i < 100; ++i) f.write(block);
    }
    for (auto _ : state) benchmark::DoNotOptimize(sigfile::fileHash(path));
    const double ours = bestOf([&] { sigfile::fileHash(path); }, 3);
    const double ossl = secondsOf(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), path});
    state.counters["vs_openssl"] = ours / ossl;
}
BENCHMARK(BM_Hash100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Plot65kRows10Tags(benchmark::State& state) {
    const QString file = generated(QStringLiteral("p10.csv"), 10, 65000);
    DataFileModel m;
    m.load(file);
    const plotdata::TimeReader reader(QStringLiteral("M/d/yyyy"), QStringLiteral("H:mm:ss"));
    const QList<plotdata::Block> blocks = {{1, m.rowCount(), 5, 14}};
    auto plot = [&] { benchmark::DoNotOptimize(plotdata::build(m, blocks, [](int) { return true; }, reader)); };
    for (auto _ : state) plot();
    const double ours = bestOf(plot, 3);
    const double py = secondsOf(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import csv, sys
from datetime import datetime
rows = list(csv.reader(open(sys.argv[1], newline='')))[1:]
keys = [datetime.strptime(r[0] + ' ' + r[1], '%m/%d/%Y %H:%M:%S') for r in rows]
vals = [[float(v) for v in r[5:15]] for r in rows]
)"), file}, 1);
    state.counters["vs_python"] = ours / py;
}
BENCHMARK(BM_Plot65kRows10Tags)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
