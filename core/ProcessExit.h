#pragma once
// Ending the process at once: no window's closing steps, no data log closed.
#include <functional>

namespace processexit {
// Ends the process. With a test handler set, calls it and returns instead, so every caller
// must return right after it.
void endNow(int code);
void setHandler(std::function<void(int)> h);
}  // namespace processexit
