#include "platform/widgets/FillLastColumn.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

FillLastColumn::FillLastColumn(QTableView* grid, int leastPx)
    : QObject(grid), m_grid(grid), m_viewport(grid->viewport()), m_least(leastPx) {
    grid->horizontalHeader()->setStretchLastSection(false);
    m_viewport->installEventFilter(this);
    fit();
}

void FillLastColumn::setLeast(int px) {
    m_least = px;
    fit();
}

bool FillLastColumn::eventFilter(QObject* o, QEvent* e) {
    // The type first: while the grid is being destroyed its viewport still sends events, and the
    // grid may no longer be asked anything.
    if (e->type() == QEvent::Resize && o == m_viewport) fit();
    return false;
}

void FillLastColumn::fit() {
    const QHeaderView* h = m_grid->horizontalHeader();
    int last = -1, others = 0;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c)) continue;
        if (last >= 0) others += h->sectionSize(last);
        last = c;
    }
    if (last < 0) return;
    const int width = std::max(m_least, m_grid->viewport()->width() - others);
    if (h->sectionSize(last) != width) m_grid->setColumnWidth(last, width);
}
