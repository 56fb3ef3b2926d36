#pragma once
// The entry point of the historical plot: what a plot of a data file hands over.
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class ChartColumns;
class QMdiArea;
class frmHistoryPlot;

struct HistoryPlotData {
    QString title;  // the chart's title
    // X of every row (day numbers, days since 30 Dec 1899) and one column of values per channel,
    // NaN where a row has no value (a gap). The chart draws them where they lie: the window only
    // writes the operator messages' markers into them.
    std::shared_ptr<ChartColumns> columns;
    QStringList columnTitles;  // one per column: the channel's title
    // Operator messages: white text on their column's axes near the bottom of the chart.
    struct Note {
        int column = 0;
        double x = 0;
        QString text;
    };
    QVector<Note> notes;
};

// The one historical plot window of the area (created hidden on first use).
frmHistoryPlot* historyPlotWindow(QMdiArea& area);
// Fills the chart with the data (channels replaced, both axes fitted to it, zoom bases set,
// sliders at 0), places the window from its settings and shows it in front.
frmHistoryPlot* showHistoryPlot(QMdiArea& area, const HistoryPlotData& data);
