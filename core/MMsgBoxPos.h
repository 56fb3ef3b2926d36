#pragma once
// A standard message box centred over the window that asks, kept wholly on the screen,
// optionally closing itself after a time.
#include <QRect>
#include <QString>

class QWidget;

// Returns the classic answer number (Yes 6, No 7, OK 1, Cancel 2 ...).
int msgBoxPos(const QString& prompt, int buttons, const QString& title, QWidget* owner, int autoCloseMs = 0);

// Where a box of size `box` goes over `owner` on a screen of `screen` (all in pixels).
QRect msgBoxPlacement(const QRect& owner, const QSize& box, const QRect& screen);
