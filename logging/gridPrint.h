#pragma once
// Printing of the data grid: the heading row and column with the chosen rows and columns,
// cut into pages across and down, a header line and a centred page number on each page.
#include <QString>

class DataFileModel;
class QPrinter;
class QWidget;

namespace gridprint {
struct Job {
    QString header;
    int firstRow = 1, lastRow = 0;  // grid rows (0 is the heading row)
    int firstCol = 1, lastCol = 0;  // grid columns (0 is the date)
    bool block = false;
};
// Shows the print dialog (its copies, pages and orientation apply) and prints; false when
// cancelled or nothing could be printed.
bool print(const DataFileModel& m, const Job& job, QWidget* parent);
// Renders on a set-up printer.
bool render(const DataFileModel& m, const Job& job, QPrinter& printer);
// A PDF file that takes the place of the printer and its dialog (tests, unattended runs).
void setPdfOutput(const QString& path);
bool printerOverride();
}  // namespace gridprint
