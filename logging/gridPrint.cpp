/*
 * Prints a data grid by cutting it into pages of whole rows and columns. The print function picks
 * the target, a PDF file when a path is set and otherwise the printer chosen in the dialog, and
 * hands it to render, which paints the pages. The PDF path is one process-wide string, so it stays
 * in force for later prints until it is set empty.
 */
#include "logging/gridPrint.h"

#include "logging/dataFileModel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace gridprint {
namespace {
QString& pdfOutput() {
    static QString path;
    return path;
}
}  // namespace

void setPdfOutput(const QString& path) { pdfOutput() = path; }
bool printerOverride() { return !pdfOutput().isEmpty(); }

bool print(const DataFileModel& m, const Job& job, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("History Grid Printout"));
    if (printerOverride()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfOutput());
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    return render(m, job, printer);
}

bool render(const DataFileModel& m, const Job& job, QPrinter& printer) {
    QPainter p;
    if (!p.begin(&printer)) return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QFontMetrics fm(p.font(), &printer);
    const int lineH = fm.height() + fm.height() / 4;
    const int colW = fm.averageCharWidth() * 14;
    // One column width is held back for the heading column: a page 1000 wide with colW 140 takes 7
    // - 1 = 6 columns. The minimum of 1 keeps the loop step from being 0, which would never end.
    const int perPageCols = std::max(1, page.width() / colW - 1);
    // The four lines held back are the header, the gap below it, the heading row and the page
    // number.
    const int perPageRows = std::max(1, page.height() / lineH - 4);
    // Qt gives 0 for both when no page range was chosen, which means all pages.
    const int from = printer.fromPage(), to = printer.toPage();
    int pageNo = 0;
    bool first = true;
    // The second half of the test lets a job without columns through once, so its heading column
    // still prints; the row loop does the same for a job without rows.
    for (int c0 = job.firstCol; c0 <= job.lastCol || (c0 == job.firstCol && job.lastCol < job.firstCol); c0 += perPageCols) {
        const int c1 = std::min(job.lastCol, c0 + perPageCols - 1);
        for (int r0 = job.firstRow; r0 <= job.lastRow || (r0 == job.firstRow && job.lastRow < job.firstRow); r0 += perPageRows) {
            const int r1 = std::min(job.lastRow, r0 + perPageRows - 1);
            ++pageNo;
            // Skipped pages are still counted, so a printout of page 2 alone is numbered 2.
            if ((from && pageNo < from) || (to && pageNo > to)) continue;
            // Beginning the painter has already opened the first page.
            if (!first) printer.newPage();
            first = false;
            int y = fm.ascent();
            p.drawText(0, y, job.header);
            y += 2 * lineH;
            auto rowText = [&](int r) {
                // A cell too wide for its column is cut, never drawn over its neighbour.
                const int w = colW - fm.averageCharWidth();
                p.drawText(0, y, fm.elidedText(m.cell(r, 0), Qt::ElideRight, w));
                for (int c = c0; c <= c1; ++c) p.drawText((c - c0 + 1) * colW, y, fm.elidedText(m.cell(r, c), Qt::ElideRight, w));
                y += lineH;
            };
            rowText(0);
            for (int r = r0; r <= r1; ++r) rowText(r);
            p.drawText(QRect(0, page.height() - lineH, page.width(), lineH), Qt::AlignCenter,
                       QStringLiteral("Page %1").arg(pageNo));
        }
        if (job.lastCol < job.firstCol) break;
    }
    return p.end();
}
}  // namespace gridprint
