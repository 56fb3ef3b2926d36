#include "configurator/GridDelegate.h"

#include "configurator/ConfigGrid.h"
#include "configurator/NameRules.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {
ConfigGrid::Kind kindOf(const QModelIndex& index) {
    const auto* grid = qobject_cast<const ConfigGrid*>(index.model());
    return grid ? grid->kind(index.column() + 1) : ConfigGrid::Kind::Text;
}
}  // namespace

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    switch (kindOf(index)) {
        case ConfigGrid::Kind::Count: {
            auto* box = new QSpinBox(parent);
            box->setLocale(QLocale::c());
            box->setRange(index.data(ConfigGrid::MinimumRole).toInt(), index.data(ConfigGrid::MaximumRole).toInt());
            return box;
        }
        case ConfigGrid::Kind::Choice: {
            auto* box = new QComboBox(parent);
            box->addItems(index.data(ConfigGrid::ChoicesRole).toStringList());
            // Closing the list with a pick is the pick; closing it otherwise changes nothing.
            connect(box, &QComboBox::activated, this, [this, box] {
                box->setProperty("picked", true);
                emit const_cast<GridDelegate*>(this)->commitData(box);
                emit const_cast<GridDelegate*>(this)->closeEditor(box);
            });
            return box;
        }
        case ConfigGrid::Kind::Text: {
            auto* edit = new QLineEdit(parent);
            edit->setValidator(new names::NameValidator(edit));
            const int max = index.data(ConfigGrid::MaxLengthRole).toInt();
            if (max > 0) edit->setMaxLength(max);
            return edit;
        }
        case ConfigGrid::Kind::Check: break;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        box->setCurrentIndex(index.data(Qt::EditRole).toInt());
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->setValue(index.data(Qt::EditRole).toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(index.data(Qt::EditRole).toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        if (box->property("picked").toBool() && box->currentIndex() >= 0) model->setData(index, box->currentIndex(), Qt::EditRole);
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        if (spin->value() != index.data(Qt::EditRole).toInt() || model->data(index, Qt::DisplayRole).toString().isEmpty())
            model->setData(index, spin->value(), Qt::EditRole);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (edit->text() != index.data(Qt::EditRole).toString()) model->setData(index, edit->text(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}
