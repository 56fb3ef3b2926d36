#pragma once
// A grid of values typed at the keyboard, as the schedule and profile editors use it. Keys
// never change a value the operator did not type:
// - an editor opens on the current cell only by typing on it (the first character replaces the
//   cell's text), by a double click or by F2; never by a click or by moving to the cell;
// - every character typed on a cell goes into that cell: there is no keyboard search;
// - the arrow, page, Home, End, Tab and Enter keys move between cells as they do without an
//   editor; inside an editor they first close it, keeping what was typed. Only in an editor
//   opened by a double click or F2 do Left, Right, Home and End move within its text;
// - an editor never steps its value (arrows, page keys, wheel);
// - an editor closed without a change leaves its cell alone, so moving through a cell never
//   writes the value as the editor shows it (rounded, or held inside its range).
// Enter closes the editor at once, not on the next turn of the event loop, so keys typed
// straight after it reach the grid and not the editor.
#include <QStyledItemDelegate>
#include <QTableWidget>

class TypingDelegate : public QStyledItemDelegate {
public:
    explicit TypingDelegate(QAbstractItemView& view);

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Writes only an editor whose text the operator changed.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Whether the operator changed the editor's text since it opened.
    static bool changed(const QWidget* editor);

protected:
    // What the editor shows now counts as unchanged; a delegate with its own setEditorData calls it last.
    static void markShown(QWidget* editor);
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QAbstractItemView& m_view;
};

class TypingGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr EditTriggers kEditTriggers = DoubleClicked | EditKeyPressed | AnyKeyPressed;

    explicit TypingGrid(QWidget* parent = nullptr);
    TypingGrid(int rows, int columns, QWidget* parent = nullptr);

    using QTableWidget::edit;
    // The open editor was opened by typing on its cell.
    bool openedByTyping() const { return m_byTyping; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyboardSearch(const QString&) override {}

private:
    bool m_byTyping = false;
};
