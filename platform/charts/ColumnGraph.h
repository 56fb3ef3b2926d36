#pragma once
// A chart channel's graph: QCustomPlot's own, whose points it keeps, or one column of shared
// ChartColumns drawn where they lie. A view of more points than the plot is wide draws, for each
// pixel column, one stroke from the smallest to the largest value of the rows in it (the blocks
// of ChartColumns spare reading every row), so a channel of a million rows paints in a few
// milliseconds; a pixel column whose rows are all gaps stays a gap. Lines only (the chart draws
// no steps). GUI thread only.
#include <QPointF>
#include <QVector>
#include <qcustomplot.h>

#include <memory>
#include <optional>

class ChartColumns;

class ColumnGraph : public QCPGraph {
    Q_OBJECT
public:
    ColumnGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Shows `column` of `columns` instead of the graph's own points; null: its own points again.
    void setColumn(std::shared_ptr<const ChartColumns> columns, int column);
    bool hasColumn() const { return bool(m_columns); }

    // Of whichever points it shows.
    int pointCount() const;
    QPointF point(int k) const;  // a gap has a NaN y
    // The points with keys in [lo, hi].
    QVector<QPointF> pointsIn(double lo, double hi) const;
    // The last point at or before `key`, else the first one; none when there are no points.
    std::optional<QPointF> pointAtOrBefore(double key) const;
    // The newest value that is not a gap (NaN when none).
    double lastValue() const;

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    // The polyline of rows [first, last) in pixels, at most four points per pixel column.
    QVector<QPointF> trace(int first, int last, double pixelWidth) const;

    std::shared_ptr<const ChartColumns> m_columns;
    int m_column = 0;
};
