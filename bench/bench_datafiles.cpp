// The data-file viewer's paths against the references their goals name, over files in the
// station's own format (its dates and times as it writes them, values as a logger records them),
// each set of files distinct (never links to one file); ratios over interleaved rounds
// (PairedRounds.h), median, least and most:
// - opening a file as the Data File Viewer does (the file's load, the four column widths, the
//   caption, the first paint of the window) against a `wc -l` process on the same file;
// - a search of 200 distinct files for a text in none against a `grep -rlF` process;
// - the file hash against read() and the same library's SHA-256, as `openssl dgst -sha256` does;
// - the whole plot of 14 tags, in a process of its own (kestova_plot_probe: the viewer opens the
//   file, the tag columns are selected, Plot is pressed, the plot window paints its chart): from
//   Plot pressed to chart painted against a process of numpy's loadtxt reading the same 14
//   columns of the same file; beside it the longest time the window thread was held, and the
//   peak resident memory of both processes.
#include "BenchStation.h"
#include "core/Clock.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "logging/dataFileModel.h"
#include "logging/fileSearch.h"
#include "logging/frmHistory.h"
#include "logging/signatureFile.h"
#include "platform/widgets/MsgBox.h"
#include "PairedRounds.h"
#include "PlainSha256.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <malloc.h>

namespace {
constexpr int kRounds = 11;
constexpr int kPlotRounds = 7;

QTemporaryDir& scratch() {
    static QTemporaryDir d;
    return d;
}

// A data file as the station writes it: the header, the start row, interval rows one a second
// from 17 December 2026 with a message every 5,000 rows, the stop row; `rows` rows in all. Each
// tag wanders slowly with a little noise, with one decimal, as a logged process value does.
QByteArray dataText(int tags, int rows, const QByteArray& lot = ".") {
    QByteArray t = "Date,Time,Operator Message,Batch Number,Lot Number,";
    for (int k = 0; k < tags; ++k) t += "Tag " + QByteArray::number(k + 1) + ',';
    t += "\r\n";
    QList<QByteArray> levels;  // every value a tag takes, formatted once
    for (int v = 0; v < 2000; ++v) levels << QByteArray::number(v / 10.0, 'g', 15) + ',';
    QList<QByteArray> seconds;  // the time of each second of a day, as the station writes it
    for (int s = 0; s < 86400; ++s) seconds << clockx::timeText(QTime(0, 0).addSecs(s)).toLatin1() + ',';
    const QDateTime start(QDate(2026, 12, 17), QTime(8, 0));
    t.reserve(qsizetype(rows) * (tags * 6 + 40));
    QDate day;
    QByteArray dayText;
    for (int r = 0; r < rows; ++r) {
        const QDateTime at = start.addSecs(r);
        if (at.date() != day) day = at.date(), dayText = clockx::dateText(day).toLatin1() + ',';
        t += dayText + seconds[at.time().msecsSinceStartOfDay() / 1000];
        t += r == 0 ? "File started by Ann Smith,B1," + lot + ','
             : r + 1 == rows ? QByteArray("File stopped by Ann Smith,.,.,")
             : r % 5000 == 0 ? "Door opened,.," + lot + ','
                             : ".,.," + lot + ',';
        for (int k = 0; k < tags; ++k) {
            const double wave = std::sin(r / 3000.0 + k) * 150 + std::sin(r / 170.0 + 2 * k) * 20;
            t += levels[600 + 40 * (k % 10) + int(wave) + (r * 7 + k * 13) % 5 - 2];
        }
        t += "\r\n";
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

// A process run to its end: its standard output; `seconds` its wall time from start to end.
QByteArray runProcess(const QString& program, const QStringList& args, double* seconds = nullptr) {
    QProcess p;
    const double t0 = paired::seconds();
    p.start(program, args);
    p.waitForFinished(600000);
    if (seconds) *seconds = paired::seconds() - t0;
    return p.readAllStandardOutput();
}

// The station's services, as the viewer needs them.
using Station = BenchStation;

// Opening: the viewer loads the file as its Open button does (less the signature file, which
// these files have not) and the window paints.
void viewerOpen(benchmark::State& state, int tags, int rows) {
    Station st;
    const QString file = generated(QStringLiteral("v%1x%2.csv").arg(tags).arg(rows), tags, rows);
    frmHistory viewer;
    viewer.resize(900, 600);
    viewer.show();
    const paired::Side open = [&] {
        viewer.clearViewer();
        const double t0 = paired::seconds();
        st.s.fileIo->currentHistFileName = file;
        viewer.loadHistGrid();
        viewer.grab();
        return paired::seconds() - t0;
    };
    QByteArray counted;
    const paired::Side wc = [&] {
        double s = 0;
        counted = runProcess(QStringLiteral("wc"), {QStringLiteral("-l"), file}, &s);
        return s;
    };
    for (auto _ : state) paired::report(state, paired::run(kRounds, open, wc), "vs_wc_l");
    if (counted.trimmed().split(' ').value(0).toInt() != rows + 1 || viewer.dataModel().rowCount() != rows)
        state.SkipWithError("the file was not read whole");
    {
        const double before = heapBytes();
        DataFileModel fresh;
        fresh.load(file);
        state.counters["heap_held_vs_file"] = (heapBytes() - before) / double(QFileInfo(file).size());
    }
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
}
void BM_ViewerOpen65kRows20Tags(benchmark::State& s) { viewerOpen(s, 20, 65000); }
void BM_ViewerOpen65kRows256Tags(benchmark::State& s) { viewerOpen(s, 256, 65000); }
void BM_ViewerOpen1MRows14Tags(benchmark::State& s) { viewerOpen(s, 14, 1000000); }
BENCHMARK(BM_ViewerOpen65kRows20Tags)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ViewerOpen65kRows256Tags)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ViewerOpen1MRows14Tags)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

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
    QByteArray listed;
    const paired::Side grep = [&] {
        double s = 0;
        listed = runProcess(QStringLiteral("grep"), {QStringLiteral("-rlF"), QString::fromLatin1(text), folder}, &s);
        return s;
    };
    for (auto _ : state) paired::report(state, paired::run(kRounds, search, grep), "vs_grep_rlF");
    if (hits || !listed.isEmpty()) state.SkipWithError("a file held the text");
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

// The whole plot against numpy's process. The goal's figure, vs_numpy_loadtxt: Plot pressed to
// chart painted, against numpy's whole process; beside it open_and_plot_vs_numpy (the viewer's
// open as well) and process_vs_numpy (the plot's whole process, the station's own start included,
// less the probe's pauses for the user), the longest time the window thread was held while
// plotting (plot_block_ms, the most of any round), while opening and while selecting, and the
// peak resident memory of each process, also against the file's size.
void wholePlot(benchmark::State& state, int tags, int rows) {
    const QString file = generated(QStringLiteral("p%1x%2.csv").arg(tags).arg(rows), tags, rows);
    const double fileBytes = double(QFileInfo(file).size());
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/kestova_plot_probe");
    std::vector<double> process, openAndPlot, plotBlock, openBlock, selectBlock, peak, numpyPeak;
    bool whole = true;
    const paired::Side ours = [&] {
        double s = 0;
        const QJsonObject o = QJsonDocument::fromJson(runProcess(probe, {file, QStringLiteral("5"), QString::number(tags)}, &s)).object();
        const auto ms = [&o](const char* key) { return o[QLatin1String(key)].toDouble(); };
        whole = whole && ms("points") == double(rows) * tags;
        process.push_back(s - ms("pause_ms") / 1e3);
        openAndPlot.push_back((ms("open_ms") + ms("plot_ms")) / 1e3);
        plotBlock.push_back(ms("plot_block_ms"));
        openBlock.push_back(ms("open_block_ms"));
        selectBlock.push_back(ms("select_block_ms"));
        peak.push_back(ms("hwm_kb") * 1024);
        return ms("plot_ms") / 1e3;
    };
    const char* loadtxt = "import sys, resource, numpy\n"
                          "a = numpy.loadtxt(sys.argv[1], delimiter=',', skiprows=1, usecols=range(5, 5 + int(sys.argv[2])))\n"
                          "print(a.shape[0], resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)";
    const paired::Side numpy = [&] {
        double s = 0;
        const QList<QByteArray> out = runProcess(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(loadtxt), file,
                                                                                         QString::number(tags)}, &s).trimmed().split(' ');
        whole = whole && out.value(0).toInt() == rows;
        numpyPeak.push_back(out.value(1).toDouble() * 1024);
        return s;
    };
    for (auto _ : state) {
        const paired::Figures f = paired::run(kPlotRounds, ours, numpy);
        paired::report(state, f, "vs_numpy_loadtxt");
        // The first round of each side is not counted (paired::run): nor are its figures here.
        for (auto* v : {&process, &openAndPlot, &plotBlock, &openBlock, &selectBlock, &peak, &numpyPeak}) v->erase(v->begin());
        const auto ratios = [&](const std::vector<double>& ourSeconds, const std::string& name) {
            paired::Figures part = f;
            for (size_t i = 0; i < part.ratio.size(); ++i) part.ratio[i] = ourSeconds[i] / f.reference[i];
            paired::ratioCounters(state, part, name);
        };
        ratios(openAndPlot, "open_and_plot_vs_numpy");
        ratios(process, "process_vs_numpy");
        state.counters["plot_block_ms"] = *std::max_element(plotBlock.begin(), plotBlock.end());
        state.counters["plot_block_ms_median"] = paired::median(plotBlock);
        state.counters["open_block_ms"] = *std::max_element(openBlock.begin(), openBlock.end());
        state.counters["select_block_ms"] = *std::max_element(selectBlock.begin(), selectBlock.end());
        state.counters["peak_MB"] = paired::median(peak) / 1e6;
        state.counters["peak_vs_file"] = paired::median(peak) / fileBytes;
        state.counters["numpy_peak_MB"] = paired::median(numpyPeak) / 1e6;
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    if (!whole) state.SkipWithError("a side did not read every row");
}
void BM_WholePlot65kRows14Tags(benchmark::State& s) { wholePlot(s, 14, 65000); }
void BM_WholePlot1MRows14Tags(benchmark::State& s) { wholePlot(s, 14, 1000000); }
BENCHMARK(BM_WholePlot65kRows14Tags)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WholePlot1MRows14Tags)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}  // namespace
