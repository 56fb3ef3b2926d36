#pragma once
// "Software Device Alarms": edits a working copy of the 200 software alarms; Save makes it the
// station's alarm table and writes userAlarms.cfg.
#include "alarms/alarmCls.h"
#include "core/MdiChild.h"

#include <array>

class QTableWidget;
class QToolBar;
class QAction;
class QGroupBox;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QDoubleSpinBox;
class QStatusBar;

class frmUserAlms : public MdiChild {
    Q_OBJECT
public:
    frmUserAlms();
    ~frmUserAlms() override;

    QToolBar* Toolbar1 = nullptr;
    QAction* buttons[3] = {};
    QGroupBox* almFrame = nullptr;
    QComboBox* tagSelect = nullptr;
    QComboBox* almType = nullptr;
    QCheckBox* almActiveChk = nullptr;
    QLineEdit* almMessTxt = nullptr;
    QDoubleSpinBox* almSP = nullptr;
    QDoubleSpinBox* almDb = nullptr;
    QTableWidget* almSetGrid = nullptr;
    QStatusBar* StatusBar = nullptr;

    std::array<SoftAlarm, kSoftAlarms> work{};  // the working copy
    int selected = 0;

    // A click on grid row r (0-based: alarm r).
    void selectAlarm(int alarm);
    void saveAlarms();
    void exportAlmFile();
    void printAlmGrid();

private:
    void setupAlmGrid();
    void fillRow(int alarm, const QString& tagText);
    void showSelected();
    void applyRangeRule(int tagRow);
    bool mayEdit();

    void tagChosen(int index);
    void typeChosen(int index);
    void enableClicked(bool checked);
    void setpointChanged(double v);
    void deadbandChanged(double v);
    void messageDone();

    bool m_loading = false;
};
