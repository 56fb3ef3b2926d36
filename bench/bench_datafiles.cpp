// The data-file viewer's paths against the same work done plainly, each side timed inside its
// own process (no side pays a process start), over distinct files, the file load included where
// the user waits for it; figures are ratios over interleaved rounds (PairedRounds.h):
// - opening a file (load and first paint of the grid) against counting its lines read the way
//   `wc -l` reads (16 KiB read() calls, a vector count), and against Python's csv reading it
//   (timed inside Python);
// - a search of 200 distinct files for a text in none against reading each with read() and memmem;
// - the file hash against read() and the same library's SHA-256, as `openssl dgst -sha256` does;
// - opening a file and building the plot data of 65k rows x 10 tags against Python reading the
//   same file with csv, strptime and float (timed inside Python, the read included).
#include "logging/dataFileModel.h"
#include "logging/fileSearch.h"
#include "logging/plotData.h"
#include "logging/signatureFile.h"
#include "PairedRounds.h"
#include "PlainSha256.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <immintrin.h>
#include <malloc.h>
#include <unistd.h>

namespace {
constexpr int kRounds = 11;
constexpr int kPythonRounds = 5;

QTemporaryDir& scratch() {
    static QTemporaryDir d;
    return d;
}

// A data file as the logger writes it.
QByteArray dataText(int tags, int rows, const QByteArray& lot = "L1") {
    QByteArray t = "Date,Time,Operator Message,Batch Number,Lot Number,";
    for (int k = 0; k < tags; ++k) t += "Tag " + QByteArray::number(k + 1) + ',';
    t += "\r\n";
    QList<QByteArray> values;  // the hundred values of each tag, formatted once
    for (int v = 0; v < 100; ++v) {
        QByteArray row;
        for (int k = 0; k < tags; ++k) row += QByteArray::number(20.0 + v * 0.1 + k) + ',';
        values << row;
    }
    const QByteArray lotField = ",B1," + lot + ',';
    t.reserve(qsizetype(rows) * (values[0].size() + 32));
    for (int r = 0; r < rows; ++r) {
        t += "3/7/2024," + QByteArray::number(r / 3600 % 24) + ':' + QByteArray::number(r / 60 % 60) + ':' + QByteArray::number(r % 60) +
             ',' + (r % 500 == 0 ? "Door opened" : ".") + lotField + values[r % 100] + "\r\n";
    }
    return t;
}

QString generated(const QString& name, int tags, int rows) {
    const QString path = scratch().path() + QLatin1Char('/') + name;
    if (QFile::exists(path)) return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(dataText(tags, rows));
    return path;
}

// Bytes the heap holds (the file's pages in the page cache are not counted).
double heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

// Newlines in a block, 32 or 16 bytes at a time, as `wc -l` counts them.
__attribute__((target("avx2"))) size_t newlinesAvx2(const char* p, size_t n) {
    const __m256i nl = _mm256_set1_epi8('\n');
    size_t count = 0, i = 0;
    for (; i + 32 <= n; i += 32)
        count += size_t(__builtin_popcount(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), nl)))));
    for (; i < n; ++i) count += p[i] == '\n';
    return count;
}
size_t newlinesSse2(const char* p, size_t n) {
    const __m128i nl = _mm_set1_epi8('\n');
    size_t count = 0, i = 0;
    for (; i + 16 <= n; i += 16)
        count += size_t(__builtin_popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), nl)))));
    for (; i < n; ++i) count += p[i] == '\n';
    return count;
}

// The reference of an open: the file's lines counted the way `wc -l` does it.
size_t newlineCount(const QString& path) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return 0;
    static char buf[16384];
    size_t lines = 0;
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) lines += avx2 ? newlinesAvx2(buf, size_t(n)) : newlinesSse2(buf, size_t(n));
    ::close(fd);
    return lines;
}

// Seconds that Python reports for its own work (its start-up left out, as ours is).
double pythonSeconds(const char* code, const QString& file) {
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(code), file});
    p.waitForFinished(600000);
    return p.readAllStandardOutput().trimmed().toDouble();
}

// Opening: the model loads the file and the grid paints what is visible.
void viewerOpen(benchmark::State& state, int tags, int rows, bool withPython) {
    const QString file = generated(QStringLiteral("v%1x%2.csv").arg(tags).arg(rows), tags, rows);
    QTableView view;
    view.resize(900, 600);
    DataFileModel m;
    view.setModel(&m);
    view.show();
    const paired::Side open = [&] {
        m.clear();
        const double t0 = paired::seconds();
        m.load(file);
        view.grab();
        return paired::seconds() - t0;
    };
    size_t lines = 0;
    const paired::Side count = paired::timed([&] { lines = newlineCount(file); });
    for (auto _ : state) {
        paired::report(state, paired::run(kRounds, open, count), "vs_newline_count");
        if (withPython) {
            const char* python = "import csv,sys,time\nt=time.perf_counter()\nrows=list(csv.reader(open(sys.argv[1], newline='')))\n"
                                 "print(time.perf_counter()-t)";
            const paired::Figures py = paired::run(kPythonRounds, open, [&] { return pythonSeconds(python, file); });
            state.counters["vs_python_csv"] = paired::median(py.ratio);
            state.counters["vs_python_csv_min"] = *std::min_element(py.ratio.begin(), py.ratio.end());
            state.counters["vs_python_csv_max"] = *std::max_element(py.ratio.begin(), py.ratio.end());
        }
    }
    if (lines != size_t(rows) + 1 || m.rowCount() != rows) state.SkipWithError("the file was not read whole");
    {
        const double before = heapBytes();
        DataFileModel fresh;
        fresh.load(file);
        state.counters["heap_held_vs_file"] = (heapBytes() - before) / double(QFileInfo(file).size());
    }
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
}
void BM_ViewerOpen65kRows20Tags(benchmark::State& s) { viewerOpen(s, 20, 65000, true); }
void BM_ViewerOpen65kRows256Tags(benchmark::State& s) { viewerOpen(s, 256, 65000, false); }
void BM_ViewerOpen1MRows14Tags(benchmark::State& s) { viewerOpen(s, 14, 1000000, false); }
BENCHMARK(BM_ViewerOpen65kRows20Tags)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ViewerOpen65kRows256Tags)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ViewerOpen1MRows14Tags)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The reference of a search: each file read with read() and searched with memmem, a block
// overlapping the last by the text's length, as `grep -lF` reads.
bool plainContains(const QString& path, const QByteArray& needle) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    static char buf[(96 << 10) + 64];
    size_t kept = 0;
    bool found = false;
    for (ssize_t n; !found && (n = ::read(fd, buf + kept, sizeof buf - kept)) > 0;) {
        const size_t have = kept + size_t(n);
        found = memmem(buf, have, needle.constData(), size_t(needle.size())) != nullptr;
        kept = std::min(have, size_t(needle.size()) - 1);
        std::memmove(buf, buf + have - kept, kept);
    }
    ::close(fd);
    return found;
}

void BM_SearchNoHit200Files(benchmark::State& state) {
    const QString folder = scratch().path() + QStringLiteral("/many/");
    QDir().mkpath(folder);
    // Two hundred files, each its own: every row carries the file's lot number.
    QByteArray text0 = dataText(20, 65000, "L000");
    std::vector<qsizetype> lots;
    for (qsizetype at = text0.indexOf(",L000,"); at >= 0; at = text0.indexOf(",L000,", at + 1)) lots.push_back(at + 2);
    for (int k = 0; k < 200; ++k) {
        const QString p = folder + QStringLiteral("f%1.csv").arg(k, 3, 10, QLatin1Char('0'));
        if (QFile::exists(p)) continue;
        const QByteArray digits = QByteArray::number(k).rightJustified(3, '0');
        for (const qsizetype at : lots) std::memcpy(text0.data() + at, digits.constData(), 3);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(text0);
    }
    const QByteArray text = QByteArrayLiteral("Batch 99999");
    int hits = 0;
    const paired::Side search = paired::timed([&] {
        FileSearcher s;
        QObject::connect(&s, &FileSearcher::hit, [&] { ++hits; });
        s.start({folder}, text);
        s.wait();
    });
    const paired::Side plain = paired::timed([&] {
        for (const QString& f : QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
            hits += plainContains(folder + f, text);
    });
    for (auto _ : state) paired::report(state, paired::run(kRounds, search, plain), "vs_read_memmem");
    if (hits) state.SkipWithError("a file held the text");
    state.counters["files"] = double(QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files).size());
}
BENCHMARK(BM_SearchNoHit200Files)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();


void BM_Hash100MB(benchmark::State& state) {
    const QString path = scratch().path() + QStringLiteral("/big.bin");
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, 'k');
        for (int i = 0; i < 100; ++i) f.write(block);
    }
    QString ours;
    QByteArray reference;
    const paired::Side hash = paired::timed([&] { ours = sigfile::fileHash(path); });
    const paired::Side plain = paired::timed([&] { reference = plainSha256(path); });
    for (auto _ : state) paired::report(state, paired::run(kRounds, hash, plain), "vs_read_evp_sha256");
    if (ours != QString::fromLatin1(reference.toHex().toUpper())) state.SkipWithError("the hashes differ");
}
BENCHMARK(BM_Hash100MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_OpenAndPlot65kRows10Tags(benchmark::State& state) {
    const QString file = generated(QStringLiteral("p10.csv"), 10, 65000);
    const plotdata::TimeReader reader(QStringLiteral("M/d/yyyy"), QStringLiteral("H:mm:ss"));
    size_t points = 0;
    const paired::Side plot = paired::timed([&] {
        DataFileModel m;
        m.load(file);
        const plotdata::Result r = plotdata::build(m, {{1, m.rowCount(), 5, 14}}, [](int) { return true; }, reader);
        points = r.columns ? size_t(r.columns->rows()) : 0;
    });
    const char* python = R"(
import csv, sys, time
from datetime import datetime
t = time.perf_counter()
rows = list(csv.reader(open(sys.argv[1], newline='')))[1:]
keys = [datetime.strptime(r[0] + ' ' + r[1], '%m/%d/%Y %H:%M:%S') for r in rows]
vals = [[float(v) for v in r[5:15]] for r in rows]
print(time.perf_counter() - t)
)";
    for (auto _ : state) paired::report(state, paired::run(kPythonRounds, plot, [&] { return pythonSeconds(python, file); }), "vs_python");
    if (points != 65000) state.SkipWithError("the plot did not take every row");
}
BENCHMARK(BM_OpenAndPlot65kRows10Tags)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}  // namespace
