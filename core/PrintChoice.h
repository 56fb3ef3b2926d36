#pragma once
// The start of every print command: the default printer, or the message that there is none,
// then the print dialog over the window.
#include <QString>

#include <memory>

class QPrinter;
class QWidget;

// Null when there is no default printer (after telling so, titled `title`) or the dialog was cancelled.
std::unique_ptr<QPrinter> choosePrinter(QWidget* owner, const QString& title);
