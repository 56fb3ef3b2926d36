#pragma once
// Ending the process at once: no window's closing steps, no data log closed.
#include <functional>

namespace processexit {
[[noreturn]] void endNow(int code);
// Tests catch the end instead of dying: the handler must not return normally (it throws).
void setHandler(std::function<void(int)> h);
}  // namespace processexit
