#include "configurator/GridDelegate.h"

#include "configurator/ConfigGrid.h"
#include "configurator/NameRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
ConfigGrid::Kind kindOf(const QModelIndex& index) {
    const auto* grid = qobject_cast<const ConfigGrid*>(index.model());
    return grid ? grid->kind(index.column() + 1) : ConfigGrid::Kind::Text;
}

// The user's typing marks a box as edited; text the program puts in does not.
QLineEdit* typedBox(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { edit->setProperty("edited", true); });
    return edit;
}

// A whole number from 0 up to the row's maximum: a digit that would pass it is not taken.
class CountValidator : public QValidator {
public:
    CountValidator(int maximum, QObject* parent) : QValidator(parent), m_maximum(maximum) {}
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Intermediate;
        for (const QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
        bool ok = false;
        const int n = input.toInt(&ok);
        return ok && n <= m_maximum ? Acceptable : Invalid;
    }

private:
    int m_maximum;
};

QAbstractItemView* viewOf(QWidget* editor) {
    for (QWidget* w = editor->parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) return view;
    return nullptr;
}

// Where a key pressed in a cell's editor goes.
enum class KeyRoute { Editor, Grid };

// A closed list would step its item on the arrow, page, Home and End keys whatever the
// modifiers: it keeps only the keys that open it (Alt+Down, F4, Space) and typing, which picks
// by the first letters; every other key moves through the grid or does nothing. Tab, Enter and
// Escape end the edit as in any cell. In a text box only the up and down keys leave the text.
KeyRoute routeOf(const QKeyEvent& k, bool list) {
    switch (k.key()) {
        case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
            return KeyRoute::Editor;
        default: break;
    }
    const bool ctrlAlt = k.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    if (!list) {
        if (ctrlAlt) return KeyRoute::Editor;
        switch (k.key()) {
            case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown: return KeyRoute::Grid;
            default: return KeyRoute::Editor;
        }
    }
    const Qt::KeyboardModifiers mods = k.modifiers() & ~Qt::KeypadModifier;
    if (k.key() == Qt::Key_Down && mods == Qt::AltModifier) return KeyRoute::Editor;
    if (k.key() == Qt::Key_F4 && mods == Qt::NoModifier) return KeyRoute::Editor;
    if (ctrlAlt) return KeyRoute::Grid;
    if (k.key() == Qt::Key_Space) return KeyRoute::Editor;
    const QString t = k.text();
    return !t.isEmpty() && t.at(0).isPrint() ? KeyRoute::Editor : KeyRoute::Grid;
}
}  // namespace

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    switch (kindOf(index)) {
        case ConfigGrid::Kind::Count: {
            // A box that shows the count as the file holds it, even one above the type's limit;
            // what is typed must lie within the row's range.
            auto* edit = typedBox(parent);
            edit->setValidator(new CountValidator(index.data(ConfigGrid::MaximumRole).toInt(), edit));
            return edit;
        }
        case ConfigGrid::Kind::Choice: {
            auto* box = new QComboBox(parent);
            box->addItems(index.data(ConfigGrid::ChoicesRole).toStringList());
            // An item chosen by the user (from the open list, or by typing its first letters) is
            // the pick; closing the list otherwise changes nothing.
            connect(box, &QComboBox::activated, this, [this, box] {
                box->setProperty("picked", true);
                emit const_cast<GridDelegate*>(this)->commitData(box);
                emit const_cast<GridDelegate*>(this)->closeEditor(box);
            });
            return box;
        }
        case ConfigGrid::Kind::Text: {
            auto* edit = typedBox(parent);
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
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // The cell's own text, whatever the box's rules (they apply to typing only).
        const QString text = index.data(Qt::DisplayRole).toString();
        edit->setProperty("shown", text);
        edit->setText(text);
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        if (box->property("picked").toBool() && box->currentIndex() >= 0) model->setData(index, box->currentIndex(), Qt::EditRole);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (!edit->property("edited").toBool() || edit->text() == edit->property("shown").toString()) return;
        // A count box left empty or half typed keeps the cell as it was.
        if (kindOf(index) == ConfigGrid::Kind::Count && !edit->hasAcceptableInput()) return;
        model->setData(index, edit->text(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    const bool list = qobject_cast<QComboBox*>(object) != nullptr;
    QAbstractItemView* view = editor ? viewOf(editor) : nullptr;
    if (view && event->type() == QEvent::KeyPress && routeOf(*static_cast<QKeyEvent*>(event), list) == KeyRoute::Grid) {
        // The grid moves to the next cell, which closes this editor after asking it for its data.
        QApplication::sendEvent(view, event);
        return true;
    }
    if (view && list && event->type() == QEvent::Wheel) {
        QApplication::sendEvent(view->viewport(), event);
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
