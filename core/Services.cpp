/*
 * Holds the pointer behind svc() without owning it; a dying Services clears it only when it is the
 * current one.
 */
#include "core/Services.h"

#include <cassert>

namespace {
Services* g_current = nullptr;
}

Services::Services() = default;

Services::~Services() {
    if (g_current == this) g_current = nullptr;
}

Services& Services::current() {
    assert(g_current);
    return *g_current;
}

bool Services::exists() { return g_current != nullptr; }

void Services::setCurrent(Services* s) { g_current = s; }
