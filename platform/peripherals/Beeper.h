#pragma once
// The PC beeper. Tests count beeps through a hook instead of sounding them.
#include <functional>

namespace beeper {
void beep();
void setHook(std::function<void()> hook);  // empty restores the real beeper
}  // namespace beeper
