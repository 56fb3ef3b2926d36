#pragma once
// The profile grid: shows what ProfileEditor says each cell holds and hands every click, cell
// move, list choice and typed value to it. Table column j is the editor's column j + 1; the
// row heads carry the stage numbers. Typing follows TypingGrid.
#include "platform/widgets/TypingGrid.h"
#include "profilers/ProfileEditor.h"

class ProfileGridView : public TypingGrid {
    Q_OBJECT
public:
    explicit ProfileGridView(ProfileEditor& editor, QWidget* parent = nullptr);

    // Rows, heads, texts and widths again from the editor; the current cell and the focus too.
    void refill();
    // Every cell's text and lock again, the rows and the current cell left as they are: what a
    // stored cell changes in its own and other cells, shown while the operator types on.
    void refreshCells();
    // The active cell and the focus back on the editor's current cell.
    void setCurrentCell();

    ProfileEditor& editor() { return m_editor; }

signals:
    // The current stage or a stage's contents changed.
    void stageChanged();

private:
    friend class ProfileGridDelegate;
    ProfileEditor& m_editor;
    bool m_filling = false;
};
