#include "platform/widgets/UserCheck.h"

#include <QAbstractItemView>

UserCheck* UserCheck::install(QAbstractItemView* view) {
    auto* d = new UserCheck(view);
    view->setItemDelegate(d);
    return d;
}

bool UserCheck::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                            const QModelIndex& index) {
    // Only the user's input reaches a delegate's editorEvent; what the program sets never does.
    const QVariant before = index.data(Qt::CheckStateRole);
    const QPersistentModelIndex at(index);
    const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
    if (handled && at.isValid() && at.data(Qt::CheckStateRole) != before) emit toggled(at);
    return handled;
}
