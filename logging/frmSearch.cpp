/*
 * Looks for a string in the data files of one or more folders, lists the files that hold it and
 * opens a chosen one in the viewer. startSearch gathers the folders, marks the window busy and
 * starts m_searcher, whose signals then do the rest: counted and progress move the bar, hit adds a
 * row, and finished leads to onFinished, which frees the window again. During a search a second
 * start, opening a result and closing the window are refused.
 */
#include "logging/frmSearch.h"

#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/browseDir.h"
#include "core/fileIoCls.h"
#include "logging/frmHistory.h"
#include "logging/loggingCls.h"
#include "platform/widgets/GridCorner.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

frmSearch::frmSearch(frmHistory* viewer) : m_viewer(viewer) {
    setWindowTitle(QStringLiteral("Data File Search"));
    frame::set(*this, frame::Close | frame::Minimise);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Search String:")), 0, 0);
    m_text = new QLineEdit;
    m_text->setMaxLength(22);
    // A comma can never be part of a field of a data file.
    m_text->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,]*")), m_text));
    top->addWidget(m_text, 0, 1);
    m_all = new QCheckBox(QStringLiteral("Search known data directories:"));
    m_selDir = new QCheckBox(QStringLiteral("Select data search directory:"));
    m_all->setLayoutDirection(Qt::RightToLeft);
    m_selDir->setLayoutDirection(Qt::RightToLeft);
    top->addWidget(m_all, 1, 0, 1, 2);
    top->addWidget(m_selDir, 2, 0, 1, 2);
    m_start = new QPushButton(QStringLiteral("Start"));
    m_start->setDefault(true);
    top->addWidget(m_start, 0, 2);
    v->addLayout(top);
    m_result = new QLabel(QStringLiteral("Any files matching search will be displayed below."));
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    v->addWidget(m_result);
    m_grid = new QTableWidget(0, 2);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Directory Path")});
    gridcorner::setText(m_grid, QStringLiteral("File#"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, m_grid->fontMetrics().averageCharWidth() * 35);
    v->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    m_progBar = new QProgressBar;
    m_progBar->hide();
    bottom->addWidget(m_progBar, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_close = new QPushButton(QStringLiteral("Close"));
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_close);
    v->addLayout(bottom);
    m_status = new QStatusBar;
    m_statusText = new QLabel(QStringLiteral("Data File Search"));
    m_statusText->setTextFormat(Qt::PlainText);
    m_status->addWidget(m_statusText, 1);
    v->addWidget(m_status);
    setWidget(body);

    // At most one box stays ticked: ticking one clears the other, and the toggled(false) this
    // raises does nothing, so the two do not call each other in a circle. Both may be clear, and
    // startSearch then returns without searching.
    connect(m_all, &QCheckBox::toggled, this, [this](bool on) { if (on) m_selDir->setChecked(false); });
    connect(m_selDir, &QCheckBox::toggled, this, [this](bool on) { if (on) m_all->setChecked(false); });
    connect(m_start, &QPushButton::clicked, this, &frmSearch::startSearch);
    connect(m_cancel, &QPushButton::clicked, this, &frmSearch::cancelSearch);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // openResult counts rows from 1, the signal from 0.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { openResult(row + 1); });
    // A maximum of 0 would turn the bar into Qt's endless busy display, hence at least 1 even when
    // there is no file to search.
    connect(&m_searcher, &FileSearcher::counted, this, [this](int total) { m_progBar->setMaximum(std::max(1, total)); });
    connect(&m_searcher, &FileSearcher::progress, this, [this](int n) {
        // QProgressBar ignores a value beyond its maximum, so the number is capped to show a full
        // bar instead.
        m_progBar->setValue(std::min(n, m_progBar->maximum()));
        // Both texts go in with one arg call; with chained calls a search string holding "%2"
        // would have the time put into it.
        m_statusText->setText(QStringLiteral("Searching for %1. Time = %2 seconds").arg(m_needle, seconds()));
    });
    connect(&m_searcher, &FileSearcher::hit, this, &frmSearch::onHit);
    connect(&m_searcher, &FileSearcher::finished, this, &frmSearch::onFinished);
}

// "Start" is the window's default button, which a button's default flag cannot make inside the
// main window's area: Enter that no control took presses it, or the button that has the focus.
void frmSearch::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        (focused ? focused : m_start)->click();
        return;
    }
    QMdiSubWindow::keyPressEvent(e);
}

QString frmSearch::resultText() const { return m_result->text(); }
QString frmSearch::statusText() const { return m_statusText->text(); }
// Time since startSearch started the clock, to hundredths of a second: 1234 ms gives "1.23".
QString frmSearch::seconds() const { return QString::number(double(m_clock.elapsed()) / 1000.0, 'f', 2); }

// The empty text, the folder dialog and the case of no ticked box all come before the window's
// state is changed, so an early return has nothing to undo.
void frmSearch::startSearch() {
    if (searching()) return;
    const QString text = m_text->text();
    if (text.isEmpty()) {
        msgBoxPos(QStringLiteral("Please enter a search string!"), msg::Information, QStringLiteral("Search String"), this);
        return;
    }
    Services& s = svc();
    const QString defaultFolder = s.logging->defaultLogFolder();
    QStringList folders;
    if (m_all->isChecked()) {
        QStringList slotFolders;
        // The system log's slot is among these, and slots can have empty or equal paths, so
        // knownFolders gets the list unsorted and unfiltered.
        for (const QString& p : s.logging->deviceLogPath) slotFolders.append(p);
        folders = filesearch::knownFolders(slotFolders, defaultFolder);
    } else if (m_selDir->isChecked()) {
        const QString chosen = browseForFolder(this, QStringLiteral("Select directory for data file search."), defaultFolder);
        folders = filesearch::knownFolders({chosen}, defaultFolder);
    } else {
        return;  // no folder list to search
    }
    m_text->setEnabled(false);
    m_needle = text;
    m_clock.start();
    // The grid is emptied because onFinished takes its row count as the number of files found.
    m_grid->setRowCount(0);
    m_result->setText(QStringLiteral("Searching files please wait"));
    s.fileIo->fileSearchActive = true;
    // The state is set before the searcher starts, so that its signals find it in place however
    // soon they come.
    m_active = true;
    m_progBar->setValue(0);
    m_progBar->show();
    m_searcher.start(folders, text.toLatin1());
}

// Passes the wish to stop to the searcher. The controls and m_active are reset in onFinished,
// which the finished signal calls.
void frmSearch::cancelSearch() {
    svc().fileIo->fileSearchActive = false;
    m_searcher.cancel();
}

void frmSearch::onHit(int number, const QString& fileName, const QString& folder) {
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    m_grid->setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(number)));
    m_grid->setItem(row, 0, new QTableWidgetItem(fileName));
    m_grid->setItem(row, 1, new QTableWidgetItem(folder));
}

void frmSearch::onFinished(int searched, bool cancelled, bool failed) {
    m_progBar->hide();
    m_text->setEnabled(true);
    m_statusText->setText(QStringLiteral("%1 files searched in %2 seconds").arg(searched).arg(seconds()));
    if (failed)
        msgBoxPos(QStringLiteral("File search failed!"), msg::Critical, QStringLiteral("Search Files"), this);
    else if (cancelled)
        msgBoxPos(QStringLiteral("File search canceled by user!"), msg::Information, QStringLiteral("Search Files"), this);
    // Only a search that ran to its end may say that the string was not found; one cut short
    // without a hit reports 0 files.
    if (!cancelled && !failed && m_grid->rowCount() == 0)
        m_result->setText(QStringLiteral("User String \"%1\" was not found in any data file. Please try another search string.")
                              .arg(m_needle));
    else
        m_result->setText(QStringLiteral("%1 files found that match file search. Click on file name in list to open file in data viewer.")
                              .arg(m_grid->rowCount()));
    // Cleared after a message box has been answered and before searchEnded, so whoever receives
    // that signal finds the search over.
    svc().fileIo->fileSearchActive = false;
    m_active = false;
    emit searchEnded();
}

void frmSearch::openResult(int row) {
    if (searching() || row < 1 || row > m_grid->rowCount()) return;
    const QTableWidgetItem* name = m_grid->item(row - 1, 0);
    const QTableWidgetItem* folder = m_grid->item(row - 1, 1);
    if (!name || name->text().isEmpty() || !folder) return;
    if (msgBoxPos(QStringLiteral("Open Data File ") + name->text() + QLatin1Char('?'), msg::YesNo | msg::Question,
                  QStringLiteral("Open File"), this) != msg::Yes)
        return;
    Services& s = svc();
    if (!s.security->validateUser(53, QStringLiteral("System"), QStringLiteral("Opened data log file ") + name->text())) return;
    // The folder text must end with its separator, as nothing is put between it and the name.
    // loadHistGrid takes the path from here, so it is set first; the signatures are loaded only
    // when the data file could be read, and without a viewer nothing is loaded.
    s.fileIo->currentHistFileName = folder->text() + name->text();
    if (m_viewer && m_viewer->loadHistGrid()) m_viewer->loadSigFile();
}

void frmSearch::closeEvent(QCloseEvent* e) {
    // Closing would destroy this window, and m_searcher with it, while the search still runs.
    if (searching()) {
        msgBoxPos(QStringLiteral("File search must be canceled\r\nbefore window can be closed."), msg::Information,
                  QStringLiteral("Cancel Search"), this);
        e->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(e);
}
