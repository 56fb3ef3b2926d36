/*
 * Draws legend lines from kept pictures and works out how a legend fits above its chart. A line's
 * setters drop its picture only when something really changed, and the next draw makes it again.
 * The planning half knows lines only through the width callback in Room: plan tries whole titles
 * in one row, then whole titles on several rows, then searches for one common title width,
 * measuring each try with rowWidth.
 */
#include "platform/charts/ChartLegend.h"

#include <algorithm>

void CachedLegendItem::setText(const QString& title, const QString& value) {
    if (title == m_title && value == m_value) return;
    m_title = title;
    m_value = value;
    m_cache = QPixmap();
}

void CachedLegendItem::setTitleWidth(int px) {
    if (px == m_titleWidth) return;
    m_titleWidth = px;
    m_cache = QPixmap();
}

int CachedLegendItem::wholeTitleWidth() const { return QFontMetrics(mFont).horizontalAdvance(m_title); }

// A negative limit means none, and a title exactly as wide as the limit still counts as whole.
bool CachedLegendItem::shortened() const { return m_titleWidth >= 0 && wholeTitleWidth() > m_titleWidth; }

QString CachedLegendItem::shownTitle() const {
    if (!shortened()) return m_title;
    return QFontMetrics(mFont).elidedText(m_title, Qt::ElideMiddle, m_titleWidth);
}

int CachedLegendItem::outerWidth(int titleWidth) const {
    const QFontMetrics fm(mFont);
    const int title = fm.horizontalAdvance(m_title);
    // The limit only caps a title: at a limit of 50 an 80 pixel title counts 50 and a 30 pixel one
    // stays 30.
    return mMargins.left() + mMargins.right() + mParentLegend->iconSize().width() + mParentLegend->iconTextPadding() +
           (titleWidth < 0 ? title : std::min(title, titleWidth)) + fm.horizontalAdvance(m_value);
}

QSize CachedLegendItem::minimumOuterSizeHint() const {
    const int height = std::max(mParentLegend->iconSize().height(), QFontMetrics(mFont).height());
    return {outerWidth(m_titleWidth), height + mMargins.top() + mMargins.bottom()};
}

void CachedLegendItem::draw(QCPPainter* painter) {
    const QPen pen = m_graph->pen();
    const QSize size = mRect.size();
    // The pen and text colour can change without a call to this item, so they are compared here at
    // each draw.
    if (m_cache.isNull() || m_cache.size() != size || m_pen != pen || m_color != mTextColor) {
        m_pen = pen;
        m_color = mTextColor;
        m_cache = QPixmap(size.expandedTo(QSize(1, 1)));
        m_cache.fill(Qt::transparent);
        QPainter p(&m_cache);
        const QSize i = mParentLegend->iconSize();
        const int y = size.height() / 2;
        p.setPen(pen);
        p.drawLine(0, y, i.width(), y);
        p.setFont(mFont);
        p.setPen(mTextColor);
        p.drawText(QRect(i.width() + mParentLegend->iconTextPadding(), 0, size.width(), size.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, shownTitle() + m_value);
    }
    painter->drawPixmap(mRect.topLeft(), m_cache);
}

QVector<CachedLegendItem*> legendLines(const QCPLegend* lg) {
    QVector<CachedLegendItem*> out;
    for (int i = 0; i < lg->elementCount(); ++i)
        if (auto* line = dynamic_cast<CachedLegendItem*>(lg->elementAt(i))) out << line;
    return out;
}

namespace chartlegend {

int rowWidth(const Room& r, int perRow, int titleWidth) {
    int w = r.margins + r.spacing * (perRow - 1);
    for (int c = 0; c < perRow; ++c) {
        int widest = 0;
        for (int i = c; i < r.lines; i += perRow) widest = std::max(widest, r.lineWidth(i, titleWidth));
        w += widest;
    }
    return w;
}

Plan plan(const Room& r) {
    if (r.lines <= 0) return {};
    if (r.titleWidth + rowWidth(r, r.lines, -1) <= r.width) return {BesideTitle, r.lines, -1};
    const Place place = r.titleWidth > 0 ? BelowTitle : BesideTitle;
    const auto perRowAt = [&](int titleWidth) {
        for (int k = r.lines; k > 1; --k)
            if (rowWidth(r, k, titleWidth) <= r.width) return k;
        return 1;
    };
    const auto rowsAt = [&](int titleWidth) {
        const int k = perRowAt(titleWidth);
        // Rounds up: 5 lines at 2 to a row take 3 rows.
        return (r.lines + k - 1) / k;
    };
    if (rowsAt(-1) <= r.maxRows) return {place, perRowAt(-1), -1};
    // The widest title that still keeps the legend within its rows; narrower titles never take
    // more rows, so the search halves the range each time.
    int widest = 0;
    // Whole width less the width with no title leaves the title's own pixels.
    for (int i = 0; i < r.lines; ++i) widest = std::max(widest, r.lineWidth(i, -1) - r.lineWidth(i, 0));
    int lo = r.shortest, hi = std::max(widest, r.shortest);
    // Even the shortest titles need too many rows; the plan then exceeds maxRows rather than
    // cutting further.
    if (rowsAt(lo) > r.maxRows) return {place, perRowAt(lo), lo};
    while (lo < hi) {
        // Rounds up so that the range always shrinks: with lo 4 and hi 5, rounding down would give
        // 4 again and never end.
        const int mid = (lo + hi + 1) / 2;
        if (rowsAt(mid) <= r.maxRows) lo = mid;
        else hi = mid - 1;
    }
    return {place, perRowAt(lo), lo};
}

}  // namespace chartlegend
