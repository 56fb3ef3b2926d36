// Relay card settings.
#include "alarms/AduCardCls.h"
#include "fuzz/FuzzStation.h"

// The service is reached through s.aduCard again after fresh, because that call replaces the
// object behind the pointer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.aduCard);
    fuzz::putDefault("adu.cfg", fuzz::bytes(data, size));
    s.aduCard->readAlmCardSettings();
    return 0;
}
