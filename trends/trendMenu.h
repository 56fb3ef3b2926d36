#pragma once
// What the main window's menu calls to open the real-time trends and the tuning window. The
// shell connects its items "Trend 1" .. "Trend 8" (mnuTrend1..mnuTrend8) and "Single &Loop
// Tuning" (mnuTune) to these; the item given is disabled while its window is open.
#include <QString>

#include <functional>

class QAction;
class QMdiArea;
class ModbusBus;
class Ctrend1;
class frmTuneSettings;
class StationShell;

namespace trendmenu {
// Item "Trend n": right 46, the item disabled, the window opened. Null when refused.
Ctrend1* mnuTrend_Click(QMdiArea& area, QAction* item, int n);
// Creates, places and shows trend window n and applies Defaults/Trend<n>.trn.
Ctrend1* showTrend(QMdiArea& area, const QString& name, int n);
// Item "Single Loop Tuning": right 87; refused without a switched-on single-loop controller.
// The window's Modbus traffic runs on two channels of `bus`.
frmTuneSettings* onMnuTuneClick(QMdiArea& area, ModbusBus& bus, QAction* item);
// Connects the shell's items mnuTrend1..mnuTrend8 and mnuTune to the above; `bus` gives the
// station's bus at the moment the tuning item is clicked.
void connectTrendMenu(StationShell& shell, std::function<ModbusBus*()> bus);
}  // namespace trendmenu
