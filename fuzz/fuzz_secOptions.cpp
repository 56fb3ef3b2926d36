// Security options.
#include "fuzz/FuzzStation.h"
#include "security/securityCls.h"

// Puts the raw input in place as op.sec, then has a fresh security object read it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.security);
    fuzz::putDefault("op.sec", fuzz::bytes(data, size));
    s.security->readSecOptions();
    return 0;
}
