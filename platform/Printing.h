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

struct Table {
    QStringList headers;
    QList<QStringList> rows;
    QList<int> widthsInChars;
    QString header;      // above every page
    QString jobName;
    bool landscape = true;
};
// Prints the table with "Page #n" at the right of every page's footer.
bool printTable(QPrinter& printer, const Table& t);
}  // namespace printing
