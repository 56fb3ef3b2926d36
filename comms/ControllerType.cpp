/*
 * Looks up the fixed traits of a controller type and works out from them which registers to read.
 * Both functions go through one constant table, so a new type needs a row at the position of its
 * number, and a stored number without a row falls back to the row that is not polled.
 */
#include "comms/ControllerType.h"

namespace {
using F = Family;
using S = Signal;
// Indexed by the type number.
constexpr FamilyTraits kTraits[] = {
    {"Astrel-Vx", F::Astrel, S::None, 1, 60, 3, true, 18, 22},
    {"Not Used", F::NotUsed, S::None, 0, 0, 1, true, 0, -1},  // the write rule refuses it
    {"530 Series Temp", F::SingleLoop, S::Temperature, 129, 14, 1, true, 0, -1},
    {"530 Series Analog", F::SingleLoop, S::Analog, 129, 14, 1, true, 0, -1},
    {"510 Series Temp", F::SingleLoop, S::Temperature, 65, 7, 1, true, 0, -1},
    {"510 Series Analog", F::SingleLoop, S::Analog, 65, 7, 1, true, 0, -1},
    {"M Series Temp", F::SingleLoop, S::Temperature, 65, 7, 1, true, 0, -1},
    {"M Series Analog", F::SingleLoop, S::Analog, 65, 7, 1, true, 0, -1},
    {"T Series Temp", F::TSeries, S::Temperature, 129, 12, 1, true, 0, -1},
    {"T Series Analog", F::TSeries, S::Analog, 129, 12, 1, true, 0, -1},
    {"J72/J35 Temp", F::J72, S::Temperature, 129, 5, 1, false, 0, -1},
    {"J72/J35 Analog", F::J72, S::Analog, 129, 5, 1, false, 0, -1},
    {"DQ-44( mA)", F::DQ, S::None, 2, 9, 1, false, 0, -1},
    {"DQ-41 (V)", F::DQ, S::None, 2, 9, 1, false, 0, -1},
    {"DQ-42 (T/C-C)", F::DQ, S::None, 2, 11, 1, false, 0, -1},
    {"DQ-42 (T/C-F)", F::DQ, S::None, 2, 11, 1, false, 0, -1},
    {"DQ-43 (RTD-C)", F::DQ, S::None, 2, 7, 1, false, 0, -1},
    {"DQ-43 (RTD-F)", F::DQ, S::None, 2, 7, 1, false, 0, -1},
    {"Quillon SV", F::QuillonSV, S::None, 1, 57, 1, true, 16, 22},
    {"Quillon SM", F::Astrel, S::None, 1, 60, 3, true, 18, 22},
};
}  // namespace

const FamilyTraits& traitsOf(int16_t type) {
    // Row 1 has a poll count of 0, so an unknown number, negative ones included, yields no read in
    // pollRequestFor.
    if (type < 0 || type >= static_cast<int16_t>(std::size(kTraits))) return kTraits[1];
    return kTraits[type];
}

std::optional<PollRequest> pollRequestFor(int16_t type, int16_t group) {
    const FamilyTraits& t = traitsOf(type);
    if (t.pollCount == 0 || group < 0 || group >= t.pollGroups) return std::nullopt;
    // Groups lie end to end: type 0 starts at 1 with 60 registers, so groups 0, 1 and 2 start at
    // 1, 61 and 121.
    return PollRequest{static_cast<int16_t>(t.pollStart + t.pollCount * group), t.pollCount};
}
