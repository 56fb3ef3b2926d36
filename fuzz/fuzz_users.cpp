// Users, one enciphered record each.
#include "fuzz/FuzzStation.h"
#include "security/securityCls.h"

// The input goes through cipherFile before it becomes us.sec, so readUsers gets past the
// deciphering to the records.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.security);
    fuzz::putDefault("us.sec", fuzz::cipherFile(fuzz::bytes(data, size)));
    s.security->readUsers();
    return 0;
}
