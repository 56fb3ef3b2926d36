#pragma once
// The legend of a chart and its place in the header above the plot area (ChartView): beside the
// title when the whole legend fits there in one row, else in rows below it, as many lines to a
// row as fit. The legend takes at most a share of the chart's height, so that the plot area keeps
// the rest; where its lines at their whole width would need more rows than that, the titles are
// shortened in their middle, all to one width, the values staying whole. GUI thread.
#include <qcustomplot.h>

#include <functional>

// A legend line: a channel's title and newest value, drawn from a picture that is only made again
// when its text, colours or size change (laying text out on every replot of many busy charts
// costs more than the lines themselves).
class CachedLegendItem : public QCPAbstractLegendItem {
public:
    CachedLegendItem(QCPLegend* legend, QCPGraph* graph) : QCPAbstractLegendItem(legend), m_graph(graph) {}
    void setText(const QString& title, const QString& value);
    QString text() const { return m_title + m_value; }  // whole, whatever is shown
    // The most pixels the title may take; -1: all it needs.
    void setTitleWidth(int px);
    bool shortened() const;
    // The line's outer width with its title cut to `titleWidth` pixels (-1: whole).
    int outerWidth(int titleWidth) const;
    int wholeTitleWidth() const;
    QSize minimumOuterSizeHint() const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    QString shownTitle() const;
    QCPGraph* m_graph;
    QString m_title, m_value;
    int m_titleWidth = -1;
    QPixmap m_cache;
    QPen m_pen;
    QColor m_color;
};

// The legend's lines in channel order. Once the legend wraps onto rows its grid keeps empty cells
// after the last line, and those count among its elements.
QVector<CachedLegendItem*> legendLines(const QCPLegend* lg);

namespace chartlegend {
enum Place { None = 0, BesideTitle = 1, BelowTitle = 2 };
struct Plan {
    Place place = None;
    int perRow = 0;
    int titleWidth = -1;  // what each line's title may take; -1 whole
    bool operator==(const Plan& o) const { return place == o.place && perRow == o.perRow && titleWidth == o.titleWidth; }
};
struct Room {
    int lines = 0;
    int width = 0;        // the chart's
    int titleWidth = 0;   // the chart title's, spacing included; 0 without a title
    int maxRows = 1;      // rows the legend may take
    int margins = 0;      // the legend's left and right margins together
    int spacing = 0;      // between two lines of a row
    int shortest = 0;     // the narrowest a title is cut to
    std::function<int(int line, int titleWidth)> lineWidth;  // a line's outer width, its title cut so
};
// Without a title the legend stands in the title's row, wrapping onto rows there.
Plan plan(const Room& r);
// The width of a legend row holding `perRow` lines to a row (columns as wide as their widest).
int rowWidth(const Room& r, int perRow, int titleWidth);
}  // namespace chartlegend
