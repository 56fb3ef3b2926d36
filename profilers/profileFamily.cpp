/*
 * Holds one constant record per controller family and the lookups on it, so shared code can ask
 * for a difference instead of branching on the family. The records are filled by position, so
 * their order must follow the fields of FamilyTraits.
 */
#include "profilers/profileFamily.h"

#include <cmath>

namespace {
using F = GridField;
const FamilyTraits kTSeries{
    ProfilerFamily::TSeries, 4, 10, 1, 4, 10000, 7,
    {F::None, F::StageType, F::Sp1, F::Ramp, F::Dwell, F::HoldBack1, F::JumpStep, F::JumpCycles, F::None, F::None},
    "tSchedules", "T Series Profiler", "tSeries", "mnuProfiler", "There are no T-series controllers enabled",
    "before download to T-Series!", "while the T-Series is running a schedule!",
    "Error during schedule write in T-Series download!", 87, 5, 92, 0};
const FamilyTraits kQuillon{
    ProfilerFamily::QuillonSV, 14, 14, 2, 6, 9999, 9,
    {F::None, F::StageType, F::Ramp, F::Dwell, F::JumpStep, F::JumpCycles, F::Sp1, F::HoldBack1, F::Sp2, F::HoldBack2},
    "svSchedules", "QuillonSV Detail View", "svSeries", "mnuSVProfiler", "There are no Quillon SV controllers enabled",
    "before download to controller!", "while the controller is running a schedule!",
    "Error during schedule write during controller download!", 101, 14, 115, 14};
}  // namespace

const FamilyTraits& traits(ProfilerFamily f) { return f == ProfilerFamily::TSeries ? kTSeries : kQuillon; }

bool FamilyTraits::isFamilyType(int16_t t) const {
    return family == ProfilerFamily::TSeries ? (t == 8 || t == 9) : t == 18;
}

// Returns 0 for a field the family lacks, such as Sp2 on the T-Series; column 0 is the row head.
int FamilyTraits::columnOf(GridField f) const {
    for (int c = 1; c <= gridColumns; ++c)
        if (columns[c] == f) return c;
    return 0;
}

double durationHours(double value, int units) {
    const double whole = std::trunc(value);
    // Rounding removes binary residue: 1.30 gives 30, hence 1.5 hours, or 0.025 when read as
    // minutes and seconds.
    const double part = std::round((value - whole) * 100.0);
    const double h = whole + part / 60.0;
    return units == stagecode::MinsSecs ? h / 60.0 : h;
}
