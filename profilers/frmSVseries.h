#pragma once
// The Quillon SV window (controller type 18): the shared profile editor, plus the tab "Detail"
// with both loops, the setpoint entry, the system events, the logging set-up, the notes and
// the run panel.
#include "profilers/frmProfiler.h"
#include "profilers/profileRegisters.h"

class ClickLabel;
class QTreeWidget;
class QPushButton;
class QSpinBox;
class SetpointEntry;

class frmSVseries : public frmProfiler {
    Q_OBJECT
public:
    explicit frmSVseries(const ProfilerLink& link);

    void plotSvProfile() { plotProfile(); }

    QDoubleSpinBox* HoldBack1 = nullptr;
    QDoubleSpinBox* HoldBack2 = nullptr;
    QLabel* hb2Lab = nullptr;
    QLabel* chnLab[2] = {};
    QLabel* pvLed[2] = {};
    ClickLabel* spLed[2] = {};
    QLabel* outLed[2] = {};
    QLabel* marks[2][3] = {};
    SetpointEntry* SPwrite = nullptr;
    QTreeWidget* eventView = nullptr;  // one column, "SYSTEM EVENTS"
    QPushButton* evUpdateBtn = nullptr;
    QPushButton* logBtn = nullptr;
    QPushButton* genNotesBtn = nullptr;
    QPushButton* ServiceNotesBtn = nullptr;
    QPushButton* RunBtn = nullptr;
    QPushButton* holdBtn = nullptr;
    QPushButton* stopBtn = nullptr;
    QSpinBox* startStage = nullptr;
    QLabel* nameDataLab = nullptr;
    QLabel* stageDataLab = nullptr;
    QLabel* cycleDataLab = nullptr;

    // Guards of the tab: true (after their message) when the action must stop.
    bool checkLoopSpLocked();
    bool checkLoopsEnabled();
    bool checkEventsEnabled();
    void updateEvents();
    void openSetpoint(int loop);
    void writeSetpoint(double value);
    void openNotes(bool service);
    void openLogging();

protected:
    void buildHeaderEntries(QGridLayout& grid) override;
    void showHeader() override;
    void familySetup(const DeviceProfileInfo& info) override;
    void familyRefresh() override;
    void exportProfiles() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* buildDetailTab();
    void buildEventLists(int16_t d);
    void buildLoopOverview(int16_t d);
    void tabShown();
    int spRow(int loop) const;
    RunLamps m_lamps;
};
