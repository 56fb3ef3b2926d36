#pragma once
// The schedule options dialog of the Schedules tab, opened three ways: the wait-for options of
// the current stage, the guaranteed-soak bands of the loops, and the loops not profiled with
// the automatic start. Every accepted edit goes into the schedule model (svc().profile) at
// once; only the automatic-start date and time wait for the dialog to close. No cancel.
//
// GUI thread only; modal over the main window, built anew for each opening.
#include <QDialog>
#include <QVector>

#include <array>

class InstrNumberBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class frmGaurSoak : public QDialog {
    Q_OBJECT
public:
    enum Opening { WaitFor, GuarSoak, LoopsAutoStart };
    enum Tab { LoopTab, MonitorTab, DigitalTab, DeltaTab, ProfilingTab, GuarSoakTab, AutoStartTab };
    static constexpr double kWidthTw = 8220, kHeightTw = 5130;

    // stage: the Schedules tab's current stage, kept while the dialog is open.
    explicit frmGaurSoak(int stage, QWidget* owner = nullptr);
    ~frmGaurSoak() override;

    // Caption, tabs and contents for one of the three buttons, for the device shown.
    void openFor(Opening how, int16_t device);

    void showWaitSpControls(bool visible);
    void fillWaitLists(int16_t device);
    void fillGuarSoakGrid(int16_t device);
    void fillLoopsNotProfiled(int16_t device);
    void fillAutoStartGrid();
    // A click on a tab, by its index.
    void tabClicked(int index);

    int stage() const { return m_stage; }
    int16_t CurrAdd = 0;  // the device of a wait-for opening; decides the wait-mode combo

    QTabWidget* eventsTab = nullptr;
    QTreeWidget* loopList = nullptr;
    QTreeWidget* monList = nullptr;
    QTreeWidget* digiList = nullptr;
    QTreeWidget* deltaList = nullptr;
    QTreeWidget* loopsProfileList = nullptr;
    QTableWidget* gsGrid = nullptr;
    QComboBox* asCombo = nullptr;
    QTableWidget* asGrid = nullptr;
    QLabel* waitSpHeadLab = nullptr;
    InstrNumberBox* waitSPX1 = nullptr;
    QComboBox* waitModeCombo = nullptr;
    QLabel* deltaSpHeadLab = nullptr;
    InstrNumberBox* deltaSpX1 = nullptr;
    QPushButton* doneBtn = nullptr;

    void done(int r) override;  // the automatic-start write-back, however the dialog closes

private:
    // A list of one bit word: stage `stage` (0 for the header), word `word`.
    struct BitList {
        QTreeWidget* list;
        int word, stage;
    };
    QTreeWidget* makeList(const QString& header);
    void addItem(QTreeWidget* list, const QString& name, int bit);
    void tickFromWord(const BitList& b);
    void onListTicked(const BitList& b, QTreeWidgetItem* item);
    void onSpEntered(InstrNumberBox* box, int word);
    void onWaitModeChosen(int index);
    void onBandChanged(int row, int column);
    void onAsComboChosen(int index);
    void onAsCellChanged(int row, int column);
    void showAutoStartValues();
    void selectWaitMode();
    void selectAutoStartMode();
    BitList bitListOf(const QTreeWidget* list) const;

    int m_stage = 1;
    bool m_filling = false;
    QVector<int> m_bandLoop;  // loop number of each row of gsGrid
    std::array<int, 6> m_asValues{};  // the start fields as last accepted
    bool m_waitSpEdited = false, m_deltaSpEdited = false;
};
