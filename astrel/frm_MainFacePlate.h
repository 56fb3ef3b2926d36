#pragma once
// The Astrel Detail View: one switched-on device of type 0 or 19 at a time, its loops and points,
// system events, schedule run control, alarm settings, I/O monitor and power recovery. The
// window holds the widgets and wiring; the rules live in AstrelFaceRules, AstrelAlarmBlock and
// AstrelRegisterMap. It never polls: it shows the polled tables every second and writes single
// registers through the station's write path, the alarm block on its own controls (AstrelLink).
//
// GUI thread only; the one-second timer drives every refresh.
#include "astrel/AstrelFaceRules.h"
#include "astrel/AstrelLink.h"

#include <QMdiSubWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;
class QPushButton;
class ScheduleTransfer;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ChartView;
class ClickLabel;
class QPrinter;
class LampButton;
class frmGaurSoak;
class NoteTextDelegate;
class SetpointEntry;

class frm_MainFacePlate : public QMdiSubWindow {
    Q_OBJECT
public:
    // The marker row of a running device log: device, user, batch and lot fields; false on a failure.
    using MarkerRowWriter = std::function<bool(int16_t, const QString&, const QString&, const QString&)>;

    frm_MainFacePlate(ModbusChannel* modProfRead, ModbusChannel* modProfWrite, QWidget* parent = nullptr);
    ~frm_MainFacePlate() override;

    static constexpr double kWidthTw = 11745, kHeightTw = 6930;
    static QString settingsSection() { return QStringLiteral("MainViewForm"); }

    // Adds every switched-on device of type 0 or 19; false (after the message) when there is none.
    bool fillDeviceList();
    // The window shows the entry's device; the lists follow within one tick.
    void chooseDevice(int listIndex);
    void updateChangeAddress();
    void tick();  // the one-second refresh
    void placeFromSettings(const QSize& clientPx);

    // Detail tab
    void selectFacePoint(int gridRow);  // 0-based grid row
    void refreshDetail();
    void refreshPointsGrid();
    bool checkLoopsEnabled();
    bool checkProfileRunMode();
    bool checkLoopSpLocked();
    void onSpDisplayClicked();
    void onOutDisplayClicked();
    void onSpEntered(double v);
    void onOutEntered(double v);
    void toggleLoopBit(bool autoTune);  // Auto/Manual or Auto Tune
    void openLogSetup();
    void openNotes(bool service);
    // Events
    void onEventItemChanged(QTreeWidgetItem* item);
    void updateEvents();
    void refreshEventStates();
    QString nextActiveEventName();
    // Schedule control
    void refreshScheduleStatus();
    void pressRun();
    void releaseRun();
    void pressHold();
    void releaseHold();
    void pressStop();
    void releaseStop();
    void pressStep(bool next);
    // Schedule editor (the Schedules tab): a view of svc().profile
    enum SchedButton { NewSched, OpenSched, SaveSched, SaveSchedAs, CopyStage, PasteStage, InsertStage, DeleteStage,
                       TogglePlot, ExportScheds, DownloadSched, UploadSched, PrintGrid };
    void showExportSchedules();
    void plotProfile();
    // Schedule notes, kept beside the schedule in the project's Schedules folder.
    void loadSchedNoteFile();
    bool saveSchedNoteFile(const QString& scheduleFile);
    void createSchedNote();
    void deleteSchedNote();
    void clearSchedNotes();
    void printSchedNotes();
    void printProfileGrid();
    void printGridTo(QPrinter& printer);
    void schedButton(int index);
    // The options dialog for one of its three buttons (frmGaurSoak::Opening), centred over this
    // window and owned by the main window; open runs it modal and then redraws the stage lists.
    std::unique_ptr<frmGaurSoak> makeScheduleOptions(int opening);
    void openScheduleOptions(int opening);
    void setCurrentCell();
    void redrawScheduleGrid();  // the grid, Total Stages, current stage and lists from the model
    void onTotalSegsEntered();
    bool openScheduleFile();
    // The Open (false) or Save (true) dialog's path; empty when cancelled. Tests replace it.
    std::function<QString(bool save)> askSchedulePath;
    // Schedule download and upload (the Schedules tab's toolbar buttons)
    void startScheduleDownload();
    void startScheduleUpload();
    ScheduleTransfer& scheduleTransfer() { return *m_schedTransfer; }
    // Setup tab
    void refreshIoMonitor();
    void refreshScheduleOptions();
    void pressRecovery(int16_t mode);
    void onPowerOutEntered(double v);
    void applyAlarmModeVisibility();
    bool startAlarmBlockRead(int16_t d);
    void unpackAlarmBlock(const QVector<int16_t>& words);
    void refreshAlarmValues();
    void showAlarmValues(const QVector<int16_t>& w125to129);
    void onAlarmInputChosen(int index);
    void onAlarmTypeChosen(int index);
    void openAlarmEditor(int element);
    void onAlarmValueEntered(double v);
    void saveAlarmSettings();

    // Sends writeQueue entries 0..count-1 to the device shown; false (after saying so) when the
    // write path dropped them. `audited`: the action audited for them, which the trail then
    // follows with a line of its own should they not reach the device.
    bool sendQueue(int count, bool tellWhenDropped, const QString& audited = QString());
    // Whether the write path would take a queue now; tested before a right is audited, so no
    // audit line names a command that is never sent.
    bool writable(bool tellWhenNot);

    int16_t f_formnumber = 0;
    int16_t f_AddActive = 0;
    QString f_curProfileName;
    int32_t f_curCol = 1, f_curRow = 1;
    int f_pointKind = 6;
    int f_pointLoop = 0;
    int f_eventNameIndex() const { return m_eventCycle.index(); }
    QString loadedSchedName() const { return f_loadedSchedName; }
    bool alarmReadPending() const { return m_link->readPending() == AstrelLink::Purpose::AlarmRead; }
    bool alarmWritePending() const { return m_link->writePending() == AstrelLink::Purpose::AlarmWrite; }
    bool alarmRereadPending = false;
    AstrelLink& link() { return *m_link; }
    MarkerRowWriter writeDeviceFile;  // unset: no marker rows
    QAction* menuItem = nullptr;      // enabled again when the window closes

    // Widgets (public for the tests that drive them)
    QComboBox* DeviceSelect = nullptr;
    QTabWidget* mainViewTab = nullptr;
    QTabWidget* SetupTab = nullptr;
    QWidget* schedulesPage = nullptr;  // the Schedules tab; its editor is built beside the window
    QStatusBar* StatusBar1 = nullptr;
    QTimer facePlateUpadateTimer;
    // Detail
    QWidget* overViewPan = nullptr;
    QLabel* chnLab = nullptr;
    ClickLabel* pvLed = nullptr;
    ClickLabel* spLed = nullptr;
    ClickLabel* outLed = nullptr;
    SetpointEntry* spSet = nullptr;
    SetpointEntry* outSet = nullptr;
    QPushButton* amBtn = nullptr;
    QPushButton* atuneBtn = nullptr;
    QPushButton* logBtn = nullptr;
    QPushButton* genNotesBtn = nullptr;
    QPushButton* ServiceNotesBtn = nullptr;
    QTableWidget* pointsGrid = nullptr;
    QTreeWidget* eventView = nullptr;
    QPushButton* evUpdateBtn = nullptr;
    QGroupBox* schedPan = nullptr;
    QGroupBox* schedInfoPan = nullptr;
    LampButton* profRunBtn = nullptr;
    LampButton* profStopBtn = nullptr;
    LampButton* profHoldBtn = nullptr;
    QToolButton* PrevStageBtn = nullptr;
    QToolButton* NextStageBtn = nullptr;
    QLabel* stageInfoLab = nullptr;
    QLabel* SchedInfoLab = nullptr;
    QLabel* optionInfoLab = nullptr;
    // Lists used by the Schedules tab
    QTreeWidget* pEventView = nullptr;
    QTreeWidget* gsEventView = nullptr;
    QTableWidget* profGrid = nullptr;      // rows: stages; columns: Hours .. Rec Step, then loops
    QSpinBox* totalSegs = nullptr;
    QLabel* curStageLab = nullptr;
    std::array<QToolButton*, 13> infoBtnBar{};
    QWidget* profGridFrame = nullptr;
    QWidget* profPlotFrame = nullptr;  // shown in the grid's place by the toggle
    ChartView* ProfPlotx1 = nullptr;
    QGroupBox* schedNotesPan = nullptr;
    QTableWidget* ProfNotesGrid = nullptr;
    std::array<QPushButton*, 3> schedNoteBar{};  // create, delete, print
    std::array<QToolButton*, 2> profBar{};       // the plot's cursor and print buttons
    QPushButton* notesBtn = nullptr;
    LampButton* WaitBtn = nullptr;         // "WAIT FOR EVENTS"
    LampButton* gaurSoakBtn = nullptr;     // "GUAR SOAK SP'S"
    LampButton* loopsActiveBtn = nullptr;  // "LOOPS ACTIVE/AUTO START"
    QProgressBar* SchedProgBar = nullptr;  // shown while a transfer runs
    QLabel* dloadHead = nullptr;
    // Setup: alarm settings
    std::array<ClickLabel*, 6> almSpDisplay{};
    std::array<double, 6> almSpValue{};
    QComboBox* almInputCombo = nullptr;
    QComboBox* almtypeCombo = nullptr;
    std::array<QComboBox*, 4> almModeCombo{};
    QComboBox* almOutCombo = nullptr;
    QLabel* lowAlmHeadLab = nullptr;
    QLabel* hiAlmHeadLab = nullptr;
    QLineEdit* almMessTxt = nullptr;
    QTreeWidget* disableOutLv = nullptr;
    QPushButton* saveAlmBtn = nullptr;
    SetpointEntry* almSpX1 = nullptr;
    // Setup: I/O monitor
    QTreeWidget* InputViewLv = nullptr;
    QTreeWidget* OutViewLv = nullptr;
    // Setup: power recovery
    std::array<LampButton*, 5> recoveryBtn{};  // terminate, hold, continue, restart, resume
    ClickLabel* schedOptionsLab = nullptr;
    double schedOptionValue = 0;
    SetpointEntry* schedOptionX1 = nullptr;

    static constexpr int kLampOff = 1, kLampOn = 2;
    static int lampOf(const QTreeWidgetItem* item);

signals:
    void deviceChanged(int16_t device);  // the lists were rebuilt for another device
    void scheduleReplaced();             // the schedule model was filled anew (an upload)

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* buildDetailTab();
    QWidget* buildSetupTab();
    QWidget* buildAlarmPage();
    QWidget* buildIoPage();
    QWidget* buildRecoveryPage();
    void applyScreenOptions();
    void onMainTabClicked(int index);
    void onSetupTabClicked(int index);
    void buildEventLists();
    void buildInputList();
    void buildOutputLists();
    void buildTagLists();
    void setLamp(QTreeWidgetItem* item, bool on);
    void setButtonGreen(QPushButton* b, bool green);
    void showNumber(ClickLabel* led, const QVariant& live, int decimals);
    void onAlarmReadDone(AstrelLink::Purpose p, int16_t device, const QVector<int16_t>& words);
    void onAlarmReadFailed(AstrelLink::Purpose p, int16_t device);
    void onAlarmWriteDone(AstrelLink::Purpose p, int16_t device);
    void onAlarmWriteFailed(AstrelLink::Purpose p, int16_t device, qint16 code);
    int alarmInputRow() const;  // the tagDatabase row of the selected input, -1 for none
    bool alarmInputIsPoint() const;
    double alarmSpMultiplier() const;
    void writeAlarmRegister(int reg, int16_t raw, const QString& audited);
    void setAlarmType(int t);
    QWidget* dialogOwner();  // the main window: the device dialogs are modal over it
    int16_t word(int reg) const;  // the polled word of register reg of the device shown
    QString deviceName() const;
    int msg(const QString& text, int style, const QString& title = QString());

    void wireScheduleTransfer();
    QWidget* buildScheduleEditor();
    QWidget* buildSchedNotesPanel();
    void layoutProfileGrid();
    void onProfCellChanged(int row, int column);
    void onSchedListItemChanged(QTreeWidgetItem* item, bool guarSoak);
    void refreshStageLists();
    int curStage() const;
    int gridColumnWord(int gridColumn) const;  // the model column of a grid column
    void saveSchedule(bool saveAs);
    bool m_fillingGrid = false;
    NoteTextDelegate* m_noteDelegate = nullptr;  // the note texts' editor
    QVector<int> m_loopOfColumn;  // loop number of each loop column
    void endTransferView();

    QString f_loadedSchedName;
    AstrelLink* m_link = nullptr;
    ScheduleTransfer* m_schedTransfer = nullptr;
    QString m_downloadAudit;  // the download on its way as audited; a failure says so in the trail
    astrel::ActiveEventCycle m_eventCycle;
    int m_tickCount = 0;
    int m_pvRow = -1, m_spRow = -1, m_outRow = -1;
    int m_spDecimals = 0, m_pvDecimals = 0;
    int16_t m_spRegister = 0, m_outRegister = 0;
    int m_alarmEditorReg = 0;
    int16_t m_alarmBlockDevice = -1;  // the device whose block the controls hold; -1 none
    bool m_fillingAlarm = false;
};
