#pragma once
// The frame the alarm window and the log viewers share: a toolbar across the top, the view
// taking the room below it and a status bar with one text panel at the bottom, all without
// margins or spacing.
#include <QStyle>
#include <QString>

#include <initializer_list>

class QAction;
class QLabel;
class QMdiSubWindow;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QWidget;

namespace viewerframe {
struct Button {
    QStyle::StandardPixmap icon;
    QString text;
};

// A toolbar on `body` with one action per button, in order, drawn with the window's style;
// `actions` receives them and holds a place for each.
QToolBar* toolbar(const QWidget& window, QWidget* body, std::initializer_list<Button> buttons, QAction** actions);

// " Please Wait.." and a progress bar without text at the toolbar's end, both hidden until a
// long read shows them through their actions.
struct Busy {
    QLabel* label;
    QProgressBar* bar;
    QAction* labelAction;
    QAction* barAction;
};
Busy busy(QToolBar* toolbar, bool boldLabel);

// A status bar on `body` without a size grip, its one plain-text panel taking the whole width.
QStatusBar* statusBar(QWidget* body, const QString& text, QLabel** panel);

// Lays toolbar, view and status bar out on `body` and makes it the window's contents.
void assemble(QMdiSubWindow& window, QWidget* body, QToolBar* toolbar, QWidget* view, QStatusBar* status);
}  // namespace viewerframe
