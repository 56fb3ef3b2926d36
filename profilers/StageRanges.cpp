/*
 * Decides which values each header and stage word may hold, and applies this to a whole profile
 * read from a file. header and stage answer for a single word, with nullopt where no fixed range
 * exists, and fileWordsInRange walks all words and stops at the first that fails. The limits
 * depend on the family, and for the ramp also on the ramp units.
 */
#include "profilers/StageRanges.h"

#include <cmath>

namespace stageranges {

// The finite test comes first, so NaN and infinities fail. A whole range of 0 to 3 takes 2 but
// refuses 1.5.
bool Range::holds(double v) const { return std::isfinite(v) && v >= min && v <= max && (!whole || v == std::trunc(v)); }

std::optional<Range> header(ProfilerFamily f, int word) {
    if (f == ProfilerFamily::TSeries) {
        switch (word) {
            case 0: return Range{0, 555, true};  // hold back
            case 2: return Range{0, 3, true};    // RampUnits
            case 3: return Range{0, 1, true};    // DwellUnits
            default: return std::nullopt;        // 1: the start SP
        }
    }
    switch (word) {
        case 0: return Range{1, 555, true};
        case 1: return Range{0, 555, true};  // a new profile, and a one-loop device, hold 0
        case 2: return Range{0, 3, true};
        case 3: return Range{0, 1, true};
        case StageProfile::SvTotalWord: return Range{1, StageProfile::kStages, true};
        default: return std::nullopt;
    }
}

bool isSetpoint(ProfilerFamily f, int w) { return w == 2 || w == 9 || (f == ProfilerFamily::QuillonSV && (w == 10 || w == 13)); }

// The ramp is the only word whose range follows another word: 75 fits when the units are a rate,
// but not when they are a time, which ends at 59.99.
std::optional<Range> stage(ProfilerFamily f, int word, int rampUnits) {
    const bool sv = f == ProfilerFamily::QuillonSV;
    switch (word) {
        case 0: return Range{0, StageProfile::kStages - 1, true};
        case 1:
        case 5:
        case 12: return Range{0, 3, true};  // StageType, HoldBackType
        case 3: return stagecode::isRate(rampUnits) ? Range{0, 5999, false} : Range{0, 59.99, false};
        case 4: return Range{0, sv ? 7.0 : 15.0, true};  // event bits
        case 11: return Range{0, 7, true};
        case 6: return Range{0, 99.59, false};
        case 7: return Range{0, StageProfile::kStages - 1, true};
        // At least one cycle is required, and the upper limit comes from the family's traits.
        case 8: return Range{1, double(traits(f).jumpCyclesMax), true};
        default: return std::nullopt;
    }
}

bool fileWordsInRange(const StageProfile& p) {
    const ProfilerFamily f = p.family();
    for (int w = 0; w < p.header.size(); ++w) {
        const double v = p.header[w];
        // A units word of -1 would fail its range of 0 and up, so it is let through before the
        // test.
        if ((w == 2 || w == 3) && v == -1) continue;
        if (const auto r = header(f, w); r && !r->holds(v)) return false;
    }
    // The ramp units are taken from this same header, because they choose the ramp range of every
    // stage below.
    const int units = static_cast<int>(p.header.value(2));
    for (const QVector<double>& s : p.stages)
        for (int w = 0; w < s.size(); ++w) {
            if (isSetpoint(f, w)) {
                // A setpoint must still be a finite number, though no limits are known here.
                if (!std::isfinite(s[w])) return false;
                continue;
            }
            if (const auto r = stage(f, w, units); r && !r->holds(s[w])) return false;
        }
    return true;
}

}  // namespace stageranges
