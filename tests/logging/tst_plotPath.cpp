// The plot of a data file through the viewer's own Plot button, against an independent reader
// (Python's csv, strptime and float) of the same file: each channel of the chart holds the rows
// in order of time, a gap where a cell holds no number, and the operator messages as notes.
// Over a log the station wrote with the demo project's tags, and over files in the station's
// format with the shapes such a file takes: a clock set back, short rows, the forms of numbers,
// cells past a column's first rows that need more than those did, two blocks of different rows,
// many rows parsed in parts; an empty file and a single row are
// refused. Windows closed, emptied or cancelled while a plot is parsed neither crash nor leave a
// thread behind.
#include "ViewerFixture.h"

#include "app/windowCommands.h"
#include "comms/ctrlDataCls.h"
#include "core/Clock.h"
#include "logging/plotData.h"
#include "platform/charts/ChartView.h"
#include "trends/frmHistoryPlot.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QMdiArea>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QTest>

#include <cmath>

namespace {
// Rows in the station's format from `start`, one a second, `tags` values each: row r of tag k is
// value(r, k), a gap (empty cell) where gap(r, k); a message where message(r) is not empty.
struct Rows {
    QDateTime start;
    int count = 0, tags = 1;
    std::function<QByteArray(int r, int k)> value = [](int r, int k) { return QByteArray::number(20 + k + (r % 50) * 0.1); };
    std::function<QByteArray(int r)> message = [](int r) { return QByteArray(r % 500 == 7 ? "Door opened" : "."); };
    std::function<QDateTime(int r, const QDateTime& start)> time = [](int r, const QDateTime& s) { return s.addSecs(r); };
};

QByteArray headings(int tags) {
    QByteArray t = "Date,Time,Operator Message,Batch Number,Lot Number,";
    for (int k = 0; k < tags; ++k) t += "Tag " + QByteArray::number(k + 1) + ',';
    return t + "\r\n";
}

QByteArray stationFile(const Rows& w) {
    QByteArray t = headings(w.tags);
    QDate day;
    QByteArray dayText;
    for (int r = 0; r < w.count; ++r) {
        const QDateTime at = w.time(r, w.start);
        if (at.date() != day) day = at.date(), dayText = clockx::dateText(day).toLatin1();
        t += dayText + ',' + clockx::timeText(at.time()).toLatin1() + ',' + w.message(r) + ",.,.,";
        for (int k = 0; k < w.tags; ++k) t += w.value(r, k) + ',';
        t += "\r\n";
    }
    return t;
}

// The station's own date and time formats (the time as it writes it: without a zone).
QString dateFormat() { return QLocale::system().dateFormat(QLocale::ShortFormat); }
QString timeFormat() { return QLocale::system().timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed(); }
}  // namespace

class PlotPathTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 900);
        area->show();
        connectHistoryPlot(*viewer, *area);
        viewer->resize(900, 600);
        viewer->show();
    }
    void TearDown() override {
        viewer.reset();
        area.reset();
        ViewerTest::TearDown();
    }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = logFolder + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Whole columns chosen as a user does: a click on the first one's heading, a shift-click on
    // the last one's (file columns: 1 the time, 2 the message, 5 on the tags).
    void selectColumns(int first, int last) {
        QTableView* g = viewer->dataGrid();
        QHeaderView* h = g->horizontalHeader();
        for (const auto& [column, keys] : {std::pair{first, Qt::KeyboardModifiers()}, std::pair{last, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            g->scrollTo(g->model()->index(0, column - 1));
            QTest::mouseClick(h->viewport(), Qt::LeftButton, keys,
                              QPoint(h->sectionViewportPosition(column - 1) + h->sectionSize(column - 1) / 2, h->height() / 2));
        }
    }
    void pressPlot() { QTest::mouseClick(viewer->toolbarButton(2), Qt::LeftButton); }
    void plot() {
        pressPlot();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->plotInProgress; }, 60000));
    }
    frmHistoryPlot* shownPlot() const {
        for (QMdiSubWindow* w : area->subWindowList())
            if (auto* h = qobject_cast<frmHistoryPlot*>(w); h && h->isVisible()) return h;
        return nullptr;
    }
    // Python's reading of the file: the rows in order of time (a stable sort: rows of one second
    // keep their order), for each column its numbers (null where none) over the rows of its block,
    // and the texts of the message column. Columns are "c" (all rows) or "c:first:last" (grid rows).
    QJsonObject reference(const QString& file, const QStringList& columns) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QStringLiteral(R"(
import csv, json, math, re, sys
from datetime import datetime
def strp(q):
    m = {'yyyy': '%Y', 'yy': '%y', 'MMMM': '%B', 'MMM': '%b', 'MM': '%m', 'M': '%m', 'dd': '%d', 'd': '%d', 'HH': '%H', 'H': '%H',
         'hh': '%I', 'h': '%I', 'mm': '%M', 'm': '%M', 'ss': '%S', 's': '%S', 'AP': '%p', 'ap': '%p', 'A': '%p', 'a': '%p'}
    return re.sub('yyyy|yy|MMMM|MMM|MM|M|dd|d|HH|H|hh|h|mm|m|ss|s|AP|ap|A|a', lambda t: m[t.group(0)], q)
path, dfmt, tfmt = sys.argv[1], strp(sys.argv[2]), strp(sys.argv[3])
rows = list(csv.reader(open(path, newline='', encoding='latin-1'), quoting=csv.QUOTE_NONE))[1:]
blocks = []
for c in sys.argv[4:]:
    p = [int(v) for v in c.split(':')]
    blocks.append((p[0], p[1], p[2]) if len(p) == 3 else (p[0], 1, len(rows)))
base = datetime(1899, 12, 30)
def key(r):
    d = datetime.strptime(r[0] + ' ' + r[1], dfmt + ' ' + tfmt) - base
    return d.days + d.seconds / 86400
def num(s):
    try:
        v = float(s)
    except ValueError:
        return None
    return v if math.isfinite(v) else None
plotted = [i for i in range(1, len(rows) + 1) if any(f <= i <= l for c, f, l in blocks)]
order = sorted(plotted, key=lambda i: key(rows[i - 1]))
cell = lambda i, c: rows[i - 1][c] if c < len(rows[i - 1]) else ''
note = lambda i: cell(i, 2) not in ('.', '') and num(cell(i, 2)) is None
print(json.dumps({'x': [key(rows[i - 1]) for i in order],
                  'y': [[num(cell(i, c)) if f <= i <= l else None for i in order] for c, f, l in blocks],
                  'notes': [cell(i, 2) for i in plotted if note(i)],
                  'noteAt': [k for k, i in enumerate(order) if note(i)]}))
)"), file, dateFormat(), timeFormat()} + columns);
        p.waitForFinished(300000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }
    // The chart against Python's reading: every channel's points are the plotted rows in order of
    // time. The message channel, where it is plotted (`messages`), marks each note at its time
    // (the window's marker) and holds no other point that Python does not read as a number.
    void expectChart(const QJsonObject& ref, const QString& label, int messages = -1) {
        frmHistoryPlot* h = shownPlot();
        ASSERT_TRUE(h) << label.toStdString();
        ChartView& c = *h->iPlotX;
        const QJsonArray x = ref[QStringLiteral("x")].toArray(), ys = ref[QStringLiteral("y")].toArray();
        ASSERT_GT(x.size(), 0) << label.toStdString();
        ASSERT_EQ(c.channelCount(), ys.size()) << label.toStdString();
        QSet<double> noteTimes;
        for (const QJsonValue& k : ref[QStringLiteral("noteAt")].toArray()) noteTimes.insert(x[k.toInt()].toDouble());
        for (int ch = 0; ch < c.channelCount(); ++ch) {
            ASSERT_EQ(c.pointCount(ch), x.size()) << label.toStdString() << " channel " << ch;
            const QJsonArray y = ys[ch].toArray();
            int wrong = 0;
            QSet<double> marked;
            for (int i = 0; i < x.size() && wrong < 5; ++i) {
                const QPointF p = c.point(ch, i);
                const bool gap = y[i].isNull();
                const bool mark = gap && ch == messages && !std::isnan(p.y()) && noteTimes.contains(p.x());
                if (mark) marked.insert(p.x());
                if (p.x() == x[i].toDouble() && (gap ? std::isnan(p.y()) || mark : p.y() == y[i].toDouble())) continue;
                ++wrong;
                ADD_FAILURE() << label.toStdString() << " channel " << ch << " point " << i << ": " << p.x() << ", " << p.y() << " against "
                              << x[i].toDouble() << ", " << (gap ? "gap" : QByteArray::number(y[i].toDouble(), 'g', 17).constData());
            }
            if (ch == messages) {
                EXPECT_EQ(marked, noteTimes) << label.toStdString() << ": a marker at each note's time";
            }
        }
        if (messages < 0) return;
        const QJsonArray notes = ref[QStringLiteral("notes")].toArray();
        ASSERT_EQ(c.annotationCount(), notes.size()) << label.toStdString();
        for (int i = 0; i < notes.size(); ++i) EXPECT_EQ(c.annotationText(i), notes[i].toString()) << label.toStdString();
    }
    static QStringList columnsFrom(int first, int last) {
        QStringList out;
        for (int c = first; c <= last; ++c) out << QString::number(c);
        return out;
    }
    // Opens a file as the Open button does, less its signatures (these files have none).
    void openFile(const QString& file) {
        services->fileIo->currentHistFileName = file;
        ASSERT_TRUE(viewer->loadHistGrid());
    }

    std::unique_ptr<QMdiArea> area;
};

// The demo project's system log, written by the station's logging engine: the interval rows with
// the live values of its 28 tags (one tag silent for a while: empty cells), an operator message,
// and the start and stop rows that name the user.
TEST_F(PlotPathTest, ALogOfTheDemoProjectPlotsItsRows) {
    copyDemoDefaults();
    ctrlDataCls& cd = *services->ctrlData;
    cd.initFiles();
    cd.readCtrlNumFile();
    cd.readSysLogOptions();
    const QList<int> tags = log().tagSelection(kSystemLogSlot);
    ASSERT_EQ(tags.size(), 28);
    const auto live = [&](int r) {
        for (int i = 0; i < tags.size(); ++i)
            services->comms->tag(tagcol::LiveValue, tags[i]) = i == 3 && r % 10 > 6 ? QVariant() : QVariant(100.0 * i + r * 0.5 - 20);
    };
    live(0);
    log().deviceLogFileName[kSystemLogSlot] = logFolder + QStringLiteral("demo.csv");
    ASSERT_TRUE(log().startLogging(QStringLiteral("Ann Smith")));
    for (int r = 1; r <= 40; ++r) {
        advance(1000);
        live(r);
        ASSERT_TRUE(log().writeMainLogFile(kSystemLogSlot, r == 20 ? QStringLiteral("Door opened") : QStringLiteral("."),
                                           QStringLiteral("."), QStringLiteral(".")));
    }
    ASSERT_TRUE(log().stopLogging(QStringLiteral("Ann Smith")));
    const QString file = logFolder + QStringLiteral("demo.csv");
    open(file);
    selectColumns(2, 4 + 28);  // the message, batch and lot columns and every tag
    plot();
    expectChart(reference(file, columnsFrom(2, 4 + 28)), QStringLiteral("demo log"), 0);
    EXPECT_EQ(shownPlot()->iPlotX->titleText(), QStringLiteral("Current File is demo.csv"));
    EXPECT_EQ(viewer->statusText(), QStringLiteral("Current File is ") + file);
}

// Files in the station's format: each plotted through the viewer and read by Python.
TEST_F(PlotPathTest, StationFilesPlotTheirRows) {
    const QDateTime start(QDate(2026, 12, 17), QTime(23, 59, 30));
    struct Case {
        QString name;
        Rows rows;
        QStringList columns;  // as the reference takes them; the first to the last are selected whole
        QList<plotdata::Block> blocks = {};  // or these blocks (grid rows and file columns)
    };
    Rows setBack{start, 90, 3};
    // An hour back after a minute, across midnight: rows out of order of time.
    setBack.time = [](int r, const QDateTime& s) { return r < 60 ? s.addSecs(r) : s.addSecs(r - 3600); };
    Rows odd{start, 40, 4};
    const QByteArray forms[] = {"12.5", "-3", "+7.25", ".5", "5.", "-0", "1e3", "2.5E-2", "123456789012345678901234", "0.1",
                                "3.14159265358979323846", "-0.000001", "", "abc", "--1", "1.2.3", "nan", "inf", "9007199254740993", "7"};
    odd.value = [&forms](int r, int k) { return forms[(r * 3 + k) % std::size(forms)]; };
    odd.message = [](int r) { return QByteArray(r == 5 ? "42" : r == 9 ? "Door opened" : r == 12 ? "" : "."); };
    Rows many{start, 150000, 3};
    many.value = [](int r, int k) { return r % 1000 == 17 && k == 1 ? QByteArray() : QByteArray::number(20 + k + std::sin(r / 500.0) * 5, 'f', 2); };
    many.time = [](int r, const QDateTime& s) { return s.addSecs(r < 100000 ? r : r - 1000); };  // once set back
    // Plain decimals for a few hundred rows, then cells their column's codes cannot hold: more
    // decimals, an exponent, more than nine digits.
    Rows later{start, 600, 4};
    later.value = [](int r, int k) {
        if (r == 450 + k) return QByteArray(k == 0 ? "1.2345" : k == 1 ? "2e1" : k == 2 ? "3000000000" : "-0.5");
        return QByteArray::number(10 * k + r % 97 * 0.1, 'f', 1);
    };
    const QList<Case> cases = {
        {QStringLiteral("clock set back"), setBack, columnsFrom(2, 7)},
        {QStringLiteral("forms of numbers"), odd, columnsFrom(2, 8)},
        {QStringLiteral("many rows"), many, columnsFrom(2, 7)},
        {QStringLiteral("later cells that need more"), later, columnsFrom(5, 8)},
        {QStringLiteral("two blocks"), setBack, {QStringLiteral("5:3:40"), QStringLiteral("6:30:70")}, {{3, 40, 5, 5}, {30, 70, 6, 6}}},
    };
    for (const Case& k : cases) {
        QByteArray text = stationFile(k.rows);
        if (k.name == QStringLiteral("forms of numbers")) {
            // Rows cut short: the cells they lack are gaps.
            text += clockx::dateText(start.date()).toLatin1() + ",23:59:59,.,.,.,1.5,\r\n";
            text += clockx::dateText(start.date()).toLatin1() + ",23:59:59,.,.\r\n";
        }
        const QString file = write(k.name + QStringLiteral(".csv"), text);
        openFile(file);
        if (k.blocks.isEmpty()) {
            selectColumns(k.columns.first().toInt(), k.columns.last().toInt());
        } else {
            QItemSelection sel;
            const QAbstractItemModel* m = viewer->dataGrid()->model();
            for (const plotdata::Block& b : k.blocks) sel.select(m->index(b.firstRow - 1, b.firstCol - 1), m->index(b.lastRow - 1, b.lastCol - 1));
            viewer->dataGrid()->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
        }
        plot();
        expectChart(reference(file, k.columns), k.name, k.columns.first() == QStringLiteral("2") ? 0 : -1);
    }
}

// Nothing to plot: a file of headings alone, a single row; four rows are the fewest that plot.
TEST_F(PlotPathTest, AnEmptyFileAndASingleRowAreRefused) {
    const QDateTime start(QDate(2026, 12, 17), QTime(8, 0));
    for (const int count : {0, 1, 3, 4}) {
        const QString file = write(QStringLiteral("rows%1.csv").arg(count), stationFile(Rows{start, count, 2}));
        openFile(file);
        boxes.clear();
        if (count) selectColumns(5, 6);
        plot();
        if (count < 4) {
            ASSERT_EQ(boxes.size(), 1) << count;
            EXPECT_EQ(boxes[0].text, QStringLiteral("you must select at least 4 cells\r\nfor historical trend!"));
            EXPECT_FALSE(shownPlot()) << count;
        } else {
            EXPECT_TRUE(boxes.isEmpty());
            expectChart(reference(file, {QStringLiteral("5"), QStringLiteral("6")}), QStringLiteral("four rows"));
        }
    }
}

// While a large plot is parsed: the viewer destroyed (as the main window's exit unloads it), asked
// to close, emptied, its plot cancelled; the plot window of an earlier plot closed.
TEST_F(PlotPathTest, WindowsClosedOrEmptiedWhilePlotting) {
    const QString file = write(QStringLiteral("large.csv"), stationFile(Rows{QDateTime(QDate(2026, 12, 17), QTime(8, 0)), 400000, 14}));
    enum Act { Destroy, Close, Empty, Cancel, ClosePlotWindow };
    for (const Act act : {Destroy, Close, Empty, Cancel, ClosePlotWindow}) {
        SCOPED_TRACE(int(act));
        if (!viewer) {
            viewer = std::make_unique<frmHistory>();
            connectHistoryPlot(*viewer, *area);
            viewer->show();
        }
        QPointer<frmHistoryPlot> earlier = shownPlot();
        if (act == ClosePlotWindow && !earlier) {
            openFile(write(QStringLiteral("small.csv"), stationFile(Rows{QDateTime(QDate(2026, 12, 17), QTime(8, 0)), 10, 14})));
            selectColumns(5, 18);
            plot();
            earlier = shownPlot();
            ASSERT_TRUE(earlier);
        }
        openFile(file);
        selectColumns(5, 18);
        boxes.clear();
        pressPlot();
        ASSERT_TRUE(viewer->plotInProgress);
        switch (act) {
        case Destroy:
            viewer.reset();  // waits for the worker; its end, queued to the viewer, goes with it
            QTest::qWait(200);
            EXPECT_TRUE(boxes.isEmpty());
            continue;
        case Close:
            EXPECT_FALSE(viewer->close());
            break;
        case Empty:
            viewer->clearViewer();
            EXPECT_EQ(viewer->dataGrid()->model()->rowCount(), 0);
            break;
        case Cancel:
            QTest::mouseClick(viewer->toolbarButton(8), Qt::LeftButton);
            break;
        case ClosePlotWindow:
            ASSERT_TRUE(earlier);
            earlier->close();
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->plotInProgress; }, 60000));
        if (act == Empty || act == Cancel) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Historical plot has been canceled by user."));
        } else {
            EXPECT_TRUE(boxes.isEmpty());
            ASSERT_TRUE(shownPlot());
            EXPECT_EQ(shownPlot()->iPlotX->pointCount(13), 400000);
            if (act == ClosePlotWindow) {
                EXPECT_FALSE(earlier);
            }
        }
    }
}
