#pragma once
// The printer the station prints to, and a simple paginated table printout.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace printing {
// The default printer, or null when none is installed.
std::unique_ptr<QPrinter> defaultPrinter();
// Shows the print dialog for the printer; false when cancelled.
bool askPrintDialog(QPrinter& printer, QWidget* owner);

// Tests print to a PDF file instead of a printer; the dialog is then not shown.
void setPdfTarget(const QString& path);
// The number of copies the (skipped) dialog gives while printing to the PDF target.
void setPdfCopies(int copies);
// Tests see every job that printTable starts: its name and its page header.
using JobObserver = std::function<void(const QString& jobName, const QString& header)>;
void setJobObserver(JobObserver observer);
// Tests see each print dialog that would have been shown for the PDF target.
void setDialogObserver(std::function<void()> observer);

struct Table {
    QStringList headers;
    QList<QStringList> rows;
    QList<int> widthsInChars;
    QString header;      // above every page
    QString jobName;
    bool landscape = true;
    bool wrap = false;   // cells wrap onto several lines instead of being cut short
};
// Prints the table with "Page #n" at the right of every page's footer.
bool printTable(QPrinter& printer, const Table& t);
// Each copy the printer was asked for is a job of its own, its page header made by `header`
// when the job starts (so each copy shows when it was printed; empty keeps t.header). False at
// the first job that fails; the copies after it are not printed.
bool printTableCopies(QPrinter& printer, Table t, const std::function<QString()>& header = {});
}  // namespace printing
