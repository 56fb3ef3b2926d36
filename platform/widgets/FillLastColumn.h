#pragma once
// The last column of a grid takes whatever room the grid leaves beside the other columns, but is
// never narrower than what its texts need: beyond that the grid scrolls sideways, and no text is
// cut at the column's edge. The width it needs may change (a wider text arrived) with `setLeast`.
#include <QObject>

class QTableView;

class FillLastColumn : public QObject {
public:
    // Watches `grid`, which owns the watcher.
    FillLastColumn(QTableView* grid, int leastPx);
    // The width the texts need; the column is fitted again at once (also after the grid's
    // columns were set afresh).
    void setLeast(int px);
    int least() const { return m_least; }
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fit();
    QTableView* m_grid;
    QObject* m_viewport;
    int m_least;
};
