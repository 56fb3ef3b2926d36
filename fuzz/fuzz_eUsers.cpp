// E-mail and SMS recipients, one enciphered line each. A damaged file is the caller's failure.
#include "alarms/emailCls.h"
#include "core/Failure.h"
#include "fuzz/FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.email);
    fuzz::putDefault("eUsers.cfg", fuzz::cipherFile(fuzz::bytes(data, size)));
    try {
        s.email->readEUsers();
    } catch (const KestovaError&) {
    }
    return 0;
}
