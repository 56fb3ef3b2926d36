#pragma once
// "Audit Trail Viewer": one daily audit file in a read-only grid, or a custom report of every
// line of every audit file that holds a search text.
#include "core/MdiChild.h"

class QTableWidget;
class QToolBar;
class QStatusBar;
class QLabel;
class QProgressBar;
class QAction;

class frmAuditView : public MdiChild {
    Q_OBJECT
public:
    frmAuditView();

    QString currentAuditFile;
    bool customSearchActive = false;

    QTableWidget* vaGrid = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusPanel = nullptr;
    QProgressBar* ProgBar = nullptr;
    QLabel* DcryLabel = nullptr;
    QAction* buttons[5] = {};

    void loadAuditFile(const QString& path);
    void OpenAuditTrailFileName();
    void exportAuditFile();
    void printAuditGrid();
    void customAuditReport();
    void cancelCustomReport() { customSearchActive = false; }

    // The grid as exported: date, time, full name, device and action per row, CR LF after each.
    QByteArray exportText() const;

protected:
    bool closeRefused() const override;
    void closing() override { currentAuditFile.clear(); }

private:
    void resetGrid();
    void appendRow(const QStringList& parts);
    void setStatus(const QString& text);
    // Every row as high as its texts need in the columns as they are now wide.
    void fitRows();
    bool m_fitPending = false;
};
