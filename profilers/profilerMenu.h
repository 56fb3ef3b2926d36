#pragma once
// The two View menu items that open the profiler windows. Each checks right 8, that devices
// and a device of its family are switched on, then opens its window in the shell's child area,
// places it from its settings section and disables its menu item until the window closes.
#include "profilers/frmProfiler.h"

class frmTseries;
class frmSVseries;

// Null when the opening was refused (the message has been shown).
frmTseries* openTseriesProfiler(const ProfilerLink& link);
frmSVseries* openSvProfiler(const ProfilerLink& link);
