#pragma once
// The entry point of the historical plot: what a plot of a data file hands over.
#include <QString>
#include <QStringList>
#include <QVector>

class QMdiArea;
class frmHistoryPlot;

struct HistoryPlotData {
    QString title;                     // the chart's title
    QVector<double> times;             // X of every row: day numbers (days since 30 Dec 1899)
    QStringList columnTitles;          // one per column: the channel's title
    QVector<QVector<double>> columns;  // columns[c][row]; NaN where a row has no value (a gap)
};

// The one historical plot window of the area (created hidden on first use).
frmHistoryPlot* historyPlotWindow(QMdiArea& area);
// Fills the chart with the data (channels replaced, both axes fitted to it, zoom bases set,
// sliders at 0), places the window from its settings and shows it in front.
frmHistoryPlot* showHistoryPlot(QMdiArea& area, const HistoryPlotData& data);
