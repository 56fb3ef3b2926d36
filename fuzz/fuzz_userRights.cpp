// The rights of the four levels, one file each; the input is every level's file.
#include "fuzz/FuzzStation.h"
#include "security/securityCls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.security);
    for (const char* f : {"usy.sec", "uop.sec", "usu.sec", "uad.sec"}) fuzz::putDefault(f, fuzz::bytes(data, size));
    s.security->readUserRights();
    return 0;
}
