#include "ViewerFixture.h"

#include "app/windowCommands.h"
#include "platform/charts/ChartView.h"
#include "trends/frmHistoryPlot.h"
#include "trends/historyPlotData.h"
#include "logging/plotData.h"
#include "platform/charts/ChartColumns.h"

#include <QMdiArea>
#include <QJsonArray>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>

#include <cmath>

using plotdata::Block;
using plotdata::Refusal;

TEST(PlotChecks, BlocksNeedFourRowsAndADataColumn) {
    struct {
        QList<Block> blocks;
        Refusal expected;
    } cases[] = {
        {{}, Refusal::TooFewRows},
        {{{1, 3, 5, 6}}, Refusal::TooFewRows},
        {{{1, 4, 5, 6}}, Refusal::None},
        {{{1, 4, 1, 6}}, Refusal::NotDataColumn},
        {{{1, 4, 2, 6}}, Refusal::None},
        {{{1, 4, 3, 6}}, Refusal::NotDataColumn},
        {{{1, 4, 4, 6}}, Refusal::NotDataColumn},
        {{{1, 4, 5, 5}, {2, 4, 3, 3}}, Refusal::TooFewRows},  // the first failing block counts
        {{{1, 4, 5, 5}, {2, 9, 3, 3}}, Refusal::NotDataColumn},
    };
    for (const auto& c : cases) EXPECT_EQ(plotdata::check(c.blocks), c.expected);
    EXPECT_EQ(plotdata::refusalText(Refusal::TooFewRows), QStringLiteral("you must select at least 4 cells\r\nfor historical trend!"));
}

class PlotDataTest : public ViewerTest {};

// Keys against Python's strptime of the same cells; channels numbered across blocks; messages
// as notes, a number in the message column as a point, a text in a tag column as a gap.
TEST_F(PlotDataTest, ChannelsAndKeysMatchAnIndependentReader) {
    QByteArray t = "Date,Time,Operator Message,Batch Number,Lot Number,A,B,C,\r\n";
    const char* msgs[] = {"File started by Ann", ".", "Door opened", "42", ".", ".", "File stopped by Ann"};
    for (int r = 0; r < 7; ++r)
        t += "12/31/2024," + QByteArray::number(23) + ':' + QByteArray::number(58 + r / 60) + ':' + QByteArray::number(r * 9 % 60) +
             ',' + msgs[r] + ",B,L," + QByteArray::number(r) + ',' + (r == 3 ? QByteArray("bad") : QByteArray::number(r * 0.25)) + ",-" +
             QByteArray::number(r) + "e1,\r\n";
    const QString file = logFolder + QStringLiteral("p.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(t);
    f.close();
    DataFileModel m;
    ASSERT_FALSE(m.load(file));
    const plotdata::TimeReader reader(QStringLiteral("M/d/yyyy"), QStringLiteral("H:mm:ss"));
    const QList<Block> blocks = {{2, 6, 6, 7}, {1, 7, 2, 2}};
    int calls = 0;
    const plotdata::Result res = plotdata::build(m, blocks, [&](int) { ++calls; return true; }, reader);
    ASSERT_FALSE(res.failed);
    ASSERT_EQ(res.channels.size(), 3u);
    EXPECT_EQ(res.channels[0].title, QStringLiteral("B"));
    EXPECT_EQ(res.channels[1].title, QStringLiteral("C"));
    EXPECT_EQ(res.channels[2].title, QStringLiteral("Operator Message"));
    EXPECT_EQ(res.channels[2].number, 2);
    EXPECT_GT(calls, 0);

    const QString py = run(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import csv, json, sys
from datetime import datetime
base = datetime(1899, 12, 30)
rows = list(csv.reader(open(sys.argv[1], newline='')))[1:]
def key(r):
    d = datetime.strptime(r[0] + ' ' + r[1], '%m/%d/%Y %H:%M:%S') - base
    return d.days + d.seconds / 86400
print(json.dumps([[key(r) for r in rows], [r[6] for r in rows], [float(r[7]) for r in rows]]))
)"), file});
    const QJsonArray ref = QJsonDocument::fromJson(py.toUtf8()).array();
    ASSERT_EQ(ref.size(), 3) << py.toStdString();
    const QJsonArray keys = ref[0].toArray();
    // One time column for the rows of both blocks (grid rows 1..7); B and C hold values on
    // their block's rows 2..6 only.
    const ChartColumns& cols = *res.columns;
    ASSERT_EQ(cols.rows(), 7);
    ASSERT_EQ(cols.columns(), 3);
    for (int k = 0; k < 7; ++k) {
        EXPECT_DOUBLE_EQ(cols.keys()[size_t(k)], keys[k].toDouble()) << k;
        const bool inBlock = k >= 1 && k <= 5;
        EXPECT_EQ(std::isnan(cols.value(0, k)), !inBlock || k == 3) << k;  // "bad" in row 4: a gap at its time
        if (inBlock) EXPECT_DOUBLE_EQ(cols.value(1, k), ref[2].toArray()[k].toDouble()) << k;
        else EXPECT_TRUE(std::isnan(cols.value(1, k))) << k;
        // The message column: a point for "42", gaps for the texts and ".".
        if (k == 3) EXPECT_EQ(cols.value(2, k), 42.0);
        else EXPECT_TRUE(std::isnan(cols.value(2, k))) << k;
    }
    const plotdata::Channel& msg = res.channels[2];
    ASSERT_EQ(msg.notes.size(), 3u);
    EXPECT_EQ(msg.notes[1].text, QStringLiteral("Door opened"));
    EXPECT_DOUBLE_EQ(msg.notes[2].x, keys[6].toDouble());
    // The time axis runs over the smallest first to the largest last row of all blocks.
    EXPECT_DOUBLE_EQ(res.xMin, keys[0].toDouble());
    EXPECT_DOUBLE_EQ(res.xSpan, keys[6].toDouble() - keys[0].toDouble());

    // Cancel at the first progress: stopped, marked.
    EXPECT_TRUE(plotdata::build(m, blocks, [](int) { return false; }, reader).cancelled);
    // A date that cannot be read fails the plot.
    const plotdata::TimeReader other(QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm:ss"));
    EXPECT_TRUE(plotdata::build(m, blocks, {}, other).failed);
}

// A file written by the logger in the system's formats plots at the times it was written,
// through the viewer's Plot button, and a row click gives that row's time.
TEST_F(PlotDataTest, ViewerPlotsALoggedFile) {
    device(2, QStringLiteral("Oven 3"));
    tag(2, 0, QStringLiteral("PV1"), 12.5);
    setNow(QDateTime(QDate(2024, 3, 7), QTime(13, 5, 12)));
    log().autoAssignDeviceFileName(2);
    const QString file = log().deviceLogFileName[2];
    ASSERT_TRUE(log().startDeviceLogging(2, QStringLiteral("Ann Smith")));
    for (int k = 0; k < 4; ++k) {
        advance(1000);
        ASSERT_TRUE(log().writeDeviceFile(2, QStringLiteral("."), QStringLiteral("."), QStringLiteral(".")));
    }
    ASSERT_TRUE(log().stopDeviceLogging(2, QStringLiteral("Ann Smith")));
    open(file);
    QMdiArea area;  // the shell hands the plot to the historical plot window
    area.show();
    connectHistoryPlot(*viewer, area);
    QSignalSpy ready(viewer.get(), &frmHistory::plotReady);
    QAbstractItemModel* m = viewer->dataGrid()->model();
    // Three rows are refused, four are plotted.
    viewer->dataGrid()->selectionModel()->select(QItemSelection(m->index(0, 4), m->index(2, 4)), QItemSelectionModel::ClearAndSelect);
    viewer->plotHistData();
    EXPECT_EQ(lastBox(), QStringLiteral("you must select at least 4 cells\r\nfor historical trend!"));
    viewer->dataGrid()->selectionModel()->select(QItemSelection(m->index(0, 1), m->index(5, 4)), QItemSelectionModel::ClearAndSelect);
    viewer->plotHistData();
    ASSERT_TRUE(ready.wait(10000));
    const auto res = ready[0][0].value<std::shared_ptr<const plotdata::Result>>();
    ASSERT_EQ(res->channels.size(), 4u);
    const double start = double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 7))) + (13 * 3600 + 5 * 60 + 12) / 86400.0;
    EXPECT_NEAR(res->xMin, start, 1e-9);
    EXPECT_NEAR(res->xSpan, 4 / 86400.0, 1e-9);  // the stop row shares the last row's second
    EXPECT_EQ(res->columns->value(3, 1), 12.5);
    EXPECT_EQ(res->channels[0].notes.size(), 2u);  // the start and stop rows
    EXPECT_EQ(ready[0][1].toString(), QFileInfo(file).fileName());
    EXPECT_FALSE(viewer->plotInProgress);
    frmHistoryPlot* plot = historyPlotWindow(area);
    EXPECT_TRUE(plot->isVisible());
    EXPECT_EQ(plot->iPlotX->channelCount(), 4);
    EXPECT_EQ(plot->iPlotX->annotationCount(), 2);
    EXPECT_TRUE(plot->iPlotX->annotationText(0).contains(QStringLiteral("Ann Smith")));
    // A click on a row gives its time, even for a one-row grid.
    QSignalSpy chosen(viewer.get(), &frmHistory::rowTimeChosen);
    emit viewer->dataGrid()->clicked(m->index(2, 3));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_NEAR(chosen[0][0].toDouble(), start + 2 / 86400.0, 1e-9);
}
