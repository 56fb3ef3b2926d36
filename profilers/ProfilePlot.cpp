#include "profilers/ProfilePlot.h"

#include "platform/charts/ChartRange.h"

#include <qcustomplot.h>

namespace profileplot {
QVector<QPointF> points(const StageProfile& p, int loop, int rows) {
    QVector<QPointF> out{{0, 0}};
    double t = 0;
    const int rampUnits = static_cast<int>(p.header[2]);
    const int dwellUnits = static_cast<int>(p.header[3]);
    const int spWord = loop == 2 ? 10 : 2, endWord = loop == 2 ? 13 : 9;
    for (int s = 0; s < rows && s < StageProfile::kStages; ++s) {
        const QVector<double>& st = p.stages[s];
        switch (p.stageType(s)) {
            case stagecode::Ramp:
                t += durationHours(st[3], rampUnits);
                out << QPointF(t, st[spWord]);
                break;
            case stagecode::Dwell:
                t += durationHours(st[6], dwellUnits);
                out << QPointF(t, st[spWord]);
                break;
            case stagecode::End: out << QPointF(t, st[endWord]); break;
            default: break;  // a Jump adds no point
        }
    }
    return out;
}

void draw(QCustomPlot& plot, const QVector<Channel>& channels, const QString& scheduleBase) {
    // The legend stands in a row of its own above the plot area, clear of the line.
    if (plot.legend->layout() == plot.axisRect()->insetLayout()) {
        plot.axisRect()->insetLayout()->take(plot.legend);
        plot.axisRect()->insetLayout()->simplify();
        auto* header = new QCPLayoutGrid;
        plot.plotLayout()->insertRow(0);
        plot.plotLayout()->addElement(0, 0, header);
        plot.plotLayout()->setRowStretchFactor(0, 0.001);
        header->addElement(0, 0, new QCPLayoutElement(&plot));
        header->addElement(0, 1, plot.legend);
        header->setColumnStretchFactor(1, 0.001);
        header->setMargins(QMargins(0, 2, 4, 0));  // the legend's frame whole inside the chart
        plot.plotLayout()->setRowSpacing(0);
        plot.legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
        plot.legend->setMargins(QMargins(6, 1, 6, 1));
        plot.legend->setSizeConstraintRect(QCPLayoutElement::scrOuterRect);
    }
    plot.clearGraphs();
    double yMin = 0, yMax = 1, xMax = 1;
    for (const Channel& c : channels) {
        QCPGraph* g = plot.addGraph();
        g->setName(c.title);
        g->setPen(QPen(c.color, 2));
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
        QVector<double> xs, ys;
        for (const QPointF& pt : c.points) {
            xs << pt.x();
            ys << pt.y();
            yMin = std::min(yMin, pt.y());
            yMax = std::max(yMax, pt.y());
            xMax = std::max(xMax, pt.x());
        }
        g->setData(xs, ys, true);
    }
    plot.legend->setVisible(true);
    plot.legend->setMaximumSize(static_cast<QCPLayoutElement*>(plot.legend)->minimumOuterSizeHint());
    plot.xAxis->setLabel(QStringLiteral("Time in hours for schedule: ") + scheduleBase);
    // Room at either end as on every chart fitted to its data, so that the markers of the first
    // and the last stage stand inside the frame; above the data a fifth of its span more.
    const auto [x0, x1] = chartrange::withRoom(0, xMax);
    plot.xAxis->setRange(x0, x1);
    const double top = yMin + (yMax - yMin) * 1.2;
    plot.yAxis->setRange(yMin - (top - yMin) * chartrange::kRoom, top);
    plot.replot();
}
}  // namespace profileplot
