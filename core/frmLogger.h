#pragma once
// "Kestova Logger": communication failures with their time stamps. Lives until the process
// ends; closing it only minimises it.
#include <QMdiSubWindow>

class QTableWidget;
class QToolBar;
class QAction;

class frmLogger : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit frmLogger(QWidget* parent = nullptr);

    // The newest rows only: a station left for weeks with a dead device would grow without end.
    static constexpr int kMaxRows = 10000;
    void addRow(const QString& text);  // time stamp now, failure text; the oldest row goes past kMaxRows
    QTableWidget* errorGrid = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QAction* saveButton = nullptr;
    QAction* clearButton = nullptr;

    void saveLoggerFile();
    void clearLogger();
    // The rows as saved: "time stamp,text" each followed by a carriage return alone.
    QByteArray exportText() const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int m_widestFailure = 0;  // the widest failure text the grid has held, in pixels
};
