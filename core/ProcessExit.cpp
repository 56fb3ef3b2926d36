/*
 * Flushes the open C streams and leaves through _Exit, which runs no destructors or atexit
 * functions, unless a handler takes the call.
 */
#include "core/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

namespace processexit {
namespace {
std::function<void(int)>& handler() {
    static std::function<void(int)> h;
    return h;
}
}  // namespace

void setHandler(std::function<void(int)> h) { handler() = std::move(h); }

void endNow(int code) {
    if (handler()) {
        handler()(code);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}
}  // namespace processexit
