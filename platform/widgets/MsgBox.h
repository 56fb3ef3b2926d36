#pragma once
// Message boxes in the station's classic style: a style number made of buttons,
// icon and default button, answered with the classic answer numbers.
#include <QString>
#include <functional>

class QWidget;

namespace msg {
// Buttons
constexpr int OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
// Icons
constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
// Default button
constexpr int DefaultButton2 = 256, DefaultButton3 = 512;
// Answers
constexpr int OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;

const QString& appTitle();  // "BRK Kestova"

struct Request {
    QString text;
    QString title;
    int style = 0;
    bool positioned = false;  // centred over its owner
};

// Shows a modal box centred on the main window (or screen) and returns the answer.
int box(const QString& text, int style = OKOnly, const QString& title = QString(), QWidget* owner = nullptr);

// Shows the box for a request; `placed` runs once the box has its size, before the user sees it.
int run(const Request& r, QWidget* parent, const std::function<void(QWidget& box)>& placed = {},
        int autoCloseMs = 0);

// The answer a box gives when nobody can answer it: its default button.
int defaultAnswer(int style);

// Tests replace the interactive box with a handler; an unattended run
// (KESTOVA_MSGBOX_LOG set) appends each box to that file and takes the default.
using Handler = std::function<int(const Request&)>;
void setHandler(Handler h);
bool intercepted(const Request& r, int& answer);

// How many boxes have been shown so far: an operation that calls readers which report their own
// failures can tell whether any of them did.
int boxCount();
// A one-line input box; "" when cancelled. Tests answer it through setInputHandler.
QString inputBox(const QString& prompt, const QString& title, const QString& def = QString(), QWidget* owner = nullptr);
using InputHandler = std::function<QString(const QString& prompt, const QString& title)>;
void setInputHandler(InputHandler h);
}  // namespace msg
