/*
 * Shows a message box over its owner and returns the answer. msgBoxPos first lets msg::intercepted
 * answer without a window; otherwise it runs the box with a callback that moves it to where
 * msgBoxPlacement says. The placement is arithmetic on rectangles and needs no window.
 */
#include "core/MMsgBoxPos.h"

#include "platform/widgets/MsgBox.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect msgBoxPlacement(const QRect& owner, const QSize& box, const QRect& screen) {
    // Integer halves truncate towards zero.
    const int x = owner.left() + owner.width() / 2;
    const int y = owner.top() + owner.height() / 2;
    int left = x - box.width() / 2, top = y - box.height() / 2;
    // An owner 200 wide at 0 and a box 400 wide give left = 100 - 200 = -100, moved to 0 on a
    // screen starting there.
    if (left < screen.left()) left = screen.left();
    if (top < screen.top()) top = screen.top();
    const int screenRight = screen.left() + screen.width(), screenBottom = screen.top() + screen.height();
    if (left + box.width() > screenRight) left = screenRight - box.width();
    if (top + box.height() > screenBottom) top = screenBottom - box.height();
    return QRect(left, top, box.width(), box.height());
}

int msgBoxPos(const QString& prompt, int buttons, const QString& title, QWidget* owner, int autoCloseMs) {
    msg::Request r{prompt, title.isEmpty() ? msg::appTitle() : title, buttons, true};
    int answer = 0;
    if (msg::intercepted(r, answer)) return answer;
    // Without an owner the empty rectangle counts as the point (0, 0).
    const QRect ownerRect = owner ? QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()) : QRect();
    return msg::run(r, owner, [ownerRect](QWidget& box) {
        QScreen* s = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
        const QRect screen = s ? s->geometry() : QRect(0, 0, 1024, 768);
        box.move(msgBoxPlacement(ownerRect, box.frameGeometry().size(), screen).topLeft());
    }, autoCloseMs);
}
