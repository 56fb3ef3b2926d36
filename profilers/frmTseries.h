#pragma once
// The T-Series profiler window (controller types 8 and 9): the shared profile editor, plus
// the tab "Profile Run" with the run-status grid and the run, hold and stop lamps.
#include "profilers/frmProfiler.h"
#include "profilers/profileRegisters.h"

class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

class frmTseries : public frmProfiler {
    Q_OBJECT
public:
    explicit frmTseries(const ProfilerLink& link);

    void updateTChangeAddress() { setupForDevice(); }
    void plotTseriesProfile() { plotProfile(); }

    QDoubleSpinBox* pHoldBack = nullptr;
    QDoubleSpinBox* pStartSP = nullptr;
    QTableWidget* pRunGrid = nullptr;
    QPushButton* RunBtn = nullptr;
    QPushButton* holdBtn = nullptr;
    QPushButton* stopBtn = nullptr;
    QSpinBox* startStage = nullptr;

protected:
    void buildHeaderEntries(QGridLayout& grid) override;
    void showHeader() override;
    void familySetup(const DeviceProfileInfo& info) override;
    void familyRefresh() override;

private:
    void layoutRunGrid();
    RunLamps m_lamps;
};
