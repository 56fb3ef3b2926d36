// The tag file: 7,680 records of 11 lines.
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "fuzz/FuzzStation.h"

// Makes ctrlData and comms fresh, puts the raw input in place as tags.tgn and runs initFiles over
// it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    fuzz::fresh(s.ctrlData);
    fuzz::fresh(s.comms);
    fuzz::putDefault("tags.tgn", fuzz::bytes(data, size));
    s.ctrlData->initFiles();
    return 0;
}
