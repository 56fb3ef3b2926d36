#pragma once
// Cell editors of the configurator's grids by the kind of the cell: a name box that refuses the
// characters names may not hold, a count box within the row's range, a drop-down list.
// Moving through a grid never changes a cell: the arrow and page keys and the wheel move or
// scroll the grid instead of stepping an editor, and an editor writes back only what the user
// typed or picked.
#include <QStyledItemDelegate>

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};
