#pragma once
// The main window's "&Astrel Detail View" item (mnuChamberView).
#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QMdiArea;
class ModbusBus;
class frm_MainFacePlate;

namespace astrel {
struct DetailViewPorts {
    QMdiArea* area = nullptr;      // where the window opens; null: the shell's child area
    QAction* menuItem = nullptr;   // disabled while the window is open; null: the shell's mnuChamberView
    ModbusBus* bus = nullptr;      // the station's bus; the view adds its two controls to it
    // loggingCls::writeDeviceFile: the marker row of a running device log (unset: none written)
    std::function<bool(int16_t, const QString&, const QString&, const QString&)> writeDeviceFile;
};

// The click on mnuChamberView: right 8, the device choice, then the window shown.
// Returns the window, or nullptr when refused or when no device qualifies.
frm_MainFacePlate* mnuChamberView_Click(const DetailViewPorts& ports);
}  // namespace astrel
