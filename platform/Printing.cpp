/*
 * Chooses where print output goes and paints a table page by page. A PDF path set through
 * setPdfTarget() is shared by the whole process: while it is not empty, defaultPrinter() returns a
 * PDF writer and askPrintDialog() agrees without asking. It must be set before defaultPrinter() is
 * called, since a printer already made keeps its output.
 */
#include "platform/Printing.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace printing {
namespace {
QString& pdfTarget() {
    static QString p;
    return p;
}
}  // namespace

void setPdfTarget(const QString& path) { pdfTarget() = path; }

std::unique_ptr<QPrinter> defaultPrinter() {
    if (!pdfTarget().isEmpty()) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdfTarget());
        return p;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

bool askPrintDialog(QPrinter& printer, QWidget* owner) {
    if (!pdfTarget().isEmpty()) return true;
    QPrintDialog dlg(&printer, owner);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dlg.exec() == QDialog::Accepted;
}

bool printTable(QPrinter& printer, const Table& t) {
    // Orientation is set before begin() and before the page rectangle is read, because the layout
    // below is measured from it.
    printer.setDocName(t.jobName);
    printer.setPageOrientation(t.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&printer)) return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The painter's origin is already the corner of the printable area, so the rectangle starts at
    // 0,0 and drops the margin offset.
    const QRect area(0, 0, page.width(), page.height());
    QFont f(QStringLiteral("Sans"), 8);
    p.setFont(f);
    const QFontMetrics fm(f, &printer);
    const int lineH = fm.height() + fm.height() / 4;
    int totalChars = 0;
    for (int w : t.widthsInChars) totalChars += w;
    QList<int> colX;
    int x = 0;
    for (int w : t.widthsInChars) {
        colX << x;
        // Integer division rounds down, and the closing entry after the loop gives the remainder
        // to the last column: widths 1, 1, 1 on 1000 pixels start at 0, 333 and 666, and the last
        // one ends at 1000.
        x += totalChars ? area.width() * w / totalChars : 0;
    }
    colX << area.width();
    const int top = lineH * 3, bottom = area.height() - lineH * 2;
    // One line goes to the column headings: an area 100 lines high leaves 95 between top and
    // bottom, so 94 data rows. At least 1 keeps the division below valid.
    const int rowsPerPage = qMax(1, (bottom - top) / lineH - 1);
    // Rounds up, so 95 rows at 94 a page take 2 pages; a table without rows still prints one page
    // with its headings.
    const int pages = qMax(1, static_cast<int>((t.rows.size() + rowsPerPage - 1) / rowsPerPage));
    for (int pg = 0; pg < pages; ++pg) {
        // begin() has already opened the first page.
        if (pg > 0) printer.newPage();
        p.drawText(QRect(0, 0, area.width(), lineH * 2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, t.header);
        auto drawRow = [&](const QStringList& cells, int y, bool bold) {
            QFont rf = f;
            rf.setBold(bold);
            p.setFont(rf);
            // colX holds one entry more than there are columns, so cells beyond the last column
            // are not drawn and a short row leaves the rest blank.
            for (int c = 0; c < cells.size() && c + 1 < colX.size(); ++c)
                p.drawText(QRect(colX[c] + 4, y, colX[c + 1] - colX[c] - 8, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(cells[c], Qt::ElideRight, colX[c + 1] - colX[c] - 8));
            p.setFont(f);
        };
        drawRow(t.headers, top, true);
        p.drawLine(0, top + lineH, area.width(), top + lineH);
        for (int i = 0; i < rowsPerPage; ++i) {
            const int r = pg * rowsPerPage + i;
            if (r >= t.rows.size()) break;
            drawRow(t.rows[r], top + lineH * (i + 1), false);
        }
        p.drawText(QRect(0, bottom, area.width(), lineH * 2), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Page #%1").arg(pg + 1));
    }
    return p.end();
}
}  // namespace printing
