/*
 * Serves points, ranges and painting from one of two sources: a column of shared rows while
 * m_columns is set, else the base class's own container. Each public query tests that pointer
 * first, so both sources answer the same questions. Painting a column goes through draw, which
 * picks the rows in view, then trace, which thins them to pixel points with NaN for gaps, and back
 * to draw, which cuts the result into lines and marks. The binary searches over keys need them in
 * ascending order.
 */
#include "platform/charts/ColumnGraph.h"

#include "platform/charts/ChartColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
}

ColumnGraph::ColumnGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

// Takes a share in the columns, so they live as long as the graph shows them. The base container
// is left untouched, which is why a null pointer brings the graph's own points back. No replot is
// asked for here.
void ColumnGraph::setColumn(std::shared_ptr<const ChartColumns> columns, int column) {
    m_columns = std::move(columns);
    m_column = column;
}

int ColumnGraph::pointCount() const { return m_columns ? m_columns->rows() : mDataContainer->size(); }

// The index counts rows of the source now shown, so one obtained before setColumn may name another
// point afterwards, or throw.
QPointF ColumnGraph::point(int k) const {
    if (k < 0 || k >= pointCount()) throw std::out_of_range("chart point");
    if (m_columns) return {m_columns->keys()[size_t(k)], m_columns->value(m_column, k)};
    const QCPGraphData& p = *(mDataContainer->constBegin() + k);
    return {p.key, p.value};
}

QVector<QPointF> ColumnGraph::pointsIn(double lo, double hi) const {
    QVector<QPointF> out;
    if (m_columns) {
        const std::vector<double>& keys = m_columns->keys();
        for (int i = m_columns->rowAt(lo); i < m_columns->rows() && keys[size_t(i)] <= hi; ++i) out << point(i);
        return out;
    }
    for (auto it = mDataContainer->findBegin(lo, false); it != mDataContainer->constEnd() && it->key <= hi; ++it)
        out << QPointF(it->key, it->value);
    return out;
}

std::optional<QPointF> ColumnGraph::pointAtOrBefore(double key) const {
    if (m_columns) {
        int i = m_columns->rowAt(key);
        if (i == m_columns->rows()) return std::nullopt;
        if (i > 0 && m_columns->keys()[size_t(i)] > key) --i;
        return point(i);
    }
    auto it = mDataContainer->findBegin(key, false);
    if (it == mDataContainer->constEnd()) return std::nullopt;
    // The search stops at the first key not below the wanted one, so it may have gone one too far.
    // With keys 10 and 20, asking for 15 finds 20 and steps back to 10; asking for 5 stays on 10,
    // as there is nothing before it.
    if (it != mDataContainer->constBegin() && it->key > key) --it;
    return QPointF(it->key, it->value);
}

double ColumnGraph::lastValue() const {
    // Walks back from the end, so the cost is the number of trailing gaps: for 4, 7, NaN, NaN it
    // looks at three points and returns 7.
    for (int i = pointCount() - 1; i >= 0; --i)
        if (const double v = point(i).y(); !std::isnan(v)) return v;
    return kGap;
}

double ColumnGraph::selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const {
    // Nothing on the chart is selectable: a click on shared columns goes to the chart below.
    return m_columns ? -1 : QCPGraph::selectTest(pos, onlySelectable, details);
}

QCPRange ColumnGraph::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
    if (!m_columns) return QCPGraph::getKeyRange(foundRange, inSignDomain);
    const std::vector<double>& keys = m_columns->keys();
    auto b = keys.begin(), e = keys.end();
    // The sign domains leave zero out: upper_bound skips keys equal to 0 and lower_bound stops
    // before them. For keys -2, 0, 3 the positive range starts at 3 and the negative one ends at
    // -2.
    if (inSignDomain == QCP::sdPositive) b = std::upper_bound(b, e, 0.0);
    if (inSignDomain == QCP::sdNegative) e = std::lower_bound(b, e, 0.0);
    foundRange = b != e;
    return foundRange ? QCPRange(*b, *(e - 1)) : QCPRange();
}

QCPRange ColumnGraph::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange& inKeyRange) const {
    if (!m_columns) return QCPGraph::getValueRange(foundRange, inSignDomain, inKeyRange);
    int first = 0, last = m_columns->rows();
    // A default-constructed range means no restriction, so all rows count. Otherwise the rows are
    // the half-open span [first, last), and upper_bound keeps a row whose key equals the upper
    // bound inside it.
    if (inKeyRange != QCPRange()) {
        const std::vector<double>& keys = m_columns->keys();
        first = m_columns->rowAt(inKeyRange.lower);
        last = int(std::upper_bound(keys.begin(), keys.end(), inKeyRange.upper) - keys.begin());
    }
    double lo = kGap, hi = kGap;
    if (inSignDomain == QCP::sdBoth) {
        std::tie(lo, hi) = m_columns->range(m_column, first, last);
    } else {
        // A smallest and largest value over mixed signs can't answer for one sign, so each row is
        // read: in -3, 2, 5 the minimum -3 says nothing of the smallest positive value, 2. Zeros
        // and gaps are passed over.
        for (int i = first; i < last; ++i) {
            const double v = m_columns->value(m_column, i);
            if (std::isnan(v) || (inSignDomain == QCP::sdPositive ? v <= 0 : v >= 0)) continue;
            lo = std::isnan(lo) ? v : std::min(lo, v);
            hi = std::isnan(hi) ? v : std::max(hi, v);
        }
    }
    foundRange = !std::isnan(lo);
    return foundRange ? QCPRange(lo, hi) : QCPRange();
}

// Relies on draw having checked that the columns and the key axis exist and that the view has a
// positive size; a zero size would make the step zero and the division below meaningless.
QVector<QPointF> ColumnGraph::trace(int first, int last, double pixelWidth) const {
    const std::vector<double>& keys = m_columns->keys();
    const auto value = [this](int i) { return m_columns->value(m_column, i); };
    QVector<QPointF> out;
    const double pixels = std::max(1.0, std::round(pixelWidth));
    // Thinning yields up to four points per pixel column, so it gains nothing below that. On a
    // plot 800 pixels wide, up to 3200 rows are passed on one by one, gaps included.
    if (last - first <= 4 * pixels) {
        out.reserve(last - first);
        for (int i = first; i < last; ++i) out << coordsToPixels(keys[size_t(i)], value(i));
        return out;
    }
    const QCPRange view = mKeyAxis->range();
    const double step = view.size() / pixels;
    out.reserve(int(4 * pixels) + 8);
    for (int i = first; i < last;) {
        // The right edge of the pixel column that holds row i. With a view of 0 to 100 on 50
        // pixels the step is 2; key 5 gives floor(2.5) + 1 = 3 and an edge of 6, so the rows with
        // keys below 6 belong together.
        const double edge = view.lower + (std::floor((keys[size_t(i)] - view.lower) / step) + 1) * step;
        // The search starts at i + 1, so j is always past i and the loop moves on even if rounding
        // puts the edge at or below the row's own key.
        const int j = int(std::lower_bound(keys.begin() + i + 1, keys.begin() + last, edge) - keys.begin());
        const double x = keys[size_t(i)];
        if (j - i == 1) {
            out << coordsToPixels(x, value(i));
        } else if (const auto [lo, hi] = m_columns->range(m_column, i, j); std::isnan(lo)) {
            out << coordsToPixels(x, kGap);
        } else {
            // One stroke from the smallest to the largest value, begun at the end nearer the
            // first row's value and ended nearer the last's; a gap at either end breaks the line
            // there, as it does between rows.
            const double a = value(i), z = value(j - 1);
            // With values at both ends, the stroke follows their direction: for a low of 1 and a
            // high of 9, a first value of 3 and a last of 7 draw 1 to 9, while 7 then 3 draw 9 to
            // 1.
            const bool rising = std::isnan(a) || std::isnan(z) ? a != a || z >= lo : a <= z;
            if (std::isnan(a)) out << coordsToPixels(x, kGap);
            out << coordsToPixels(x, rising ? lo : hi) << coordsToPixels(x, rising ? hi : lo);
            if (std::isnan(z)) out << coordsToPixels(x, kGap);
        }
        i = j;
    }
    return out;
}

void ColumnGraph::draw(QCPPainter* painter) {
    if (!m_columns) return QCPGraph::draw(painter);
    QCPAxis* keyAxis = mKeyAxis.data();
    if (!keyAxis || !mValueAxis || keyAxis->range().size() <= 0 || m_columns->rows() == 0) return;
    if (mLineStyle == lsNone && mScatterStyle.isNone()) return;
    const std::vector<double>& keys = m_columns->keys();
    const QCPRange view = keyAxis->range();
    // One row past each edge, so the line runs on out of view.
    const int first = std::max(0, m_columns->rowAt(view.lower) - 1);
    // upper_bound gives the first row beyond the right edge, and the + 1 takes that row in too.
    // With keys 0 to 9 and a view ending at 6.5 it finds row 7, so last is 8 and row 7 is still
    // drawn.
    const int last = std::min(m_columns->rows(), int(std::upper_bound(keys.begin(), keys.end(), view.upper) - keys.begin()) + 1);
    // The width is the distance between the two edges in pixels; the absolute value keeps it
    // positive on a reversed axis.
    const QVector<QPointF> line = trace(first, last, std::abs(keyAxis->coordToPixel(view.upper) - keyAxis->coordToPixel(view.lower)));
    if (mLineStyle != lsNone && mPen.style() != Qt::NoPen) {
        painter->setPen(mPen);
        painter->setBrush(Qt::NoBrush);
        applyDefaultAntialiasingHint(painter);
        // One polyline per run between gaps: far fewer calls than a line per pair of points.
        const auto gap = [&](qsizetype k) { return std::isnan(line[k].x()) || std::isnan(line[k].y()); };
        for (qsizetype b = 0; b < line.size();) {
            while (b < line.size() && gap(b)) ++b;
            qsizetype e = b;
            while (e < line.size() && !gap(e)) ++e;
            // A lone point between two gaps makes no line; it shows only if the scatter style
            // gives it a mark.
            if (e - b > 1) painter->drawPolyline(line.constData() + b, int(e - b));
            b = e;
        }
    }
    // The marks come from the thinned points, so in a dense view they sit on the ends of each
    // pixel column's stroke and not on every row.
    if (!mScatterStyle.isNone()) {
        QVector<QPointF> marks;
        for (const QPointF& p : line)
            if (!std::isnan(p.x()) && !std::isnan(p.y())) marks << p;
        drawScatterPlot(painter, marks, mScatterStyle);
    }
}
