#pragma once
// The two commands of the Mode menu: Real Time Mode (poll the devices) and Simulation Mode
// (no device traffic, random live values). The mode is commsCls::simActive only.
class frmMain;

namespace modes {
void realTimeMode(frmMain& w);
void simulationMode(frmMain& w);
}  // namespace modes
