#pragma once
// "Data File Viewer": one data file and its signatures, with signing, verifying, export and print.
//
// Plotting and threads: the Plot button checks the selection on the GUI thread and hands the
// parsing of the selected cells to one worker thread (plotdata::build, which parses a large plot
// in parts on a few threads of its own and joins them before it returns), so that a file of a
// million rows never holds the window thread. The parsing reads only the data model's bytes and
// line index, which stay unchanged meanwhile (opening a file is refused while plotInProgress,
// and clearViewer first stops the worker); it touches no widget: progress and its end reach the
// GUI thread as queued calls of showPlotProgress and plotFinished, which carry nothing: the
// percentage is an atomic, and the result is taken only once the worker is joined (plotEnded,
// then the plotReady signal with the parsed columns, which from then on belong to the GUI
// thread). Cancel Plot and the window's
// destruction set m_plotCancel, which the parsing reads every few hundred rows; the destructor
// then waits for the worker, so a viewer destroyed mid-plot (the main window closing) leaves no
// thread behind and no queued call to a deleted window.
#include "core/MdiChild.h"
#include "logging/dataFileModel.h"
#include "logging/plotData.h"
#include "logging/signatureFile.h"

#include <QPointer>

#include <atomic>
#include <memory>
#include <thread>

class QAction;
class QGroupBox;
class QLabel;
class QProgressBar;
class QStatusBar;
class QTableView;
class QTableWidget;
class QToolBar;
class frmSearch;

class frmHistory : public MdiChild {
    Q_OBJECT
public:
    frmHistory();
    ~frmHistory() override;

    // Loads fileIoCls::currentHistFileName into the data grid; false (viewer emptied, reported)
    // when it cannot be read.
    bool loadHistGrid();
    // Loads the signature file of the open data file; false (viewer emptied, reported) when
    // it is missing or unreadable.
    bool loadSigFile();

    // The toolbar's operations.
    void openFile();
    void signDataFile();
    void verifySignature();
    void exportHistoryFile();
    void printHistoryGrid();
    void cancelPlot();
    void openSearchWindow();
    // The Plot button: checks the selection, then parses the plot's cells on the worker thread.
    void plotHistData();
    // The selected blocks in grid rows and columns.
    QList<plotdata::Block> selectedBlocks() const;
    frmSearch* searchWindow() const;
    void clearViewer();

    DataFileModel& dataModel() { return *m_model; }
    QTableView* dataGrid() const { return m_dataGrid; }
    QTableWidget* signatureGrid() const { return m_sigGrid; }
    QString dataCaption() const;
    QString statusText() const;
    QAction* action(int button) const;  // 1..8 in toolbar order
    QWidget* toolbarButton(int button) const;

    bool loadInProgress = false;
    bool plotInProgress = false;

signals:
    // A plot has passed the selection checks and begins: the shell has its window ready (hidden).
    void plotStarted();
    // A completed plot: the shell hands it to the historical plot window.
    void plotReady(std::shared_ptr<const plotdata::Result> result, const QString& fileName);
    // A click on a data row after a plot: the time of that row, for the plot's data cursor.
    void rowTimeChosen(double days);

protected:
    bool closeRefused() const override;
    void closing() override;

private:
    bool checkFileOpened(const QString& fileName);
    void setStatus(const QString& text);
    int box(const QString& text, int style, const QString& title);
    // Grid rows, columns of the selected block; false when nothing is selected.
    bool selectedBlock(int& firstRow, int& lastRow, int& firstCol, int& lastCol) const;

    DataFileModel* m_model;
    QToolBar* m_toolbar;
    QGroupBox* m_dataFrame;
    QGroupBox* m_sigFrame;
    QTableView* m_dataGrid;
    QTableWidget* m_sigGrid;
    QStatusBar* m_status;
    QLabel* m_statusText;
    QProgressBar* m_progBar;
    QLabel* m_dcryLabel;
    sigfile::Loaded m_sigs;
    QPointer<frmSearch> m_search;
    std::thread m_plotter;
    std::atomic<bool> m_plotCancel{false};
    std::atomic<int> m_plotPercent{0};
    std::shared_ptr<plotdata::Result> m_plotResult;  // the worker's, until it is joined
    Q_INVOKABLE void showPlotProgress();
    Q_INVOKABLE void plotFinished();
    void plotEnded(std::shared_ptr<const plotdata::Result> r);
    // Cancels a running worker and waits for it (a few hundred rows of its work).
    void stopPlotter();
};
