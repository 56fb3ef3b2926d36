/*
 * Puts two gates in front of printing, a default printer and then the print dialog over it; when
 * the dialog is refused, the unique_ptr frees the printer on return.
 */
#include "core/PrintChoice.h"

#include "core/MMsgBoxPos.h"
#include "platform/widgets/MsgBox.h"
#include "platform/peripherals/Printing.h"

#include <QPrinter>

std::unique_ptr<QPrinter> choosePrinter(QWidget* owner, const QString& title) {
    std::unique_ptr<QPrinter> printer = printing::defaultPrinter();
    if (!printer) {
        msgBoxPos(QStringLiteral("There is no default printer! Please install or select a default printer."), msg::Critical | msg::OKOnly,
                  title, owner);
        return nullptr;
    }
    if (!printing::askPrintDialog(*printer, owner)) return nullptr;
    return printer;
}
