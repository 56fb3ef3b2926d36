#pragma once
// The two controller families that run stage profiles, and everything in which their profile
// windows, files and transfers differ, kept as data so the rules can be written once.
#include <QString>

#include <cstdint>

enum class ProfilerFamily { TSeries, QuillonSV };

namespace stagecode {
enum StageType : int { Ramp = 0, Dwell = 1, Jump = 2, End = 3 };
enum HoldBackType : int { Off = 0, DevLow = 1, DevHi = 2, Band = 3 };
enum RampUnits : int { HrsMins = 0, MinsSecs = 1, UnitsPerMin = 2, UnitsPerHr = 3 };
enum DwellUnits : int { DwellHrsMins = 0, DwellMinsSecs = 1 };
inline bool isRate(int rampUnits) { return rampUnits == UnitsPerMin || rampUnits == UnitsPerHr; }
}  // namespace stagecode

// Fields of a stage as the grid shows them.
enum class GridField { None, StageType, Sp1, Ramp, Dwell, HoldBack1, JumpStep, JumpCycles, Sp2, HoldBack2 };

struct FamilyTraits {
    ProfilerFamily family;
    int headerWords;    // 4 or 14
    int stageWords;     // 10 or 14
    int loops;          // setpoint loops a stage carries
    int eventBoxes;     // stage event boxes
    int jumpCyclesMax;
    int gridColumns;    // data columns besides the row heads
    GridField columns[10];  // field of grid column 0..9 (0 is the row-head column)
    const char* folder;       // schedules folder under the project
    const char* caption;
    const char* settingsSection;
    const char* menuItem;
    const char* noFamilyLine;      // first line when no device of the family is on
    const char* downloadTarget;    // second line of the download refusals
    const char* runningTarget;
    const char* stageFailure;      // first sentence of a failed stage step
    int headerRegister, headerCount;
    int firstStageRegister;  // the T-Series writes every stage block here
    int stageStride;         // 0: the same registers for every stage
    bool isFamilyType(int16_t controllerType) const;
    int columnOf(GridField f) const;
};

const FamilyTraits& traits(ProfilerFamily f);

// A time value written h.mm or m.ss, as hours.
double durationHours(double value, int units);
