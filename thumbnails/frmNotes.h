#pragma once
// The device notes window: the general or the service notebook of one device, modal.
//
// Opening (the same for every opener: thumbnail banks, the detail views, the profilers):
// call frmNotes::openFor(device, kind[, owner]); without an owner the window belongs to the
// main window. It checks the open right, builds the window, sets its file, caption, kind and
// device, loads (or first creates) the file and shows the window modal; it returns when the
// window has closed. A failure of these steps is raised as a KestovaError for the opener to
// report in its own words.
#include "thumbnails/NotesFile.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolBar;
class NoteTextDelegate;

class frmNotes : public QDialog {
    Q_OBJECT
public:
    enum class Kind { General, Service };

    explicit frmNotes(QWidget* owner = nullptr);

    static void openFor(int device, Kind kind, QWidget* owner = nullptr);
    // "General Notes_<d>.nts" / "Service Notes_<d>.nts" and the matching caption.
    static QString fileNameFor(int device, Kind kind);
    static QString captionFor(int device, Kind kind);

    QString noteFileName;  // inside <projectFolder>/User Notes
    QString noteType;      // "General" or "Service"; chooses the rights of the commands
    int16_t devNumber = 0;

    // Loads the file into the grid, or saves the empty grid to create it when it is missing.
    void loadNoteFile();
    void saveNoteFile();
    void createNote();
    void deleteNote();
    void ExportNoteFile();
    void printNotes();

    // The grid as a notebook (open edits included), and the other way round.
    notesfile::Notebook notebook();
    void showNotebook(const notesfile::Notebook& book);
    QString notePath() const;

    QToolBar* Toolbar1 = nullptr;
    QTableWidget* Grid1 = nullptr;
    QPushButton* closeBtn = nullptr;
    QLabel* NoteStatBar = nullptr;  // the status bar's one panel

private:
    bool service() const { return noteType == QLatin1String("Service"); }
    int16_t right(int16_t general, int16_t serviceRight) const { return service() ? serviceRight : general; }
    QString deviceName() const;
    void Grid1_DblClick(int row, int column);
    void addRow(int at, const notesfile::Note& n);
    void commitEdit();

    NoteTextDelegate* m_delegate = nullptr;
};
