/*
 * Builds the parts of a viewer window on one body widget, then puts them together. The body comes
 * first, since the toolbar and the status bar are created as its children; assemble runs last,
 * when the view exists too, and hands the body to the MDI window.
 */
#include "platform/widgets/ViewerFrame.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace viewerframe {
QToolBar* toolbar(const QWidget& window, QWidget* body, std::initializer_list<Button> buttons, QAction** actions) {
    auto* bar = new QToolBar(body);
    const QStyle* st = window.style();
    for (const Button& b : buttons) *actions++ = bar->addAction(st->standardIcon(b.icon), b.text);
    return bar;
}

Busy busy(QToolBar* toolbar, bool boldLabel) {
    Busy b{};
    b.label = new QLabel(QStringLiteral(" Please Wait.."), toolbar);
    if (boldLabel) {
        QFont bold = b.label->font();
        bold.setBold(true);
        b.label->setFont(bold);
    }
    b.bar = new QProgressBar(toolbar);
    b.bar->setTextVisible(false);
    b.labelAction = toolbar->addWidget(b.label);
    b.barAction = toolbar->addWidget(b.bar);
    // Hidden through the actions, because a toolbar decides its widgets' visibility by their
    // actions; hiding the label or bar directly would not hold.
    b.labelAction->setVisible(false);
    b.barAction->setVisible(false);
    return b;
}

QStatusBar* statusBar(QWidget* body, const QString& text, QLabel** panel) {
    auto* bar = new QStatusBar(body);
    bar->setSizeGripEnabled(false);
    *panel = new QLabel(text, bar);
    (*panel)->setTextFormat(Qt::PlainText);
    bar->addWidget(*panel, 1);
    return bar;
}

void assemble(QMdiSubWindow& window, QWidget* body, QToolBar* toolbar, QWidget* view, QStatusBar* status) {
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(toolbar);
    // Only the view has a stretch factor, so it gets the spare height.
    lay->addWidget(view, 1);
    lay->addWidget(status);
    window.setWidget(body);
}
}  // namespace viewerframe
