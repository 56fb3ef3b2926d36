#pragma once
// The refresh of one bank panel.
#include <cstdint>

class frmMainDisplay;

namespace thumbs {
// One panel of a bank from the shared tables (the 500 ms refresh); failing steps are skipped.
void refreshPanel(frmMainDisplay& w, int slot, int16_t firstDevice);
}  // namespace thumbs
