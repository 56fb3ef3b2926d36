#pragma once
// The multi-line text editor of a note, at most 300 characters; it can hand over its text
// while still open, so a command never misses what was typed last.
#include <QPointer>
#include <QStyledItemDelegate>

class QPlainTextEdit;

class NoteTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void commitOpenEditor();

private:
    mutable QPointer<QPlainTextEdit> m_editor;
};
