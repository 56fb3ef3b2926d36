#pragma once
// Ending the process at once: no window's closing steps, no data log closed.
#include <functional>

namespace processexit {
// Ends the process; with a test handler set, calls it and returns instead.
void endNow(int code);
void setHandler(std::function<void(int)> h);
}  // namespace processexit
