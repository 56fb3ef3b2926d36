#pragma once
// A thumbnail bank: four consecutive devices in four panels, each with its name, the live value
// and setpoint of one chosen tag, the schedule lines, the notes buttons and the logging button.
// The main window opens it (frmMain::addControlBank) and refreshes it every 500 ms; it refuses
// to close while that refresh runs. Its place is kept in "ControlBanks\Bank <first device>".
#include <QMdiSubWindow>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class ClickLabel;
class SetpointEntry;

class frmMainDisplay : public QMdiSubWindow {
    Q_OBJECT
public:
    frmMainDisplay();
    ~frmMainDisplay() override;

    int16_t controllerBank = 0;  // first device index of the bank; set once before setFormObjects

    // Fills the four panels from the device tables; raises a KestovaError on a failure.
    void setFormObjects();
    // Left and top from the settings section, centred in the main window when none is stored.
    void placeFromSettings();
    QString settingsSection() const;
    // Row of the chosen tag of a panel, or -1 when none is chosen.
    int selectedRow(int panel) const;

    std::array<QLabel*, 4> Clabel{};
    std::array<QComboBox*, 4> DeviceSelect{};
    std::array<QLabel*, 4> pvCaption{};
    std::array<QLabel*, 4> tempPV{};
    std::array<QLabel*, 4> spCaption{};
    std::array<ClickLabel*, 4> tempSP{};
    std::array<QLabel*, 4> schedCaption{};
    std::array<QLabel*, 4> segCaption{};
    std::array<QLabel*, 4> currSeg{};
    std::array<QPushButton*, 4> genNotesBtn{};
    std::array<QPushButton*, 4> servNotesBtn{};
    std::array<QPushButton*, 4> logBtn{};
    SetpointEntry* SPwrite = nullptr;

    // Green while the device's log runs, the button face otherwise.
    void setLogColour(int panel, bool logging);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* buildPanel(int k);
    void DeviceSelect_Click(int k);
    void tempSP_Click(int k);
    void SPwrite_Commit(double value);
    void logBtn_Click(int k);
    void notesBtn_Click(int k, bool service);
    void dropFocus();
};
