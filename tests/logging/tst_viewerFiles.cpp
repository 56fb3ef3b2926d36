// The data-file viewer against an independent reader (Python's csv) over the shapes a data file
// takes: logger files, LF-only line ends, no end on the last line, an empty last line, quotes
// (plain characters here: the format has no quoting), ragged and very wide rows; and files that
// another program lengthens or cuts short while the viewer shows them or while it opens them.
#include "ViewerFixture.h"

#include "logging/dataFileModel.h"
#include "logging/fileSearch.h"
#include "platform/files/MappedFile.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <ostream>

// Cells in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
struct Expected {
    QList<QStringList> rows;  // grid row 0 the headings
    int columns = 0;
};

// Python's csv over each file, quotes taken as characters; the grid's columns are those of the
// widest row less the one after its trailing ",", less the date.
QList<Expected> readByPython(const QStringList& files) {
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QStringLiteral(R"(
import csv, json, sys
out = []
for name in sys.argv[1:]:
    rows = list(csv.reader(open(name, newline='', encoding='latin-1'), quoting=csv.QUOTE_NONE))
    widest = max([len(r) - (1 if r and r[-1] == '' else 0) for r in rows] or [0])
    out.append({'rows': rows, 'columns': max(0, widest - 1)})
print(json.dumps(out))
)")} + files);
    p.waitForFinished(120000);
    QList<Expected> out;
    for (const QJsonValue& f : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        Expected e;
        e.columns = f[QStringLiteral("columns")].toInt();
        for (const QJsonValue& r : f[QStringLiteral("rows")].toArray()) {
            QStringList row;
            for (const QJsonValue& v : r.toArray()) row.append(v.toString());
            e.rows.append(row);
        }
        out.append(e);
    }
    return out;
}

// Rows as the logger writes them, one a second from 9:00 on 7 March 2024.
QByteArray loggerRows(int first, int count, const char* eol = "\r\n") {
    QByteArray t;
    const QByteArray date = clockx::dateText(QDate(2024, 3, 7)).toLatin1();
    for (int r = first; r < first + count; ++r)
        t += date + ',' + clockx::timeText(QTime(9, 0).addSecs(r)).toLatin1() + ',' + (r % 7 == 0 ? "Door opened" : ".") +
             ",B1,L" + QByteArray::number(r) + ',' + QByteArray::number(r * 0.5) + ',' + QByteArray::number(r + 20.25) + ',' + eol;
    return t;
}
const QByteArray kHeadings = "Date,Time,Operator Message,Batch Number,Lot Number,PV1,SP1,";
}  // namespace

class ViewerFilesTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        viewer->resize(900, 600);
        viewer->show();
    }
    void TearDown() override {
        MappedFile::setMappedHook({});
        ViewerTest::TearDown();
    }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = logFolder + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void openInViewer(const QString& file) {
        services->fileIo->currentHistFileName = file;
        ASSERT_TRUE(viewer->loadHistGrid());
    }
    // Grid row r as the window shows it: the headings, or the date heading and the row's cells.
    QStringList shown(int r) const {
        const QAbstractItemModel* m = viewer->dataGrid()->model();
        QStringList out;
        if (r == 0) {
            out.append(QStringLiteral("Date"));
            for (int c = 0; c < m->columnCount(); ++c) out.append(m->headerData(c, Qt::Horizontal).toString());
        } else {
            out.append(m->headerData(r - 1, Qt::Vertical).toString());
            for (int c = 0; c < m->columnCount(); ++c) out.append(m->data(m->index(r - 1, c)).toString());
        }
        return out;
    }
    static QStringList padded(QStringList row, int columns) {
        while (row.size() < columns + 1) row.append(QString());
        return row.mid(0, columns + 1);
    }
    // Scrolls the grid to its end and paints it, as a user paging down would.
    void paintToTheEnd() {
        QTableView* g = viewer->dataGrid();
        g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
        EXPECT_FALSE(g->grab().isNull());
    }
    void expectShows(const Expected& e, const QString& label) {
        const QAbstractItemModel* m = viewer->dataGrid()->model();
        ASSERT_EQ(m->rowCount(), std::max<qsizetype>(0, e.rows.size() - 1)) << label.toStdString();
        ASSERT_EQ(m->columnCount(), e.columns) << label.toStdString();
        EXPECT_EQ(viewer->dataCaption(), QStringLiteral("Data: %1 Row(s) of data. %2 Col(s) of data.").arg(m->rowCount()).arg(std::max(0, e.columns - 4)))
            << label.toStdString();
        for (int r = 1; r < e.rows.size(); ++r)
            EXPECT_EQ(shown(r), padded(e.rows[r], e.columns)) << label.toStdString() << " row " << r;
        if (!e.rows.isEmpty()) {
            EXPECT_EQ(shown(0).mid(1), padded(e.rows[0], e.columns).mid(1)) << label.toStdString();
        }
    }
};

TEST_F(ViewerFilesTest, ShowsWhatPythonCsvReads) {
    QByteArray sixteens = "Date,Time\r\n";  // lines of 1 to 48 bytes, commas at every third
    for (int n = 1; n <= 48; ++n) {
        QByteArray l(n, 'x');
        for (int i = n % 3; i < n; i += 3) l[i] = ',';
        sixteens += l + "\r\n";
    }
    QByteArray wide = kHeadings + "\r\n" + loggerRows(0, 2) + "3/7/2024,9:0:2,.,B1,L2,";
    for (int k = 0; k < 1200; ++k) wide += QByteArray::number(k * 0.25) + ',';  // more than 255 blocks of 16 bytes
    wide += "\r\n" + loggerRows(3, 2);
    // Past the size from which the viewer indexes a file in parts on several threads: every
    // shape of line at every place a part may begin, an empty line, LF ends, no end on the last.
    QByteArray parts = sixteens;
    for (int k = 0; parts.size() < (5 << 20); ++k) parts += sixteens.mid(11) + (k % 3 ? "\r\n" : "\n") + (k % 7 ? "" : "\r\n");
    parts += "x,y,z";
    const QList<QPair<QString, QByteArray>> cases = {
        {QStringLiteral("logger"), kHeadings + "\r\n" + loggerRows(0, 40)},
        {QStringLiteral("lf only"), kHeadings + "\n" + loggerRows(0, 40, "\n")},
        {QStringLiteral("mixed ends, none on the last line"), kHeadings + "\r\n" + loggerRows(0, 3, "\n") + loggerRows(3, 3) + "3/7/2024,9:0:6,.,B1,L6,1,2"},
        {QStringLiteral("empty last line"), kHeadings + "\r\n" + loggerRows(0, 5) + "\r\n"},
        {QStringLiteral("quotes"), kHeadings + "\r\n3/7/2024,9:0:0,\"Door\" opened,B1,L1,1,2,\r\n3/7/2024,9:0:1,say \"a,b\",B1,L1,1,2,\r\n\"3/7/2024\",9:0:2,\",B1,L1,1,2,\r\n"},
        {QStringLiteral("ragged"), kHeadings + "\r\n3/7/2024,9:0:0\r\n" + loggerRows(1, 2) + "3/7/2024,9:0:3,.,B1,L3,1,2,3,4,5,\r\n,,,\r\n"},
        {QStringLiteral("lines around sixteen bytes"), sixteens},
        {QStringLiteral("very wide row"), wide},
        {QStringLiteral("indexed in parts"), parts},
        {QStringLiteral("headings only"), kHeadings + "\r\n"},
        {QStringLiteral("empty"), QByteArray()},
    };
    QStringList files;
    for (int i = 0; i < cases.size(); ++i) files.append(write(QStringLiteral("case%1.csv").arg(i), cases[i].second));
    const QList<Expected> expected = readByPython(files);
    ASSERT_EQ(expected.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        openInViewer(files[i]);
        expectShows(expected[i], cases[i].first);
        paintToTheEnd();
    }
}

// Rows written after the file was opened are not shown; those it had are shown unchanged.
TEST_F(ViewerFilesTest, FileLengthenedWhileShownKeepsWhatWasOpened) {
    const QByteArray before = kHeadings + "\r\n" + loggerRows(0, 3000);
    const QString file = write(QStringLiteral("growing.csv"), before);
    const QString copy = write(QStringLiteral("copy.txt"), before);
    openInViewer(file);
    run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '3/7/2024,9:0:0,.,B1,L9,1,2,3,4,5,\\r\\n' >> \"$0\""), file});
    expectShows(readByPython({copy}).value(0), QStringLiteral("lengthened"));
    paintToTheEnd();
}

// Another program cuts the file short while it is shown: rows it still holds whole are shown as
// they were, rows it lost (wholly or in part) are empty, and nothing else breaks: painting,
// plotting and exporting them.
TEST_F(ViewerFilesTest, FileCutShortWhileShownLeavesLostRowsEmpty) {
    const QByteArray text = kHeadings + "\r\n" + loggerRows(0, 3000);  // some 150 kB: pages past the cut
    const QString file = write(QStringLiteral("cut.csv"), text);
    const QString copy = write(QStringLiteral("copy.txt"), text);
    const Expected original = readByPython({copy}).value(0);
    openInViewer(file);
    const qsizetype cut = text.size() / 3 + 5;
    run(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(cut), file});
    ASSERT_EQ(QFileInfo(file).size(), cut);

    const QAbstractItemModel* m = viewer->dataGrid()->model();
    ASSERT_EQ(m->rowCount(), original.rows.size() - 1);
    qsizetype lineEnd = text.indexOf('\n') + 1;
    int kept = 0;
    for (int r = 1; r < original.rows.size(); ++r) {
        lineEnd = text.indexOf('\n', lineEnd) + 1;
        const bool whole = lineEnd <= cut;
        kept += whole;
        EXPECT_EQ(shown(r), padded(whole ? original.rows[r] : QStringList(), original.columns)) << "row " << r;
    }
    EXPECT_GT(kept, 900);
    EXPECT_LT(kept, 1100);
    paintToTheEnd();
    // The plot's worker thread reads rows too: the kept rows plot, the lost ones fail the plot.
    QSignalSpy ready(viewer.get(), &frmHistory::plotReady);
    for (const int last : {99, 2999}) {
        viewer->dataGrid()->selectionModel()->select(QItemSelection(m->index(0, 4), m->index(last, 5)), QItemSelectionModel::ClearAndSelect);
        viewer->plotHistData();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->plotInProgress; }, 10000));
    }
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("The application encountered errors while plotting the data file!"))) << lastBox().toStdString();
    EXPECT_FALSE(exportGrid(viewer->dataModel(), dir->path() + QStringLiteral("/export.csv")).has_value());
}

// Cut short between mapping and indexing: what is left of the file is read and shown, for a file
// indexed whole and for one indexed in parts on several threads.
TEST_F(ViewerFilesTest, FileCutShortWhileOpeningShowsWhatIsLeft) {
    for (const int rows : {3000, 150000}) {
        const QByteArray text = kHeadings + "\r\n" + loggerRows(0, rows);
        const QString file = write(QStringLiteral("cut%1.csv").arg(rows), text);
        int cuts = 0;
        MappedFile::setMappedHook([&](const QString& path) {
            if (path == file && cuts++ == 0) run(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(text.size() / 2), file});
        });
        openInViewer(file);
        EXPECT_EQ(cuts, 1);
        expectShows(readByPython({file}).value(0), QStringLiteral("cut while opening, %1 rows").arg(rows));
        paintToTheEnd();
    }
}

// The data-file search reads files the same way: one cut short under it is still searched.
TEST_F(ViewerFilesTest, SearchOfAFileCutShortWhileMapped) {
    const QByteArray text = kHeadings + "\r\n" + loggerRows(0, 3000);
    const QString file = write(QStringLiteral("cut.csv"), text);
    int cuts = 0;
    MappedFile::setMappedHook([&](const QString&) {
        if (cuts++ == 0) run(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(text.size() / 2), file});
    });
    EXPECT_FALSE(filesearch::fileContains(file, "L2900,"));
    EXPECT_EQ(cuts, 1);
    EXPECT_TRUE(filesearch::fileContains(file, "L100,"));
}
