/*
 * Draws a column heading whose selection marks are worked out from the selection's ranges, so the
 * cost follows the number of ranges and not of rows. setSelectionModel keeps the grid's selection
 * for marking and gives the base class an empty one over the same model. On painting,
 * initStyleOptionForIndex lets the base fill the option, then adds the marks through intersected
 * and wholly.
 */
#include "platform/widgets/BlockHeader.h"

#include <QItemSelectionModel>
#include <QStyleOptionHeader>

#include <algorithm>
#include <utility>
#include <vector>

BlockHeader::BlockHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setHighlightSections(false);  // marked here instead
    setSectionsClickable(true);
}

void BlockHeader::setSelectionModel(QItemSelectionModel* selectionModel) {
    // Ends the repaints asked for by the previous selection, which may live on after it is
    // replaced here.
    disconnect(m_changed);
    m_blocks = selectionModel;
    if (!selectionModel) return QHeaderView::setSelectionModel(selectionModel);
    // Qt refuses a selection model that belongs to another item model, so the empty one is made
    // anew when the model differs.
    if (!m_quiet || m_quiet->model() != selectionModel->model()) {
        delete m_quiet;
        m_quiet = new QItemSelectionModel(selectionModel->model(), this);
    }
    QHeaderView::setSelectionModel(m_quiet);
    m_changed = connect(selectionModel, &QItemSelectionModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
}

bool BlockHeader::intersected(int column) const {
    if (!m_blocks) return false;
    for (const QItemSelectionRange& r : m_blocks->selection())
        if (r.left() <= column && column <= r.right() && !r.parent().isValid()) return true;
    return false;
}

bool BlockHeader::wholly(int column) const {
    if (!m_blocks || !model() || column < 0) return false;
    const int rows = model()->rowCount(rootIndex());
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& r : m_blocks->selection())
        if (r.left() <= column && column <= r.right() && !r.parent().isValid()) spans.emplace_back(r.top(), r.bottom());
    // Sorted by top row, one pass finds any gap. In ten rows, blocks 0-4 and 5-9 move next from 0
    // to 5 to 10, which is whole; 0-4 and 6-9 stop at top 6 > next 5.
    std::sort(spans.begin(), spans.end());
    int next = 0;  // the first row not yet covered
    for (const auto& [top, bottom] : spans) {
        if (top > next) return false;
        next = std::max(next, bottom + 1);
    }
    return rows > 0 && next >= rows;
}

void BlockHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // A pressed section is sunken already; otherwise the selection marks it, as Qt's own would.
    if (!(option->state & QStyle::State_Sunken) && sectionsClickable()) {
        if (intersected(logicalIndex)) option->state |= QStyle::State_On;
        if (wholly(logicalIndex)) option->state |= QStyle::State_Sunken;
    }
    // Neighbours go by position on screen, since sections may have been moved.
    const int visual = visualIndex(logicalIndex);
    const bool previous = visual > 0 && wholly(this->logicalIndex(visual - 1));
    const bool next = visual + 1 < count() && wholly(this->logicalIndex(visual + 1));
    option->selectedPosition = previous && next ? QStyleOptionHeader::NextAndPreviousAreSelected
                               : previous       ? QStyleOptionHeader::PreviousIsSelected
                               : next           ? QStyleOptionHeader::NextIsSelected
                                                : QStyleOptionHeader::NotAdjacent;
}
