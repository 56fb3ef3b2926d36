// An audit trail file shown in the audit trail viewer.
#include "fuzz/FuzzStation.h"
#include "security/frmAuditView.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::station();
    static auto* view = new frmAuditView;  // one window: making one per input is the slow part
    fuzz::putDefault("fuzz.atr", fuzz::bytes(data, size));
    view->loadAuditFile(fuzz::defaultsPath("fuzz.atr"));
    return 0;
}
