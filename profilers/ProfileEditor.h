#pragma once
// The rules of the profile editor, without a window: the grid's layout, cell kinds and texts
// for the device, what each grid event stores into the stage records, the header entries,
// the units lists, the stage event boxes and the stage commands, each behind its rights check.
// The window shows cellText() and the header as they stand after every call.
#include "profilers/StageProfile.h"

#include <QStringList>

#include <functional>
#include <map>

struct LoopInfo {
    QString name;  // the loop's PV tag name
    double low = 0, high = 0, scale = 1, writeMultiplier = 1;
    int decimals() const;
};

struct DeviceProfileInfo {
    QString deviceName;
    LoopInfo loops[2];
    int loopCount = 1;  // the device's number of control loops
};

struct CellSpec {
    enum Kind { List, Number } kind = Number;
    QStringList items;
    double min = 0, max = 0;
    int decimals = 0;
};

class ProfileEditor {
public:
    static constexpr int kEditRight = 19;
    using Check = std::function<bool(int right)>;

    explicit ProfileEditor(StageProfile& profile);

    StageProfile& profile() { return m_p; }
    const StageProfile& profile() const { return m_p; }
    const DeviceProfileInfo& device() const { return m_dev; }

    // loud: may show its refusal (CheckUserLevel); silent: never shows anything.
    void setRightsChecks(Check loud, Check silent);

    // Lays the grid out for the device and applies the rights rule at once.
    void layout(const DeviceProfileInfo& device);
    bool secondLoopShown() const { return m_p.family() == ProfilerFamily::QuillonSV && m_dev.loopCount == 2; }

    // Grid shape; rows and columns count from 1, row 0 and column 0 hold the heads.
    int rowCount() const { return m_p.totalStages(); }
    int columnCount() const { return m_p.traits().gridColumns; }
    GridField field(int column) const;
    QString columnHead(int column) const;
    bool columnHidden(int column) const;
    CellSpec cellSpec(int column, int row) const;
    // What a cell shows: a number as the download sends it, rounded once, a half to the even neighbour.
    QString cellText(int column, int row) const;
    // The cell's stored value in full, for the rules that run as an editor opens or closes untouched.
    QString storedText(int column, int row) const;
    bool locked() const { return m_locked; }

    // Grid events.
    void cellClicked(int column, int row);
    void cellLeft(int newColumn, int newRow);
    bool listOpening();  // false: the list stays shut
    void listClosed(int column, int row, int position);
    // A cell enters edit mode; false when it may not be edited.
    bool editStarted(int column, int row);
    void cellEdited(int column, int row, const QString& text);
    void valueRefused(int column, int row);

    double previousStageSp(int loop) const;
    // Brings the current cell back inside the grid.
    void settleCurrentCell();
    int curRow = 1, curCol = 1;

    // Header entries; false when refused (the entry then shows the model again).
    bool setTotalStagesByUser(int n);
    bool setHeaderWordByUser(int word, double value);
    bool setRampUnitsByUser(int code);
    bool setDwellUnitsByUser(int code);
    bool rampIsRate() const { return stagecode::isRate(static_cast<int>(m_p.header[2])); }
    // Ramp-unit entries of the device's list (two for a two-loop Quillon SV).
    QStringList rampUnitsList() const;

    // Stage event box of the current stage; false when refused.
    bool setEventByUser(int box, bool on);

    // Toolbar commands on the current stage; false when refused or not applicable.
    bool copyStage();
    bool pasteStage();
    bool insertStage();
    bool deleteStage();
    void newProfile();

private:
    QString text(int column, int row, bool exact) const;
    bool mayEdit() const;
    void applyRights();
    void stageTypeRule(int index, int newType, double shown1, double shown2);
    void takePreviousSetpoints(int index);
    std::function<bool(int)> m_loud, m_silent;
    StageProfile& m_p;
    DeviceProfileInfo m_dev;
    bool m_locked = false;
    std::map<int, int> m_jumpMax;  // rows whose jump-step cell reaches further than 1
};

namespace stagetext {
const QStringList& stageTypes();
const QStringList& holdBacks();
const QStringList& rampUnits();
const QStringList& dwellUnits();
// A number as the grid and the files show it: C locale, shortest form, whole values bare.
QString number(double v, int decimals = -1);
// v at a resolution of `decimals` as the controller receives it: rounded once, a half to the
// even neighbour (50.5 with no decimals is 50).
double asSent(double v, int decimals);
}  // namespace stagetext
