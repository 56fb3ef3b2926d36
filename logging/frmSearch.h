/*
 * Puts a text search over the data files in an MDI child window. The window owns the FileSearcher
 * and shows its work in a result table, a progress bar and a status text, while an elapsed timer
 * and the searched text are kept as window state. The history viewer is passed in and held by a
 * weak pointer.
 */
#pragma once
// "Data File Search": the data files that hold a text, opened in the viewer by a click.
#include "logging/fileSearch.h"

#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;
class frmHistory;

class frmSearch : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit frmSearch(frmHistory* viewer);

    void startSearch();
    void cancelSearch();
    // A click on a result row (1 = the first hit).
    void openResult(int row);
    // Either sign is enough: the searcher's own state or the window's m_active flag.
    bool searching() const { return m_searcher.running() || m_active; }

    QLineEdit* searchText() const { return m_text; }
    QCheckBox* searchAll() const { return m_all; }
    QCheckBox* selectDir() const { return m_selDir; }
    QTableWidget* results() const { return m_grid; }
    QString resultText() const;
    QString statusText() const;
    FileSearcher& searcher() { return m_searcher; }

signals:
    void searchEnded();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onHit(int number, const QString& fileName, const QString& folder);
    void onFinished(int searched, bool cancelled, bool failed);
    QString seconds() const;

    // Becomes null by itself when the viewer is destroyed, so test it before use.
    QPointer<frmHistory> m_viewer;
    FileSearcher m_searcher;
    QLineEdit* m_text;
    QCheckBox* m_all;
    QCheckBox* m_selDir;
    QPushButton* m_start;
    QPushButton* m_cancel;
    QPushButton* m_close;
    QLabel* m_result;
    QTableWidget* m_grid;
    QProgressBar* m_progBar;
    QStatusBar* m_status;
    QLabel* m_statusText;
    QElapsedTimer m_clock;
    QString m_needle;
    bool m_active = false;
};
