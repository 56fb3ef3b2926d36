#pragma once
#include <cstdint>

class windowApiCls {
public:
    // Whole seconds since the last keyboard or mouse input, halves to even.
    int32_t returnSysIdle() const;
    static int32_t idleSeconds(uint32_t lastInputTick, uint32_t nowTick);
};
