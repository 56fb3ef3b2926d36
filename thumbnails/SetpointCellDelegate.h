#pragma once
// The number editor of a setpoint cell in the value grid: a line with the tag's limits and
// decimals (the C locale's point), no wheel or arrow steps, so nothing changes a value but
// typing. Enter and leaving the cell hand over a typed value only when the user changed the
// text and it lies within the limits; Escape leaves the cell without one.
#include <QStyledItemDelegate>

class SetpointCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
