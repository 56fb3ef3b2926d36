/*
 * Runs the profiler window that both families share: it builds the toolbar, entry and notes tabs,
 * shows the profile, and starts downloads and run commands. buildUi has to run before loadDevices,
 * which fills the widgets, lays out the first device and starts the timer. Edits go through editor
 * into profile, and showAll then writes the profile back to the widgets with m_showing set so that
 * they do not report it as input. f_curAdd is the chosen device and f_AddActive the one laid out;
 * refreshTick compares them. A transfer disables the window until finished or failed arrives.
 */
#include "profilers/frmProfiler.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "core/StationShell.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"
#include "platform/widgets/GridCorner.h"
#include "platform/modbus/ModbusBus.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/Settings.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"
#include "profilers/ProfileGridView.h"
#include "profilers/ProfilePlot.h"
#include "profilers/RunControl.h"
#include "profilers/profileRegisters.h"
#include "security/securityCls.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace {
constexpr double kWidthTw = 9750, kHeightTw = 5880;
const QString kEntryTab = QStringLiteral("Profile Entry");

struct ToolInfo {
    frmProfiler::Tool tool;
    const char* tip;
    QStyle::StandardPixmap icon;
};
// The order here is the order of the buttons on the toolbar.
const ToolInfo kTools[] = {
    {frmProfiler::NewProfile, "New Profile", QStyle::SP_FileIcon},
    {frmProfiler::OpenProfile, "Open Profile", QStyle::SP_DialogOpenButton},
    {frmProfiler::SaveProfile, "Save Profile", QStyle::SP_DialogSaveButton},
    {frmProfiler::SaveProfileAs, "Save Profile As", QStyle::SP_DriveFDIcon},
    {frmProfiler::CopyStage, "Copy Stage", QStyle::SP_FileDialogContentsView},
    {frmProfiler::PasteStage, "Paste Stage", QStyle::SP_FileDialogDetailedView},
    {frmProfiler::InsertStage, "Insert Stage", QStyle::SP_ArrowDown},
    {frmProfiler::DeleteStage, "Delete Stage", QStyle::SP_TrashIcon},
    {frmProfiler::TogglePlot, "Toggle Grid/Plot", QStyle::SP_FileDialogListView},
    {frmProfiler::ExportProfiles, "Export Profiles", QStyle::SP_DirLinkIcon},
    {frmProfiler::Download, "Download Profile To Device", QStyle::SP_ArrowRight},
    {frmProfiler::PrintGrid, "Print Profile Grid", QStyle::SP_ComputerIcon},
};

// Plain functions, so that the constructor can give the editor their addresses as its two rights
// checks.
bool loud(int right) { return svc().security->CheckUserLevel(int16_t(right), QString(), QString(), false); }
bool silent(int right) { return svc().security->CheckUserLevelSilent(int16_t(right)); }
}  // namespace

frmProfiler::frmProfiler(ProfilerFamily f, const ProfilerLink& link)
    : profile(f), editor(profile), m_family(f) {
    setObjectName(QString::fromLatin1(f == ProfilerFamily::TSeries ? "frmTseries" : "frmSVseries"));
    setWindowTitle(QString::fromLatin1(family().caption));
    setAttribute(Qt::WA_DeleteOnClose);
    frame::set(*this, frame::Close | frame::Minimise);
    editor.setRightsChecks(&loud, &silent);
    // Without a bus m_channel stays null. The window still works for editing, and
    // startProfileDownload turns the download down.
    if (link.bus) m_channel = link.bus->channel();
    download = new ProfileDownload(m_channel, link.pollBusy, this);
    connect(download, &ProfileDownload::stageStarted, this, [this](int n) { SchedProgBar->setValue(n); });
    connect(download, &ProfileDownload::finished, this, [this] {
        // Cleared on success, so the action text cannot turn up in the audit line of a later
        // failure.
        m_downloadAudit.clear();
        endTransfer();
    });
    connect(download, &ProfileDownload::failed, this, [this](const QString& message) {
        // Takes the action text out while passing it on, so one download is recorded as failed at
        // most once.
        svc().security->auditFailedWrite(deviceName(), std::exchange(m_downloadAudit, QString()), message);
        // The window is enabled again before the message box opens over it.
        endTransfer();
        msg(message, msg::Critical | msg::OKOnly);
    });
    guiTimer.setInterval(1000);
    // The timer is only connected here; loadDevices starts it once there is a device layout to
    // refresh.
    connect(&guiTimer, &QTimer::timeout, this, &frmProfiler::refreshTick);
}

frmProfiler::~frmProfiler() {
    // The transfer and the timer are stopped first, so neither calls back into a window that is
    // being taken apart.
    download->abandon();
    guiTimer.stop();
    // The widgets go while the profile they report to still exists, and report nothing more:
    // an entry losing the focus as it is hidden would otherwise edit a profile already gone.
    frame::silenceChildren(*this);
    delete widget();
    // A channel in the middle of a transaction is not deleted here but left to the event loop.
    if (m_channel && !m_channel->transactionBusy()) delete m_channel;
    else if (m_channel) m_channel->deleteLater();
}

void frmProfiler::buildUi() {
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    for (const ToolInfo& t : kTools) {
        // T-Series windows have no export button, so from there on the places in infoBtnBar are
        // one lower than those in kTools.
        if (t.tool == ExportProfiles && m_family == ProfilerFamily::TSeries) continue;
        auto* b = new QToolButton;
        b->setToolTip(QString::fromLatin1(t.tip));
        b->setIcon(style()->standardIcon(t.icon));
        b->setFixedSize(twips::toPx(405), twips::toPx(360));
        // A click leaves the keyboard focus where it was, and the handler puts the cell cursor
        // back after the tool has run.
        b->setFocusPolicy(Qt::NoFocus);
        const Tool tool = t.tool;
        connect(b, &QToolButton::clicked, this, [this, tool] {
            toolbarClicked(tool);
            setCurrentCell();
        });
        infoBtnBar << b;
        top->addWidget(b);
    }
    top->addStretch();
    deviceList = new QComboBox;
    deviceList->setObjectName(m_family == ProfilerFamily::TSeries ? QStringLiteral("ControlTuneSelect")
                                                                  : QStringLiteral("ControlSelect"));
    QFont bold = deviceList->font();
    bold.setBold(true);
    deviceList->setFont(bold);
    deviceList->setMinimumWidth(twips::toPx(2940));
    // Only the device number is stored here. refreshTick later sees that it differs from
    // f_AddActive and has setupForDevice lay out the window. The item data is needed because the
    // list skips other devices, so a list position is not a device number.
    connect(deviceList, &QComboBox::activated, this, [this](int i) { f_curAdd = int16_t(deviceList->itemData(i).toInt()); });
    top->addWidget(deviceList);
    v->addLayout(top);

    profTab = new QTabWidget;
    profTab->setObjectName(QStringLiteral("profTab"));
    v->addWidget(profTab, 1);
    buildEntryTab();
    buildNotesTab();

    auto* status = new QHBoxLayout;
    statusTxt = new QLabel;
    statusTxt->setObjectName(QStringLiteral("statusTxt"));
    statusTxt->setWordWrap(true);
    // File and device text is shown as it is, not read as markup.
    statusTxt->setTextFormat(Qt::PlainText);
    SchedProgBar = new QProgressBar;
    SchedProgBar->setObjectName(QStringLiteral("SchedProgBar"));
    SchedProgBar->hide();
    status->addWidget(statusTxt, 1);
    status->addWidget(SchedProgBar, 1);
    v->addLayout(status);
    setWidget(central);
}

void frmProfiler::buildEntryTab() {
    entryTab = new QWidget;
    auto* h = new QHBoxLayout(entryTab);
    auto* left = new QVBoxLayout;
    auto* global = new QGroupBox(QStringLiteral("Global Profile Settings"));
    headerGrid = new QGridLayout(global);
    pTotalSegs = new QSpinBox;
    pTotalSegs->setObjectName(QStringLiteral("pTotalSegs"));
    pTotalSegs->setRange(1, StageProfile::kStages);
    headerGrid->addWidget(new QLabel(QStringLiteral("Total Stages")), 0, 0);
    headerGrid->addWidget(pTotalSegs, 0, 1);
    connect(pTotalSegs, &QSpinBox::editingFinished, this, [this] {
        // Leaving the box without a change, or while showAll is filling it, must not count as an
        // edit.
        if (m_showing || pTotalSegs->value() == profile.totalStages()) return;
        editor.setTotalStagesByUser(pTotalSegs->value());
        // Puts the profile's own total back in the box, whatever the editor made of the request.
        showAll();
    });
    buildHeaderEntries(*headerGrid);
    const int row = headerGrid->rowCount();
    // Left empty here, unlike the dwell list: showAll fills it, because its entries depend on what
    // the editor offers.
    rUnitsCombo = new QComboBox;
    rUnitsCombo->setObjectName(QStringLiteral("rUnitsCombo"));
    dUnitsCombo = new QComboBox;
    dUnitsCombo->setObjectName(QStringLiteral("dUnitsCombo"));
    dUnitsCombo->addItems(stagetext::dwellUnits());
    headerGrid->addWidget(new QLabel(QStringLiteral("Ramp Units:")), row, 0);
    headerGrid->addWidget(rUnitsCombo, row, 1);
    headerGrid->addWidget(new QLabel(QStringLiteral("Dwell Units:")), row + 1, 0);
    headerGrid->addWidget(dUnitsCombo, row + 1, 1);
    auto unitsChosen = [this](bool ramp, int i) {
        const bool granted = ramp ? editor.setRampUnitsByUser(i) : editor.setDwellUnitsByUser(i);
        showAll();
        // A visible plot is redrawn after a granted change, unless the ramp is now a rate, for
        // which there is no plot. In the other cases the cell cursor is put back.
        if (granted && !ProfPlotx1->isHidden() && !editor.rampIsRate()) plotProfile();
        else setCurrentCell();
    };
    connect(rUnitsCombo, &QComboBox::activated, this, [unitsChosen](int i) { unitsChosen(true, i); });
    connect(dUnitsCombo, &QComboBox::activated, this, [unitsChosen](int i) { unitsChosen(false, i); });
    left->addWidget(global);

    auto* events = new QGroupBox(QStringLiteral("Stage# / Events"));
    auto* eg = new QGridLayout(events);
    curStageLab = new QLabel(QStringLiteral("1"));
    curStageLab->setObjectName(QStringLiteral("curStageLab"));
    eg->addWidget(curStageLab, 0, 0);
    const QStringList tCaptions{QStringLiteral("Event 1"), QStringLiteral("Event 2"), QStringLiteral("Event 3"), QStringLiteral("PID 2")};
    for (int b = 0; b < family().eventBoxes; ++b) {
        // The T-Series captions are indexed by box number, so that family may not have more than
        // the four boxes listed.
        auto* box = new QCheckBox(m_family == ProfilerFamily::TSeries ? tCaptions[b] : QStringLiteral("Event %1").arg(b + 1));
        // clicked fires only for the operator, so the setChecked calls in updateStageEvents do not
        // come back as edits.
        connect(box, &QCheckBox::clicked, this, [this, b](bool on) {
            // The box has already changed its tick when this runs, so a refused edit has to be
            // undone from the profile.
            if (!editor.setEventByUser(b, on)) updateStageEvents();
            setCurrentCell();
        });
        ev1Chk << box;
        eg->addWidget(box, 1 + b / 2, b % 2);
    }
    left->addWidget(events);
    left->addStretch();
    h->addLayout(left);

    auto* data = new QGroupBox(QStringLiteral("Profile Data"));
    data->setObjectName(QStringLiteral("profFrame"));
    auto* dv = new QVBoxLayout(data);
    pGrid = new ProfileGridView(editor);
    ProfPlotx1 = new QCustomPlot;
    ProfPlotx1->setObjectName(QStringLiteral("ProfPlotx1"));
    // Grid and plot share one place and one of them is hidden at a time. The code asks isHidden()
    // and not isVisible(), because the latter is also false while another tab is in front.
    ProfPlotx1->hide();
    dv->addWidget(pGrid);
    dv->addWidget(ProfPlotx1);
    // Follows the row in the grid, so the event boxes belong to the stage the cursor is on.
    connect(pGrid, &ProfileGridView::stageChanged, this, [this] {
        curStageLab->setText(QString::number(editor.curRow));
        updateStageEvents();
    });
    h->addWidget(data, 1);
    profTab->addTab(entryTab, kEntryTab);
}

void frmProfiler::buildNotesTab() {
    auto* notes = new QWidget;
    notes->setObjectName(QStringLiteral("schedNotesPan"));
    auto* v = new QVBoxLayout(notes);
    auto* bar = new QHBoxLayout;
    const char* captions[] = {"Create New Note", "Delete Selected Note", "Print Profile Notes"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(captions[i]));
        b->setObjectName(QStringLiteral("schedNoteBar%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] {
            // The numbers follow the order of the captions above, so a new button needs its place
            // in both.
            if (i == 0) createNote();
            if (i == 1) deleteSchedNote();
            if (i == 2) printSchedNotes();
            profTab->setFocus();
        });
        bar->addWidget(b);
    }
    bar->addStretch();
    v->addLayout(bar);
    ProfNotesGrid = new QTableWidget(0, 1);
    ProfNotesGrid->setObjectName(QStringLiteral("ProfNotesGrid"));
    ProfNotesGrid->setHorizontalHeaderLabels({QStringLiteral("Profile Notes")});
    gridcorner::setText(ProfNotesGrid, QStringLiteral("Date/Time"));
    ProfNotesGrid->horizontalHeader()->setStretchLastSection(true);
    ProfNotesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Notes are locked until a double click passes the rights check. setupForDevice locks them
    // again.
    ProfNotesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProfNotesGrid->setWordWrap(true);
    connect(ProfNotesGrid, &QTableWidget::cellDoubleClicked, this, [this] {
        // The texts are opened for typing; changing them is editing the schedule.
        if (!loud(ProfileEditor::kEditRight)) return;
        ProfNotesGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
    });
    connect(ProfNotesGrid, &QTableWidget::itemChanged, this, [](QTableWidgetItem* it) {
        const QString t = it->text();
        if (t.size() <= profilenotes::kMaxText) return;
        // Cut before the character that crosses the limit, never inside it (half of it would be
        // written as "?").
        QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, t);
        chars.setPosition(profilenotes::kMaxText);
        if (!chars.isAtBoundary()) chars.toPreviousBoundary();
        // Setting the text raises itemChanged once more, but the shortened text passes the length
        // test and the second call returns at once.
        it->setText(t.left(chars.position()));
    });
    v->addWidget(ProfNotesGrid, 1);
    profTab->addTab(notes, QStringLiteral("Profile Notes"));
}

// Needs the widgets from buildUi. Only installed devices of this family are listed, each with its
// device number as item data.
void frmProfiler::loadDevices(int tabShown) {
    const ctrlDataCls& c = *svc().ctrlData;
    for (int d = 0; d < kDevices; ++d)
        if (c.controllerOn[d] && family().isFamilyType(c.controllerType[d])) deviceList->addItem(c.deviceNames[d], d);
    profTab->setCurrentIndex(tabShown);
    if (deviceList->count() > 0) {
        deviceList->setCurrentIndex(0);
        // Choosing an entry in code does not raise activated, so f_curAdd has to be set by hand.
        f_curAdd = int16_t(deviceList->itemData(0).toInt());
    }
    setupForDevice();
    // Started last, so the first tick finds f_AddActive already equal to f_curAdd.
    guiTimer.start();
}

// Reads names, limits and scaling from the tag table as they are now, so a download checks against
// current values and not those from when the window was laid out.
DeviceProfileInfo frmProfiler::deviceInfo(int16_t d) const {
    DeviceProfileInfo info;
    const ctrlDataCls& c = *svc().ctrlData;
    commsCls& t = *svc().comms;
    info.deviceName = c.deviceNames[d];
    info.loopCount = c.devSetup[d][0];
    for (int l = 0; l < 2; ++l) {
        // The second loop's row lies three below the first: with valPos 10 the loops use rows 10
        // and 13. Both are read in every case, and loopCount tells how many the device has.
        const int row = c.valPos[d] + 3 * l;
        LoopInfo& li = info.loops[l];
        li.name = t.tag(tagcol::TagName, row).toString();
        li.low = t.tag(tagcol::LowLimit, row).toDouble();
        li.high = t.tag(tagcol::HighLimit, row).toDouble();
        li.scale = t.tag(tagcol::ScaleFactor, row).toDouble();
        li.writeMultiplier = t.tag(tagcol::WriteMultiplier, row).toDouble();
    }
    return info;
}

QString frmProfiler::deviceName() const { return svc().ctrlData->deviceNames[f_curAdd]; }
// Points into the comms service's register image of the device chosen now. Fetch it anew for each
// use, since f_curAdd may change.
const int16_t* frmProfiler::raw() const { return svc().comms->rawRegisterImage[f_curAdd].data(); }
int frmProfiler::msg(const QString& text, int style, const QString& title) { return msgBoxPos(text, style, title, this); }
QString frmProfiler::baseName(const QString& path) const { return svc().fileIo->GetTheBase(path); }

void frmProfiler::headerEntry(QDoubleSpinBox* entry, int word) {
    // Only a value the user typed or stepped is taken: an entry shows a profile value outside its
    // range or with more decimals rounded, and moving through it must not write that rounding.
    connect(entry, &QDoubleSpinBox::valueChanged, this, [this, entry] {
        // Values set by showAll, or while the entry lacks the focus, are not marked as typed.
        if (!m_showing && entry->hasFocus()) m_userEdited.insert(entry);
    });
    connect(entry, &QDoubleSpinBox::editingFinished, this, [this, entry, word] {
        // The mark is removed before any test can return, so an old one cannot make a later pass
        // through the entry count as an edit.
        const bool edited = m_userEdited.remove(entry);
        if (m_showing || !edited || entry->value() == profile.header.value(word)) return;
        editor.setHeaderWordByUser(word, entry->value());
        showAll();
        setCurrentCell();
    });
}

// Rows count from 1, so row 1 shows index 0. A row outside the 64 stages unticks all boxes and the
// profile is not asked.
void frmProfiler::updateStageEvents() {
    const int i = editor.curRow - 1;
    for (int b = 0; b < ev1Chk.size(); ++b) ev1Chk[b]->setChecked(i >= 0 && i < StageProfile::kStages && profile.event(i, b));
}

// Brings every widget in line with the profile. It is called after refused edits too, as that is
// how a rejected entry gets its old value back.
void frmProfiler::showAll() {
    m_showing = true;
    pTotalSegs->setValue(profile.totalStages());
    const QStringList units = editor.rampUnitsList();
    QStringList shown;
    for (int i = 0; i < rUnitsCombo->count(); ++i) shown << rUnitsCombo->itemText(i);
    // The list is rebuilt only when its texts differ, because clearing it would also drop the
    // choice, which the line below may leave as it is.
    if (shown != units) {
        rUnitsCombo->clear();
        rUnitsCombo->addItems(units);
    }
    const int ru = static_cast<int>(profile.header[2]), du = static_cast<int>(profile.header[3]);
    // A units word of -1 passes this test as well and leaves the box without a choice.
    if (ru < rUnitsCombo->count()) rUnitsCombo->setCurrentIndex(ru);  // a rate on a two-loop list keeps the last choice
    if (du < dUnitsCombo->count()) dUnitsCombo->setCurrentIndex(du);
    showHeader();
    pGrid->refill();
    curStageLab->setText(QString::number(editor.curRow));
    updateStageEvents();
    m_showing = false;
}

void frmProfiler::setCurrentCell() {
    // Settling may move the cursor, so the label is set afterwards from the row that resulted.
    editor.settleCurrentCell();
    curStageLab->setText(QString::number(editor.curRow));
    if (!pGrid->isHidden()) pGrid->setCurrentCell();
    else profTab->setFocus();
}

// Replaces the profile without asking. The file name is left alone, so callers clear
// f_curProfileName themselves.
void frmProfiler::clearProfArray() {
    editor.newProfile();
    showAll();
    statusTxt->setText(QStringLiteral("No schedule loaded."));
}

// Discards the profile, the notes list and the file name without a question, because the entries
// are laid out for the device just chosen.
void frmProfiler::setupForDevice() {
    const int16_t d = f_curAdd;
    const DeviceProfileInfo info = deviceInfo(d);
    editor.layout(info);
    ProfNotesGrid->setRowCount(0);
    ProfNotesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    familySetup(info);
    clearProfArray();
    f_curProfileName.clear();
    editor.curRow = editor.curCol = 1;
    updateStageEvents();
    // Set last to mark the device as laid out; until it equals f_curAdd, refreshTick keeps calling
    // this method.
    f_AddActive = d;
}

void frmProfiler::refreshTick() {
    const QString tab = profTab->tabText(profTab->currentIndex());
    // A T-Series window with the entry tab in front does nothing on a tick, and that includes the
    // comparison of devices below.
    if (m_family == ProfilerFamily::TSeries && tab == kEntryTab) return;
    familyRefresh();
    if (f_AddActive != f_curAdd) setupForDevice();
}

void frmProfiler::toolbarClicked(Tool t) {
    // Every tool works on what the entry tab shows, so none runs from another tab.
    if (profTab->tabText(profTab->currentIndex()) != kEntryTab) {
        msg(QStringLiteral("Please select \"Profile Entry\" tab\r\nbefore using profile functions."), msg::Information | msg::OKOnly);
        return;
    }
    switch (t) {
        case NewProfile:
            // Here the right is checked before the question. Either refusal returns before
            // anything is cleared.
            if (!svc().security->validateUser(16, deviceName(), QStringLiteral("Create new schedule"))) return;
            if (msg(QStringLiteral("Create new Schedule? This will clear the\r\ncurrent schedule from memory."),
                    msg::YesNo | msg::Information) != msg::Yes)
                return;
            ProfNotesGrid->setRowCount(0);
            clearProfArray();
            updateStageEvents();
            setCurrentCell();
            f_curProfileName.clear();
            break;
        case OpenProfile:
            // Notes, events and the status line are brought up to date only after a successful
            // open.
            if (!openProfile()) return;
            loadSchedNoteFile();
            updateStageEvents();
            statusTxt->setText(QStringLiteral("Current Schedule is: ") + baseName(f_curProfileName));
            if (!ProfPlotx1->isHidden() && !editor.rampIsRate()) plotProfile();
            break;
        case SaveProfile:
        case SaveProfileAs:
            // saveProfile gets 0 for a plain save and 1 for a save under a new name. What it
            // returns becomes the current file name, which later saves and downloads use.
            f_curProfileName = saveProfile(f_curProfileName, t == SaveProfile ? 0 : 1);
            statusTxt->setText(QStringLiteral("Current Schedule is: ") + baseName(f_curProfileName));
            break;
        case CopyStage: editor.copyStage(); break;
        case PasteStage:
        case InsertStage:
        case DeleteStage: {
            const bool done = t == PasteStage ? editor.pasteStage() : t == InsertStage ? editor.insertStage() : editor.deleteStage();
            // The grid is refilled only if the command changed something; the event boxes are
            // refreshed in either case.
            if (done) showAll();
            updateStageEvents();
            break;
        }
        case TogglePlot:
            if (!pGrid->isHidden()) {
                // A ramp rate gives no stage times to draw along, so the grid stays up and the
                // operator is told why.
                if (editor.rampIsRate()) {
                    msg(QStringLiteral("Profile plot not available when profile is\r\nset for ramp rate instead of time."),
                        msg::Information | msg::OKOnly, QStringLiteral("Plot Profile"));
                    return;
                }
                pGrid->hide();
                ProfPlotx1->show();
                plotProfile();
            } else {
                ProfPlotx1->hide();
                pGrid->show();
                setCurrentCell();
            }
            break;
        case ExportProfiles: exportProfiles(); break;
        case Download: startProfileDownload(); break;
        case PrintGrid: printProfileGrid(); break;
    }
}

// Goes from checks that change nothing to the question, then the user check, and only then to the
// transfer. Each step can end the download with the window still enabled.
void frmProfiler::startProfileDownload() {
    commsCls& comms = *svc().comms;
    const bool sv = m_family == ProfilerFamily::QuillonSV;
    const int16_t status = raw()[sv ? QuillonSVRegisterMap::RawStatus : TSeriesRegisterMap::RawStatus];
    const DownloadGuard guard = downloadGuard(m_family, comms.simActive, raw()[QuillonSVRegisterMap::RawOffline],
                                              comms.profWriteActive || download->running(), f_curProfileName, status);
    if (guard.stop) {
        if (!guard.message.isEmpty()) msg(guard.message, msg::Information | msg::OKOnly, guard.title);
        return;
    }
    // Runs before the plan is made, so the plan is built from stage numbers equal to the indexes
    // and from cleared End SPs.
    profile.numberStagesAndClearEndSp();
    // Every word is checked against the device the download goes to before anything is asked
    // or sent: the profile may have been typed for another device of the family.
    const DownloadPlan plan = planDownload(profile, deviceInfo(f_curAdd));
    if (!plan.ok()) {
        if (plan.errorTitle.isEmpty()) msg(plan.error, msg::Critical | msg::OKOnly);
        else msg(plan.error, msg::Information | msg::OKOnly, plan.errorTitle);
        return;
    }
    if (msg(QStringLiteral("Download schedule ") + baseName(f_curProfileName) + QStringLiteral(" to device ") + deviceName() +
                QLatin1Char('?'),
            msg::YesNo | msg::Information) != msg::Yes)
        return;
    const QString action = QStringLiteral("Downloaded schedule ") + f_curProfileName;
    // Comes after the question, so answering No never reaches the user check and its action text.
    if (!svc().security->validateUser(20, deviceName(), action)) return;
    if (!m_channel) {
        // The action has passed validateUser by now, so the audit trail also has to say that
        // nothing was sent.
        svc().security->auditFailedWrite(deviceName(), action, QStringLiteral("Not sent: no write channel."));
        msg(QString::fromLatin1(family().stageFailure) + QStringLiteral("Contact factory with this error."), msg::Critical | msg::OKOnly);
        return;
    }
    profTab->setFocus();
    // The profile cannot be edited during the transfer. endTransfer enables the window again after
    // success and after failure.
    setEnabled(false);
    SchedProgBar->setRange(0, profile.totalStages());
    SchedProgBar->setValue(0);
    SchedProgBar->show();
    statusTxt->setText(QStringLiteral("Downloading. Please Wait.."));
    // Stored before start, because the failed handler reads it. Node addresses count from 1 and
    // device numbers from 0, hence the 1 added below.
    m_downloadAudit = action;
    download->start(f_curAdd + 1, plan);
}

// lamp has to be a runcontrol::Lamp value: 0 run, 1 hold, 2 stop. The command is built once from
// the status polled last, before the question is shown.
void frmProfiler::runCommand(int lamp, double startStage) {
    const bool sv = m_family == ProfilerFamily::QuillonSV;
    const int16_t status = raw()[sv ? QuillonSVRegisterMap::RawStatus : TSeriesRegisterMap::RawStatus];
    const RunCommand c = runcontrol::command(m_family, runcontrol::Lamp(lamp), status, raw()[QuillonSVRegisterMap::RawOffline],
                                             startStage, sv ? runview::svProfileName(raw()) : QString());
    // Tested before offered, since a refusal comes with offered still false and would otherwise
    // pass in silence.
    if (!c.refusal.isEmpty()) {
        msg(c.refusal, msg::Information | msg::OKOnly, QStringLiteral("Save Profile"));
        return;
    }
    if (!c.offered) return;
    if (msg(c.question, msg::YesNo | msg::Information, c.title) != msg::Yes) return;
    if (!svc().security->validateUser(int16_t(c.right), deviceName(), c.action)) return;
    runcontrol::send(f_curAdd + 1, c, deviceName());
}

QPushButton* frmProfiler::lampButton(const QString& tip, const QString& name) {
    // The caption is the first word of the tip: "Hold Schedule" would give "Hold".
    auto* b = new QPushButton(tip.section(QLatin1Char(' '), 0, 0));
    // The name must be set before lightLamp runs, which picks the colour by it.
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setFixedSize(56, 28);
    lightLamp(b, false);
    return b;
}

void frmProfiler::lightLamp(QPushButton* b, bool lit) {
    b->setProperty("lit", lit);
    // The names are compared exactly, case included; any name but these two gives the red of the
    // stop lamp.
    const QString colour = b->objectName() == QLatin1String("RunBtn")    ? QStringLiteral("#00d000")
                           : b->objectName() == QLatin1String("holdBtn") ? QStringLiteral("#e0c000")
                                                                         : QStringLiteral("#e00000");
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 2px outset #808080; font-weight: bold; }")
                         .arg(lit ? colour : QStringLiteral("#404040"), lit ? QStringLiteral("black") : QStringLiteral("#c0c0c0")));
}

// The common end of a finished and a failed transfer. It puts back the status line that the
// download text replaced.
void frmProfiler::endTransfer() {
    SchedProgBar->hide();
    statusTxt->setText(QStringLiteral("Current Schedule is: ") + baseName(f_curProfileName));
    setEnabled(true);
}

void frmProfiler::closeEvent(QCloseEvent* e) {
    // A minimised window has no useful place to store, and none is stored while the main window's
    // update is in progress.
    if (!isMinimized() && !(Services::exists() && svc().gui && svc().gui->updateInProgress)) {
        hide();
        settings::writePlace(QString::fromLatin1(family().settingsSection), geometry());
    }
    // The window may close after the services are gone, so their existence is tested before the
    // menu item is enabled again.
    if (Services::exists() && svc().shell)
        if (QAction* a = svc().shell->menuItem(QString::fromLatin1(family().menuItem))) a->setEnabled(true);
    download->abandon();  // a window closed by the main window during a transfer
    // No tick should reach a window that is closed but not yet deleted, as WA_DeleteOnClose leaves
    // the deletion for later.
    guiTimer.stop();
    e->accept();
}

void frmProfiler::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    // A minimised window is smaller than the minimum by nature and must not be forced back to
    // size.
    if (isMinimized()) return;
    const int w = twips::toPx(kWidthTw), h = twips::toPx(kHeightTw);
    // resize brings a further resize event, in which the size is no longer too small, so it ends
    // there.
    if (width() < w || height() < h) resize(w, h);
}
