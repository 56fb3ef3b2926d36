#pragma once
// What the system and the device logging set-up dialogs share: the tag grid with its log boxes,
// the folder, interval, batch and lot entries, the four action buttons and the status panel,
// and the settings-edited flag. Each dialog adds its own options and rules.
#include <QDialog>
#include <QList>

class Grid;
class QCheckBox;
class QGroupBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;

class logSetupDialog : public QDialog {
    Q_OBJECT
public:
    logSetupDialog(const QString& caption, int slot, QWidget* owner);
    ~logSetupDialog() override;

    QPushButton* pathBtn = nullptr;
    QPushButton* selAllBtn = nullptr;
    QPushButton* deselAllBtn = nullptr;
    Grid* sDataGrid = nullptr;
    QSpinBox* saveInterval = nullptr;
    QLineEdit* batchNum = nullptr;
    QLineEdit* lotNum = nullptr;
    QPushButton* StartLog = nullptr;
    QPushButton* StopLog = nullptr;
    QPushButton* saveBtn = nullptr;
    QPushButton* closeBtn = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusPanel = nullptr;

    bool settingsEdited() const { return m_edited; }
    QString workingFolder() const { return m_folder; }

    // The tag rows of a grid row, and the rows whose box is checked.
    int tagRow(int gridRow) const;

protected:
    bool running() const;
    // Fills the grid with these tag rows, the box from the flag column.
    void fillGrid(const QList<int>& rows, int flagColumn);
    // Sets the flag column from the boxes, counting checked rows; stops past `limit` (0: none).
    // Returns the count, or -1 when the limit was passed.
    int applyFlags(int flagColumn, int limit);
    void setEdited() { m_edited = true; }
    void clearEdited() { m_edited = false; }
    void setWorkingFolder(const QString& f) { m_folder = f; }
    // The folder the pickers start in: the working folder, or the default log folder.
    QString startFolder(bool trailingSlash) const;
    void showActive();
    void showInactive();
    void chooseFolder();
    // Select All (limit 0: every row) / De-Select All, after the dialog's own refusals.
    void checkAll(bool on, int limit);
    // A positioned box over the dialog with the information icon.
    void note(const QString& title, const QString& text);
    QGroupBox* frame = nullptr;       // "Start/Stop Data Logging"
    QGridLayout* frameGrid = nullptr;
    const int m_slot;

private:
    bool m_edited = false;
    QString m_folder;
};
