// Status page switch and folder.
#include "alarms/WebPageCls.h"
#include "fuzz/FuzzStation.h"

// Puts the raw input in place as web.cfg, then has a fresh webPage object read it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.webPage);
    fuzz::putDefault("web.cfg", fuzz::bytes(data, size));
    s.webPage->readWebFile();
    return 0;
}
