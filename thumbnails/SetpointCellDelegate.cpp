/*
 * Edits a setpoint cell in place with a line edit whose validator carries the row's limits and
 * decimals. The line edit's modified flag links the two data methods: setEditorData clears it
 * after loading the value, and setModelData hands the text over only when typing has set it again.
 */
#include "thumbnails/SetpointCellDelegate.h"

#include "thumbnails/DigitalValuesModel.h"

#include <QDoubleValidator>
#include <QLineEdit>

QWidget* SetpointCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* model = qobject_cast<const DigitalValuesModel*>(index.model());
    // Only the row the model holds open gets an editor; an index from another kind of model gets
    // none.
    if (!model || index.row() != model->openRow()) return nullptr;
    const DigitalValuesModel::Row& row = model->row(index.row());
    auto* e = new QLineEdit(parent);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The editor is the validator's parent, so both are deleted together.
    auto* v = new QDoubleValidator(row.low, row.high, row.decimals, e);
    v->setNotation(QDoubleValidator::StandardNotation);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    v->setLocale(c);
    e->setValidator(v);
    // A value the limits refuse shows red; Enter does not take it.
    connect(e, &QLineEdit::textChanged, e, [e] {
        // An empty line is not painted red, though setModelData still refuses it.
        e->setStyleSheet(e->hasAcceptableInput() || e->text().isEmpty() ? QString() : QStringLiteral("color: red;"));
    });
    return e;
}

void SetpointCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e) return;
    e->setText(index.data(Qt::EditRole).toString());
    e->setModified(false);
    e->selectAll();
}

void SetpointCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e || !e->isModified() || !e->hasAcceptableInput()) return;
    e->setModified(false);  // one hand-over per change, however often the view commits
    model->setData(index, e->text(), Qt::EditRole);
}
