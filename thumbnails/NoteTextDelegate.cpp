/*
 * Edits a note in a plain text box, holding the text to notesfile::kMaxText both while typing and
 * when it goes to the model.
 */
#include "thumbnails/NoteTextDelegate.h"

#include "thumbnails/NotesFile.h"

#include <QPlainTextEdit>

QWidget* NoteTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* e = new QPlainTextEdit(parent);
    e->setTabChangesFocus(true);
    e->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [e] {
        const QString t = e->toPlainText();
        if (t.size() <= notesfile::kMaxText) return;
        // setPlainText would fire textChanged again from inside its own handler. It also resets
        // the cursor, hence the move to the end.
        const QSignalBlocker quiet(e);
        e->setPlainText(t.left(notesfile::kMaxText));
        e->moveCursor(QTextCursor::End);
    });
    m_editor = e;
    return e;
}

void NoteTextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) e->setPlainText(index.data(Qt::EditRole).toString());
}

void NoteTextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) model->setData(index, e->toPlainText().left(notesfile::kMaxText));
}

void NoteTextDelegate::commitOpenEditor() {
    // The pointer clears itself when the editor is destroyed, so this does nothing then.
    // commitData makes the view call setModelData and leaves the editor open.
    if (m_editor) emit commitData(m_editor);
}
