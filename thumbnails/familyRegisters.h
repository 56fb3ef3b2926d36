#pragma once
// Words of rawRegisterImage that the thumbnails and the setpoint rules read, per controller
// family, and the setpoint registers that are not derived from a tag's row.
#include "comms/ControllerType.h"

#include <cstdint>

namespace family {
enum class Kind { Astrel, TSeries, QuillonSV, SingleLoop, NoProfile };

inline Kind of(int16_t type) {
    switch (familyOf(type)) {
        case Family::Astrel: return Kind::Astrel;
        case Family::TSeries: return Kind::TSeries;
        case Family::QuillonSV: return Kind::QuillonSV;
        case Family::SingleLoop: return Kind::SingleLoop;
        default: return Kind::NoProfile;
    }
}

// J72/J35 controllers and DQ I/O modules: no setpoint on a thumbnail.
inline bool hasNoThumbnailSetpoint(int16_t type) { return !traitsOf(type).thumbnailSetpoint; }
}  // namespace family

namespace astrelWord {
constexpr int ProfileState = 15;    // register 16
constexpr int StepNumber = 29;      // register 30
constexpr int HoursLeft = 30;       // register 31
constexpr int MinutesLeft = 31;     // register 32, minutes in the high byte
constexpr int ProfileHold = 38;     // register 39, bits 0 and 1
constexpr int LoopsInProfile = 55;  // register 56, bit n = loop n + 1
}  // namespace astrelWord

namespace tseriesWord {
constexpr int RunStatus = 4;      // register 133: bit 0 running, 1 held, 2 stopped
constexpr int ProfileStage = 6;   // register 135: profile × 100 + stage
constexpr int StageTimeLeft = 10; // register 139, hundredths
}  // namespace tseriesWord

namespace quillonWord {
constexpr int RunStatus = 38;     // register 39: bit 0 running, bit 1 held
constexpr int StageNumber = 23;   // register 24
constexpr int StageTimeLeft = 26; // register 27, hundredths
// Its two loops' setpoints: row offsets 1 and 4 go to registers 37 and 42.
constexpr int FirstSpOffset = 1, SecondSpOffset = 4;
}  // namespace quillonWord
