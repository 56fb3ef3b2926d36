// The schedule lines and schedule name decoded from a device's raw words.
// Input: controller type, then the device's words, low byte first.
#include "comms/bitFuncCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Failure.h"
#include "fuzz/FuzzStation.h"
#include "thumbnails/ScheduleLines.h"
#include "thumbnails/thumbTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    commsCls& c = *s.comms;
    if (size < 1) return 0;
    const auto type = static_cast<int16_t>(static_cast<int8_t>(data[0]));
    constexpr int device = 5;
    s.ctrlData->controllerType[device] = type;
    c.rawRegisterImage[device].fill(0);  // the only words read
    for (size_t k = 0; k < static_cast<size_t>(kRawWords) && 2 + 2 * k < size; ++k)
        c.rawRegisterImage[device][k] = static_cast<int16_t>(data[1 + 2 * k] | data[2 + 2 * k] << 8);
    const ScheduleLines l = ScheduleLines::of(
        type,
        [&](int k) { return thumbtab::rawWord(device, k); },
        [&] { return s.bitFunc->getSchedName(device); });
    (void)l;
    return 0;
}
