#include "platform/widgets/GridFit.h"

#include "platform/widgets/Twips.h"

#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace gridfit {
namespace {
// A new smallest size reaches the window even through a hidden tab page, whose layout passes
// nothing on by itself: the window can grow for it before the page is shown.
void announceSize(QWidget& w) {
    w.updateGeometry();
    for (QWidget* p = w.parentWidget(); p; p = p->parentWidget()) {
        p->updateGeometry();  // its size in its parent's layout is measured again
        if (QLayout* l = p->layout()) l->invalidate();
        if (p->isWindow() || p->windowType() == Qt::SubWindow) break;
    }
}

QHeaderView* columnsOf(QAbstractItemView& v) {
    if (auto* t = qobject_cast<QTableView*>(&v)) return t->horizontalHeader();
    if (auto* t = qobject_cast<QTreeView*>(&v)) return t->header();
    return nullptr;
}
}  // namespace

int chars(double n) { return twips::toPx(n * twips::designCharWidth * twips::perPixel); }

void headingsWhole(QHeaderView& h) {
    for (int i = 0; i < h.count(); ++i)
        if (!h.isSectionHidden(i) && h.sectionSize(i) < h.sectionSizeHint(i)) h.resizeSection(i, h.sectionSizeHint(i));
}

void showAllColumns(QAbstractItemView& v, int lastMinPx) {
    QHeaderView* h = columnsOf(v);
    if (!h) return;
    v.ensurePolished();
    // Measured unstretched: a stretched last column is as wide as the room left to it, and
    // taking that as its least would widen the grid by the scroll bar at every fit.
    h->setStretchLastSection(false);
    int last = -1;
    for (int i = h->count() - 1; i >= 0 && last < 0; --i)
        if (!h->isSectionHidden(h->logicalIndex(i))) last = h->logicalIndex(i);
    int width = 2 * v.frameWidth() + v.verticalScrollBar()->sizeHint().width();
    if (auto* t = qobject_cast<QTableView*>(&v); t && !t->verticalHeader()->isHidden())
        width += std::max(t->verticalHeader()->sizeHint().width(), t->verticalHeader()->minimumWidth());  // a corner heading widens it
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i) && i != last) width += h->sectionSize(i);
    if (last >= 0) {
        const int least = std::max(lastMinPx < 0 ? h->sectionSize(last) : lastMinPx, h->sectionSizeHint(last));
        h->resizeSection(last, least);
        width += least;
    }
    h->setStretchLastSection(true);  // it grows into what room is left
    v.setMinimumWidth(width);
    announceSize(v);
}

void keepRows(QAbstractItemView& v, int rows) {
    v.ensurePolished();
    int rowH = v.sizeHintForRow(0);
    if (auto* t = qobject_cast<QTableView*>(&v)) rowH = t->verticalHeader()->defaultSectionSize();
    if (rowH <= 0) rowH = v.fontMetrics().height() + 4;
    int height = 2 * v.frameWidth() + rows * rowH + v.horizontalScrollBar()->sizeHint().height();
    // A heading row without its labels yet measures low.
    if (QHeaderView* h = columnsOf(v); h && !h->isHidden()) height += std::max(h->sizeHint().height(), h->fontMetrics().height() + 10);
    v.setMinimumHeight(height);
    announceSize(v);
}
}  // namespace gridfit
