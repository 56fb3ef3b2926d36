// One whole plot as a user makes it, in a process of its own, for the data-file benchmark to
// time against a numpy loadtxt process on the same file (bench_datafiles.cpp):
//   kestova_plot_probe <data file> <first tag column> <tag columns>
// The station's services start, the Data File Viewer opens the file in a window area (its
// loadHistGrid, column widths included), the tag columns are selected whole, the viewer's Plot
// command runs, and the process ends when the historical plot has painted its chart. Meanwhile
// a 2 ms timer on the window thread notes the longest time it waited: how long the window
// thread was held. Prints one line of JSON:
//   open_ms, plot_ms (Plot pressed to chart painted), main_ms (main() entered to chart painted,
//   less the pauses), pause_ms (three pauses: the window settles, the user selects, the user
//   presses Plot), open_block_ms,
//   select_block_ms, plot_block_ms (the longest wait of the timer in each phase), base_kb (resident
//   memory before the file is opened), hwm_kb (peak resident memory), rows, channels, points.
#include "app/createServices.h"
#include "app/windowCommands.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "logging/frmHistory.h"
#include "platform/charts/ChartView.h"
#include "platform/widgets/MsgBox.h"
#include "trends/frmHistoryPlot.h"
#include "trends/historyPlotData.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <qcustomplot.h>

#include <cstdio>

namespace {
constexpr int kPause = 20;  // ms: the window settles; the user selects; the user presses Plot

long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The longest time the window thread kept a 2 ms timer waiting since the last reset.
class BlockWatch : public QObject {
public:
    BlockWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    // The longest wait so far, counting the one still running.
    qint64 longest() const { return std::max(m_longest, m_clock.elapsed()); }
    void reset() {
        m_longest = 0;
        m_clock.restart();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

class PaintSeen : public QObject {
public:
    explicit PaintSeen(std::function<void()> f) : m_f(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && m_f) QTimer::singleShot(0, this, [f = std::exchange(m_f, {})] { f(); });
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_f;
};
}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: kestova_plot_probe <data file> <first tag column> <tag columns>\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int firstColumn = atoi(argv[2]), columns = atoi(argv[3]);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir project;
    Services s;
    Services::setCurrent(&s);
    createServices(s);
    s.fileIo->defaultFilePath = project.path();
    msg::setHandler([](const msg::Request& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return msg::defaultAnswer(r.style);
    });

    QMdiArea area;
    area.resize(1280, 900);
    auto* viewer = new frmHistory;
    area.addSubWindow(viewer);
    viewer->resize(900, 600);
    connectHistoryPlot(*viewer, area);
    area.show();
    viewer->show();

    BlockWatch watch;
    PaintSeen* seen = nullptr;
    qint64 openMs = 0, openBlock = 0, selectBlock = 0, clickAt = 0;
    long baseKb = 0;
    int rc = 1;
    QTimer::singleShot(kPause, &app, [&] {
        baseKb = statusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        s.fileIo->currentHistFileName = file;
        if (!viewer->loadHistGrid()) {
            app.exit(1);
            return;
        }
        openMs = t.elapsed();
        // The user selects the tag columns, sees them marked, then presses Plot.
        QTimer::singleShot(kPause, &app, [&] {
            openBlock = watch.longest();
            QAbstractItemModel* m = viewer->dataGrid()->model();
            watch.reset();
            viewer->dataGrid()->selectionModel()->select(
                QItemSelection(m->index(0, firstColumn - 1), m->index(m->rowCount() - 1, firstColumn + columns - 2)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
            QTimer::singleShot(kPause, &app, [&] {
                selectBlock = watch.longest();
                watch.reset();
                clickAt = sinceMain.elapsed();
                viewer->action(2)->trigger();
            });
        });
    });
    // After the shell's own handler has filled the plot window: wait for its chart's paint.
    QObject::connect(viewer, &frmHistory::plotReady, &app, [&] {
        frmHistoryPlot* h = historyPlotWindow(area);
        seen = new PaintSeen([&, h] {
            const qint64 paintedAt = sinceMain.elapsed();
            ChartView& c = *h->iPlotX;
            long points = 0;
            for (int ch = 0; ch < c.channelCount(); ++ch) points += c.pointCount(ch);
            std::printf("{\"open_ms\": %lld, \"plot_ms\": %lld, \"main_ms\": %lld, \"pause_ms\": %d, \"open_block_ms\": %lld, \"select_block_ms\": %lld, \"plot_block_ms\": %lld, "
                        "\"base_kb\": %ld, \"hwm_kb\": %ld, \"rows\": %d, \"channels\": %d, \"points\": %ld}\n",
                        openMs, paintedAt - clickAt, paintedAt - 3 * kPause, 3 * kPause, openBlock, selectBlock, watch.longest(), baseKb, statusKb("VmHWM:"),
                        viewer->dataModel().rowCount(), c.channelCount(), points);
            std::fflush(stdout);
            rc = 0;
            app.quit();
        });
        seen->setParent(&app);
        h->iPlotX->plot()->installEventFilter(seen);
        h->iPlotX->plot()->update();
    });
    QTimer::singleShot(600000, &app, [&] { app.exit(3); });
    app.exec();
    msg::setHandler({});
    delete viewer;
    Services::setCurrent(nullptr);
    return rc;
}
