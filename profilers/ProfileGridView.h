#pragma once
// The profile grid: shows what ProfileEditor says each cell holds and hands every click, cell
// move, list choice and typed value to it. Table column j is the editor's column j + 1; the
// row heads carry the stage numbers.
#include "profilers/ProfileEditor.h"

#include <QTableWidget>

class ProfileGridView : public QTableWidget {
    Q_OBJECT
public:
    explicit ProfileGridView(ProfileEditor& editor, QWidget* parent = nullptr);

    // Rows, heads and texts again from the editor.
    void refill();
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
