/*
 * Shows failures as time-stamped rows in a two-column grid, with toolbar actions to save them as a
 * comma-separated file or to clear them. Rows enter through addRow, and storing the failure text
 * makes the grid's model signal a change, which the constructor has wired to widen the failure
 * column. Saving and clearing each ask the user first and then need validateUser to agree before
 * anything is written or removed. Closing only minimises the window, and addRow brings it back
 * when the next failure arrives.
 */
#include "core/frmLogger.h"

#include "core/AccessCheck.h"
#include "core/Clock.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/SnapBackSize.h"
#include "platform/files/TextFile.h"
#include "platform/widgets/FillLastColumn.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

frmLogger::frmLogger(QWidget* parent) : QMdiSubWindow(parent) {
    setObjectName(QStringLiteral("frmLogger"));
    setWindowTitle(QStringLiteral("Kestova Logger"));
    frame::set(*this, frame::Close | frame::Minimise);
    auto* body = new QWidget;
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    Toolbar1 = new QToolBar(body);
    saveButton = Toolbar1->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save Logger File"));
    clearButton = Toolbar1->addAction(style()->standardIcon(QStyle::SP_DialogResetButton), QStringLiteral("Clear Logger"));
    errorGrid = new QTableWidget(0, 2, body);
    errorGrid->setObjectName(QStringLiteral("errorGrid"));
    errorGrid->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Failure")});
    errorGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int charPx = fontMetrics().averageCharWidth();
    // The time stamp shows whole, whatever the system's date and time formats.
    const QString stamp = clockx::dateText(QDate(2026, 12, 28)) + QStringLiteral(" - ") + clockx::timeText(QTime(23, 58, 58));
    // The wider of two measures wins: 19 average characters, or the sample stamp plus 3
    // characters. With 7 px characters and a 150 px stamp that is max(133, 171) = 171.
    errorGrid->setColumnWidth(0, std::max(19 * charPx, errorGrid->fontMetrics().horizontalAdvance(stamp) + 3 * charPx));
    errorGrid->setColumnWidth(1, 40 * charPx);
    // The failure text shows whole: its column is as wide as the widest text it has held and
    // fills whatever room the window has beyond that, however wide the row numbers grow.
    auto* failures = new FillLastColumn(errorGrid, 40 * charPx);
    // Allowance for the margin Qt leaves on both sides of an item's text, plus 2 px: a focus
    // margin of 2 gives 2 * (2 + 1) + 2 = 8. Without it a text as wide as the column would be cut
    // with an ellipsis.
    const int pad = 2 * (errorGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, errorGrid) + 1) + 2;
    connect(errorGrid->model(), &QAbstractItemModel::dataChanged, this, [this, failures, pad, charPx](const QModelIndex& from, const QModelIndex& to) {
        // Leaves unless the changed range includes column 1, so storing a time stamp in column 0
        // measures nothing.
        if (from.column() > 1 || to.column() < 1) return;
        const QFontMetrics fm(errorGrid->font());
        for (int r = from.row(); r <= to.row(); ++r)
            m_widestFailure = std::max(m_widestFailure, fm.horizontalAdvance(errorGrid->model()->index(r, 1).data().toString()));
        // The width only grows: m_widestFailure is not reset when rows are removed or cleared, and
        // 40 characters stay the lower limit.
        failures->setLeast(std::max(40 * charPx, m_widestFailure + pad));
    });
    errorGrid->verticalHeader()->setDefaultSectionSize(twips::toPx(13 * 20));
    lay->addWidget(Toolbar1);
    lay->addWidget(errorGrid);
    setWidget(body);
    // The window never gets smaller than 7470 x 3510 twips.
    new SnapBackSize(this, QSize(twips::toPx(7470), twips::toPx(3510)));
    connect(saveButton, &QAction::triggered, this, &frmLogger::saveLoggerFile);
    connect(clearButton, &QAction::triggered, this, &frmLogger::clearLogger);
}

void frmLogger::addRow(const QString& text) {
    // A minimised window is restored so that the new failure is seen; one already open does not
    // take the focus. mdiArea() is null when the window sits in no MDI area.
    if (isMinimized()) {
        showNormal();
        setFocus();
        if (mdiArea()) mdiArea()->setActiveSubWindow(this);
    }
    // Room is made before the new row goes in: at 10000 rows this removes 10000 - 10000 + 1 = 1
    // from the top. The row index below has to be taken after this, as removal shifts the rows.
    if (errorGrid->rowCount() >= kMaxRows) errorGrid->model()->removeRows(0, errorGrid->rowCount() - kMaxRows + 1);
    const int row = errorGrid->rowCount();
    errorGrid->setRowCount(row + 1);
    errorGrid->setItem(row, 0, new QTableWidgetItem(clockx::nowStampText()));
    errorGrid->setItem(row, 1, new QTableWidgetItem(text));
}

QByteArray frmLogger::exportText() const {
    QByteArray out;
    for (int r = 0; r < errorGrid->rowCount(); ++r) {
        const QTableWidgetItem* a = errorGrid->item(r, 0);
        const QTableWidgetItem* b = errorGrid->item(r, 1);
        // item() returns null for a cell that was never filled; it is written as empty text, so
        // the row keeps its comma and its carriage return.
        out += (a ? a->text() : QString()).toLatin1() + ',' + (b ? b->text() : QString()).toLatin1() + '\r';
    }
    return out;
}

void frmLogger::saveLoggerFile() {
    Services& s = svc();
    CommonDialog& d = s.sharedFileDialog;
    if (!d.askSaveAs(this, QStringLiteral("Save logger file as?"), QStringLiteral("Logger Files(*.csv)|*.csv"), QStringLiteral("csv"),
                     s.fileIo->defaultFilePath, QStringLiteral("logger.csv")))
        return;
    const QString path = d.fileName;
    // Asked after the dialog because the text passed on names the chosen file, and before the
    // write so that a refusal leaves the disk untouched.
    if (!s.access->validateUser(76, QStringLiteral("System"), QStringLiteral("Save error log as ") + s.fileIo->GetTheBase(path)))
        return;
    if (!textfile::writeAll(path, exportText()))
        msg::box(QStringLiteral("Logger file can not be saved. Check filename or disk space"), msg::Critical | msg::OKOnly);
}

void frmLogger::clearLogger() {
    // Any answer other than Yes keeps the rows, and validateUser is then not called.
    if (msgBoxPos(QStringLiteral("Are you sure you want to clear the logger?"), msg::YesNo, QStringLiteral("Clear Logger?"), this, 0) !=
        msg::Yes)
        return;
    if (!svc().access->validateUser(75, QStringLiteral("System"), QStringLiteral("System error logger cleared"))) return;
    errorGrid->clearContents();
    errorGrid->setRowCount(0);
}

void frmLogger::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the window and its rows alive, so addRow can go on using the same
    // grid.
    e->ignore();
    showMinimized();
}
