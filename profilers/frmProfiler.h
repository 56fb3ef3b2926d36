#pragma once
// What the T-Series and Quillon SV profiler windows share: the device list, the toolbar, the
// "Profile Entry" and "Profile Notes" tabs, the status line and download bar, the one-second
// refresh and the schedule transfer. Each family adds its own tab and refresh.
//
// GUI thread only. The window owns its channel on the station's bus for the transfer.
#include "profilers/ProfileDownload.h"
#include "profilers/ProfileEditor.h"
#include "profilers/ProfileNotes.h"

#include <QMdiSubWindow>
#include <QSet>
#include <QPointer>
#include <QTimer>

#include <functional>

class ModbusBus;
class ModbusChannel;
class ProfileGridView;
class QCheckBox;
class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;

// What a profiler window needs of the shell's Modbus set-up.
struct ProfilerLink {
    ModbusBus* bus = nullptr;                 // the window makes its own channel on it
    std::function<bool()> pollBusy;           // the polling read is on the wire
};

class frmProfiler : public QMdiSubWindow {
    Q_OBJECT
public:
    enum Tool { NewProfile, OpenProfile, SaveProfile, SaveProfileAs, CopyStage, PasteStage, InsertStage, DeleteStage,
                TogglePlot, ExportProfiles, Download, PrintGrid };

    ~frmProfiler() override;

    const FamilyTraits& family() const { return traits(m_family); }

    // Window state shared by its parts.
    int16_t f_curAdd = 0;
    int16_t f_AddActive = -1;
    QString f_curProfileName;

    StageProfile profile;
    ProfileEditor editor;

    // Set-up for the device in f_curAdd.
    void setupForDevice();
    // The toolbar's commands, with the tab check first.
    void toolbarClicked(Tool t);
    // The one-second refresh.
    void refreshTick();
    void setCurrentCell();

    // Parts the tests and the family windows reach.
    QComboBox* deviceList = nullptr;
    QTabWidget* profTab = nullptr;
    QLabel* statusTxt = nullptr;
    QProgressBar* SchedProgBar = nullptr;
    ProfileGridView* pGrid = nullptr;
    QCustomPlot* ProfPlotx1 = nullptr;
    QSpinBox* pTotalSegs = nullptr;
    QComboBox* rUnitsCombo = nullptr;
    QComboBox* dUnitsCombo = nullptr;
    QLabel* curStageLab = nullptr;
    QList<QCheckBox*> ev1Chk;
    QTableWidget* ProfNotesGrid = nullptr;
    QList<QToolButton*> infoBtnBar;
    QTimer guiTimer;
    ProfileDownload* download = nullptr;
    QString m_downloadAudit;  // the download on its way as audited; a failure says so in the trail

    // Notes tab buttons.
    void createNote();
    void deleteSchedNote();
    void printSchedNotes();
    void printProfileGrid();
    void saveSchedNoteFile(const QString& schedulePath);
    void loadSchedNoteFile();
    QList<ProfileNote> notes() const;

    bool openProfile();
    QString saveProfile(const QString& path, int saveType);
    void startProfileDownload();
    void plotProfile();

protected:
    frmProfiler(ProfilerFamily f, const ProfilerLink& link);

    // The family's part of the set-up, after the grid layout and before the new profile.
    virtual void familySetup(const DeviceProfileInfo&) {}
    virtual void familyRefresh() {}
    virtual void exportProfiles() {}
    // The header entries of the "Global Profile Settings" frame.
    virtual void buildHeaderEntries(QGridLayout& grid) = 0;
    virtual void showHeader() = 0;

    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    DeviceProfileInfo deviceInfo(int16_t device) const;
    QString deviceName() const;
    const int16_t* raw() const;
    int msg(const QString& text, int style, const QString& title = QString());
    // The header entry rule: a refused change shows the model's value again.
    void headerEntry(QDoubleSpinBox* entry, int word);
    void showAll();
    void updateStageEvents();
    // Construction, in this order: the shared widgets, the family's tab, then the device list
    // and the set-up for its first device with the given tab shown.
    void buildUi();
    void loadDevices(int tabShown);
    // Run, hold or stop the controller's profile after the question and the right.
    void runCommand(int lamp, double startStage);
    // A lamp push button of the run panel.
    static QPushButton* lampButton(const QString& tip, const QString& name);
    static void lightLamp(QPushButton* b, bool lit);

    QWidget* entryTab = nullptr;
    QGridLayout* headerGrid = nullptr;

private:
    void buildEntryTab();
    void buildNotesTab();
    void endTransfer();
    void clearProfArray();
    QString baseName(const QString& path) const;

    ProfilerFamily m_family;
    QPointer<ModbusChannel> m_channel;
    bool m_showing = false;  // the program sets the entries: no user change
    QSet<const QDoubleSpinBox*> m_userEdited;  // header entries the user changed since they last finished
};
