#pragma once
// A grid's column heading that marks the selected columns from the selection's blocks alone.
// Qt's own heading asks, for every section it paints and its two neighbours, whether the whole
// column is selected, and Qt answers that row by row: with whole columns selected in a grid of a
// million rows each paint of the heading holds the window thread for tenths of a second. This
// one hands Qt an empty selection to ask (cheap) and answers from the grid's selection blocks,
// taking every cell as selectable, as in the data grids: a column is selected when its blocks
// cover every row. It looks the same: a column with selected cells is marked (State_On), a
// wholly selected one sunken, and its neighbours know it. Clicks select through the grid as before.
#include <QHeaderView>
#include <QPointer>

class BlockHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit BlockHeader(QWidget* parent = nullptr);

    // The grid's selection: marked from, and repainted on its changes.
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

private:
    bool intersected(int column) const;
    bool wholly(int column) const;

    QPointer<QItemSelectionModel> m_blocks;  // the grid's
    QItemSelectionModel* m_quiet = nullptr;  // what Qt's own marking asks: never anything selected
    QMetaObject::Connection m_changed;
};
