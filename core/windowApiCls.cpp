/*
 * Turns an idle time in milliseconds into whole seconds; returnSysIdle passes it to idleSeconds as
 * a span starting at tick 0.
 */
#include "core/windowApiCls.h"

#include "core/Services.h"

#include <cmath>

int32_t windowApiCls::idleSeconds(uint32_t lastInputTick, uint32_t nowTick) {
    const uint32_t ms = nowTick - lastInputTick;  // wraps like the tick counts do
    // 2500 ms gives 2 and 3500 ms gives 4.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(ms) / 1000.0));
}

int32_t windowApiCls::returnSysIdle() const {
    const qint64 idle = svc().idle.idleMs();
    return idleSeconds(0, static_cast<uint32_t>(idle));
}
