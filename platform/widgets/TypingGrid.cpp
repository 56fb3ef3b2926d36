/*
 * Runs cell editing so that only a real change is written. When an editor is filled, the delegate
 * notes the text it shows; on commit it compares and writes only a difference. Keys that leave a
 * cell are caught in the delegate's event filter, which commits, closes the editor and then hands
 * the key to the view. The grid remembers whether typing opened the editor, and the filter asks it
 * to decide on Left, Right, Home and End.
 */
#include "platform/widgets/TypingGrid.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>

namespace {
constexpr char kShown[] = "typingShown";

// Compares what is shown, not the value behind it: a cell of 12.347 opened with two decimals shows
// 12.35, and closing it untouched leaves 12.347 in place.
QString textOf(const QWidget* editor) {
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(editor)) return spin->text();
    if (auto* line = qobject_cast<const QLineEdit*>(editor)) return line->text();
    if (auto* box = qobject_cast<const QComboBox*>(editor)) return QString::number(box->currentIndex());
    const QMetaProperty user = editor->metaObject()->userProperty();
    return user.isValid() ? user.read(editor).toString() : QString();
}
}  // namespace

TypingDelegate::TypingDelegate(QAbstractItemView& view) : QStyledItemDelegate(&view), m_view(view) {}

void TypingDelegate::markShown(QWidget* editor) { editor->setProperty(kShown, textOf(editor)); }

// An editor that was never marked counts as changed, so its input is written rather than dropped.
bool TypingDelegate::changed(const QWidget* editor) {
    const QVariant shown = editor->property(kShown);
    return !shown.isValid() || shown.toString() != textOf(editor);
}

void TypingDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    QStyledItemDelegate::setEditorData(editor, index);
    markShown(editor);
}

void TypingDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (!changed(editor)) return;
    // An unfinished or out-of-range entry writes nothing, and the cell keeps its value.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor); spin && !spin->hasAcceptableInput()) return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool TypingDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor) return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::Wheel) return true;  // a wheel turned over an editor steps nothing
    if (event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(object, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift is not in this list, so Shift+Tab still leaves the cell.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QStyledItemDelegate::eventFilter(object, event);
    // Null when the delegate serves another kind of view; Left, Right, Home and End then stay with
    // the editor.
    const auto* grid = qobject_cast<const TypingGrid*>(&m_view);
    bool leaves = false;
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter: leaves = true; break;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End: leaves = grid && grid->openedByTyping(); break;
        default: break;
    }
    if (auto* box = qobject_cast<QComboBox*>(editor); box && box->view()->isVisible()) leaves = false;  // the open list's own keys
    if (!leaves) return QStyledItemDelegate::eventFilter(object, event);
    // The order matters: the typed text becomes the spin box's value, the commit writes it, and
    // only then is the editor closed.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) spin->interpretText();
    emit commitData(editor);
    emit closeEditor(editor, NoHint);
    // The key is sent anew once the editor is closed, so the view moves as if none had been open.
    // Enter is not sent on and stays on the cell.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        QKeyEvent move(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(&m_view, &move);
    }
    return true;
}

TypingGrid::TypingGrid(QWidget* parent) : TypingGrid(0, 0, parent) {}

TypingGrid::TypingGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {
    setEditTriggers(kEditTriggers);
    // The view does not take ownership of a delegate; this one is freed as the grid's child.
    setItemDelegate(new TypingDelegate(*this));
}

bool TypingGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool before = m_byTyping;
    // Set before the base call, which opens the editor and may already pass it the typed key. An
    // attempt that opens nothing puts the old state back, so an editor already open keeps its own.
    m_byTyping = trigger == AnyKeyPressed;
    if (QTableWidget::edit(index, trigger, event)) return true;
    m_byTyping = before;
    return false;
}
