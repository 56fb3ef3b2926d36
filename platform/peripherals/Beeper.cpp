/*
 * Routes each beep through a function kept in a function-local static, with Qt's own beep while
 * that is empty.
 */
#include "platform/peripherals/Beeper.h"

#include <QApplication>

namespace beeper {
namespace {
std::function<void()>& hook() {
    static std::function<void()> h;
    return h;
}
}  // namespace

void beep() {
    if (hook())
        hook()();
    else
        QApplication::beep();
}

void setHook(std::function<void()> h) { hook() = std::move(h); }
}  // namespace beeper
