#pragma once
// A tick or untick that the USER gives to a check box of an item view (list, tree, table), by
// mouse or keyboard. The views' own itemChanged fires as well for every change the program
// makes (a lamp icon set by a refresh, a text, a refill), so a handler that asks, refuses or
// writes listens here instead.
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;

class UserCheck : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Becomes the view's item delegate (owned by the view).
    static UserCheck* install(QAbstractItemView* view);

signals:
    // After the user's change of the check state at `index`; the handler may set it back.
    void toggled(const QPersistentModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    using QStyledItemDelegate::QStyledItemDelegate;
};
