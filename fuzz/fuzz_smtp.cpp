// SMTP settings, one enciphered line each.
#include "alarms/emailCls.h"
#include "fuzz/FuzzStation.h"

// The input goes through cipherFile before it becomes eSmtp.cfg, so readSmtpInfo finds lines it
// can decipher.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.email);
    fuzz::putDefault("eSmtp.cfg", fuzz::cipherFile(fuzz::bytes(data, size)));
    s.email->readSmtpInfo();
    return 0;
}
