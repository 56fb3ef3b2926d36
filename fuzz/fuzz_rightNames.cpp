// The descriptions of the rights, listed in the security set-up window.
#include "fuzz/FuzzStation.h"
#include "security/securityCls.h"

#include <QTreeWidget>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::putDefault("secV.sec", fuzz::bytes(data, size));
    QTreeWidget list;
    s.security->readUrDescriptions(list);
    return 0;
}
