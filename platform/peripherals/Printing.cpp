/*
 * Prints a table page by page on a real printer or, once a PDF target is set, into a file without
 * a dialog. The setters keep their values in function-local statics shared by the whole process,
 * so they count only for calls made after them. A printer from defaultPrinter() can go through
 * askPrintDialog(), which may change its copy count, and then to printTableCopies(), which runs
 * printTable() once for each copy.
 */
#include "platform/peripherals/Printing.h"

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
int& pdfCopies() {
    static int n = 1;
    return n;
}
JobObserver& jobObserver() {
    static JobObserver o;
    return o;
}
std::function<void()>& dialogObserver() {
    static std::function<void()> o;
    return o;
}
}  // namespace

void setDialogObserver(std::function<void()> observer) { dialogObserver() = std::move(observer); }
void setPdfTarget(const QString& path) { pdfTarget() = path; }
void setPdfCopies(int copies) { pdfCopies() = copies; }
void setJobObserver(JobObserver observer) { jobObserver() = std::move(observer); }

// An empty target selects the real printer. The file name and copy count are read here, so later
// changes do not reach a printer already made.
std::unique_ptr<QPrinter> defaultPrinter() {
    if (!pdfTarget().isEmpty()) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdfTarget());
        p->setCopyCount(pdfCopies());
        return p;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

bool askPrintDialog(QPrinter& printer, QWidget* owner) {
    if (!pdfTarget().isEmpty()) {
        if (dialogObserver()) dialogObserver()();
        return true;
    }
    QPrintDialog dlg(&printer, owner);
    // printTable() prints every row, so the dialog offers no page range or selection.
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dlg.exec() == QDialog::Accepted;
}

bool printTableCopies(QPrinter& printer, Table t, const std::function<QString()>& header) {
    const int copies = qMax(1, printer.copyCount());
    // The loop makes the copies itself; left at 3, the printer's own count would give three jobs
    // of three copies.
    printer.setCopyCount(1);
    for (int i = 0; i < copies; ++i) {
        if (header) t.header = header();
        if (!printTable(printer, t)) return false;
    }
    return true;
}

bool printTable(QPrinter& printer, const Table& t) {
    if (jobObserver()) jobObserver()(t.jobName, t.header);
    // Name and orientation are set before begin(), which starts the print job.
    printer.setDocName(t.jobName);
    printer.setPageOrientation(t.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&printer)) return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect area(0, 0, page.width(), page.height());
    QFont f(QStringLiteral("Sans"), 8);
    p.setFont(f);
    const QFontMetrics fm(f, &printer);
    const int lineH = fm.height() + fm.height() / 4;
    int totalChars = 0;
    for (int w : t.widthsInChars) totalChars += w;
    QList<int> colX;
    int x = 0;
    // Each column gets its share of the width: widths 10, 30 and 60 on 1000 pixels start at 0, 100
    // and 400. A zero total puts every start at 0.
    for (int w : t.widthsInChars) {
        colX << x;
        x += totalChars ? area.width() * w / totalChars : 0;
    }
    // The closing edge makes one entry more than there are columns, so colX[c + 1] also exists for
    // the last one.
    colX << area.width();
    const int top = lineH * 3, bottom = area.height() - lineH * 2;
    auto cellWidth = [&](int c) { return colX[c + 1] - colX[c] - 8; };
    auto rowHeight = [&](const QStringList& cells) {
        if (!t.wrap) return lineH;
        int h = lineH;
        for (int c = 0; c < cells.size() && c + 1 < colX.size(); ++c)
            h = qMax(h, fm.boundingRect(QRect(0, 0, cellWidth(c), 100000), Qt::TextWordWrap, cells[c]).height() + lineH / 4);
        return qMin(h, bottom - top - lineH);  // a row never needs more than a page
    };
    auto drawRow = [&](const QStringList& cells, int y, int h, bool bold) {
        QFont rf = f;
        rf.setBold(bold);
        p.setFont(rf);
        for (int c = 0; c < cells.size() && c + 1 < colX.size(); ++c) {
            const QRect box(colX[c] + 4, y, cellWidth(c), h);
            if (t.wrap)
                p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cells[c]);
            else
                p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(cells[c], Qt::ElideRight, cellWidth(c)));
        }
        p.setFont(f);
    };
    int pageNo = 0;
    qsizetype r = 0;
    // The body runs at least once, so a table without rows still prints a page with its headings.
    do {
        if (pageNo > 0) printer.newPage();
        ++pageNo;
        p.drawText(QRect(0, 0, area.width(), lineH * 2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, t.header);
        drawRow(t.headers, top, lineH, true);
        p.drawLine(0, top + lineH, area.width(), top + lineH);
        int y = top + lineH;
        for (; r < t.rows.size(); ++r) {
            const int h = rowHeight(t.rows[r]);
            // A row that would cross the bottom waits for the next page, unless it is the first on
            // this one; without that exception a row too tall would never be drawn and the loop
            // would not end.
            if (y + h > bottom && y > top + lineH) break;
            drawRow(t.rows[r], y, h, false);
            y += h;
        }
        p.drawText(QRect(0, bottom, area.width(), lineH * 2), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page #%1").arg(pageNo));
    } while (r < t.rows.size());
    return p.end();
}
}  // namespace printing
