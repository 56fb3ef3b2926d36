#pragma once
// Where each word of a profile may lie: the ranges of the entries and grid cells that edit it.
// A schedule file or a download holding a word outside is refused. Setpoints have no range of
// their own: their limits are those of the loop that runs them, known only for a device, so
// the download checks them against its target (ProfileDownload).
#include "profilers/StageProfile.h"

#include <optional>

namespace stageranges {

struct Range {
    double min, max;
    bool whole;  // a code, count, index or bit set: no fraction
    bool holds(double v) const;
};

// Header word w; nullopt when the word has no range of its own (the T-Series start SP, the
// Quillon SV words 4 and 5 and the name words, which only need to fit a register).
std::optional<Range> header(ProfilerFamily f, int word);
// Stage word w of a profile whose ramp units are `rampUnits` (a rate or a time); nullopt for
// the setpoint words.
std::optional<Range> stage(ProfilerFamily f, int word, int rampUnits);
bool isSetpoint(ProfilerFamily f, int stageWord);

// Every header word and every word of all 64 stages inside its range (setpoints aside). The
// units words may also read -1, a list without a choice, as files have long held them.
bool fileWordsInRange(const StageProfile& p);

}  // namespace stageranges
