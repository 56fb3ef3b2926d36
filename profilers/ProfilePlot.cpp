#include "profilers/ProfilePlot.h"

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
    plot.xAxis->setLabel(QStringLiteral("Time in hours for schedule: ") + scheduleBase);
    plot.xAxis->setRange(0, xMax);
    // Headroom of a fifth of the span above the data.
    plot.yAxis->setRange(yMin, yMin + (yMax - yMin) * 1.2);
    plot.replot();
}
}  // namespace profileplot
