#pragma once
// The Thumbnails menu commands and the refresh of one bank panel.
#include <cstdint>

class frmMain;
class frmMainDisplay;

// Connects the 32 items mnuAddBank1..mnuAddBank32 of the main window.
void connectThumbnailMenu(frmMain& main);

namespace thumbs {
// Menu item N: right 66, then bank N opened and its item disabled.
void mnuAddBank_Click(frmMain& main, int n);
// One panel of a bank from the shared tables (the 500 ms refresh); failing steps are skipped.
void refreshPanel(frmMainDisplay& w, int slot, int16_t firstDevice);
}  // namespace thumbs
