/*
 * Draws and measures grid cells whose text wraps. paint lets the style draw the cell without its
 * text and then sets the lines itself, while sizeHint works out the height those lines take. Both
 * use the same margin and the same line breaking; if one changed alone, rows would no longer fit
 * what is drawn in them.
 */
#include "platform/widgets/WrapAnywhere.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {
QStyle* styleOf(const QStyleOptionViewItem& o) { return o.widget ? o.widget->style() : QApplication::style(); }

// The room the style leaves around a cell's text.
int margin(const QStyleOptionViewItem& o) { return styleOf(o)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o.widget) + 1; }
}  // namespace

WrapAnywhereDelegate::WrapAnywhereDelegate(QObject* parent) : QStyledItemDelegate(parent) { setProperty("wrapsAnywhere", true); }

void WrapAnywhereDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();  // the panel, selection and focus as the style draws them; the text below
    styleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    const int m = margin(opt);
    const QRect r = option.rect.adjusted(m, 0, -m, 0);
    QTextLayout layout(text, opt.font);
    const int h = layOut(layout, r.width());
    // Centred in the row as the style centres a line of text.
    const int top = r.top() + std::max(0, (r.height() - h) / 2);
    const QPalette::ColorRole role = opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    p->save();
    p->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled, role));
    // A row lower than its text needs would otherwise spill into its neighbours.
    p->setClipRect(option.rect);
    layout.draw(p, QPointF(r.left(), top));
    p->restore();
}

QSize WrapAnywhereDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const int width = option.rect.width() - 2 * margin(opt);
    // With no width to wrap at, or no text, the ordinary hint stands.
    if (width <= 0 || opt.text.isEmpty()) return base;
    // Never lower than the ordinary hint; the margin counts above and below the lines.
    return {base.width(), std::max(base.height(), textHeight(opt.text, opt.font, width) + 2 * margin(opt))};
}
