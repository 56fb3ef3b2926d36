// The Schedules tab of the Astrel Detail View: the stage grid, Total Stages, the current stage,
// the stage event lists and the toolbar, all a view of the station's schedule model.
#include "astrel/AstrelScheduleFile.h"
#include "astrel/LampButton.h"
#include "astrel/ScheduleOptions.h"
#include "astrel/SchedulePlot.h"
#include "astrel/frmExportSched.h"
#include "astrel/frmGaurSoak.h"
#include "astrel/frm_MainFacePlate.h"
#include "astrel/profileCls.h"
#include "comms/commsCls.h"
#include "comms/scalingCls.h"
#include "core/PrintChoice.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/charts/ChartView.h"
#include "platform/peripherals/Printing.h"
#include "platform/widgets/GridCorner.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/TypingGrid.h"
#include "platform/widgets/UserCheck.h"
#include "security/securityCls.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace astrel;

namespace {
// Grid columns 0 to 4 are these five, so loop columns start at grid column 5. The same number is
// the offset of the loops in the model, which gridColumnWord relies on.
constexpr int kFixedColumns = 5;  // Hours, Mins, Secs, Rec Cnt, Rec Step
// The range and number of decimals a typed value must meet. onProfCellChanged picks one set by
// column and hands it to valueFits.
struct ColumnLimits {
    double low, high;
    int decimals;
};
profileCls& model() { return *svc().profile; }
QString schedulesFolder() { return svc().fileIo->projectPath(QStringLiteral("/Schedules")); }
void critical(QWidget* owner, const QString& text) {
    msg::box(text, msg::Critical | msg::OKOnly, QString(), owner);
}
// The notes panel, open, covers the editor of the tab and takes its whole room.
class Covers : public QObject {
public:
    // The panel becomes the filter's QObject parent and deletes it, so whoever creates one need
    // not keep the pointer. The covered widget is not owned.
    Covers(QWidget* panel, QWidget* covered) : QObject(panel), m_covered(covered) { panel->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        // The ToParent events follow an explicit show or hide of the panel itself. Plain show and
        // hide events would also come when the whole tab is switched, and would swap the editor at
        // the wrong time.
        if (e->type() == QEvent::ShowToParent) m_covered->hide();
        else if (e->type() == QEvent::HideToParent) m_covered->show();
        // False passes the event on, so the panel still handles its own show and hide.
        return false;
    }

private:
    QWidget* m_covered;
};
}  // namespace

// Builds the widgets first and connects them last. The grid has just its fixed columns at this
// point; the loop columns arrive with deviceChanged, which runs layoutProfileGrid. The returned
// page has no parent until the caller places it.
QWidget* frm_MainFacePlate::buildScheduleEditor() {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* editor = new QWidget;
    auto* v = new QVBoxLayout(editor);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    // A position in this list is the index handed to schedButton, so the order of tips and texts
    // must agree with its case values. Both lists must have an entry for each slot of infoBtnBar.
    const char* tips[] = {"New Schedule", "Open Schedule", "Save Schedule", "Save Schedule As", "Copy Stage",
                          "Paste Stage", "Insert Stage", "Delete Stage", "Toggle Grid/Plot", "Export Schedules",
                          "Download Schedule To Device", "Upload Schedule From Device", "Print Schedule Grid"};
    const char* texts[] = {"New", "Open", "Save", "Save As", "Copy", "Paste", "Insert", "Delete",
                           "Grid/Plot", "Export", "Download", "Upload", "Print"};
    for (int i = 0; i < static_cast<int>(infoBtnBar.size()); ++i) {
        auto* b = new QToolButton;
        b->setText(QString::fromLatin1(texts[i]));
        b->setToolTip(QString::fromLatin1(tips[i]));
        // Whatever the button did, or if it was refused, setCurrentCell afterwards brings the grid
        // position, the stage label and the event lists back into step.
        connect(b, &QToolButton::clicked, this, [this, i] {
            schedButton(i);
            setCurrentCell();
        });
        infoBtnBar[i] = b;
        bar->addWidget(b);
    }
    bar->addStretch();
    v->addLayout(bar);

    auto* body = new QHBoxLayout;
    profGridFrame = new QWidget;
    auto* gl = new QVBoxLayout(profGridFrame);
    gl->setContentsMargins(0, 0, 0, 0);
    profGrid = new TypingGrid(1, kFixedColumns);
    profGrid->setObjectName(QStringLiteral("profGrid"));
    profGrid->horizontalHeader()->setDefaultSectionSize(56);
    profGrid->verticalHeader()->setDefaultSectionSize(20);
    gridcorner::setText(profGrid, QStringLiteral("ST#"));
    gl->addWidget(profGrid);
    body->addWidget(profGridFrame, 1);
    profPlotFrame = new QWidget;
    auto* pl = new QVBoxLayout(profPlotFrame);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* plotBar = new QHBoxLayout;
    auto* cursorBtn = new QToolButton;
    cursorBtn->setText(QStringLiteral("Cursor"));
    cursorBtn->setToolTip(QStringLiteral("Show/Hide Cursor"));
    auto* printPlotBtn = new QToolButton;
    printPlotBtn->setText(QStringLiteral("Print"));
    printPlotBtn->setToolTip(QStringLiteral("Print Plot"));
    plotBar->addWidget(cursorBtn);
    plotBar->addWidget(printPlotBtn);
    plotBar->addStretch();
    pl->addLayout(plotBar);
    ProfPlotx1 = new ChartView;
    ProfPlotx1->setLegendVisible(true);
    pl->addWidget(ProfPlotx1, 1);
    // The plot starts hidden and the grid shown. TogglePlot looks at the grid frame alone and sets
    // both, so exactly one of them has to be hidden from the start.
    profPlotFrame->setVisible(false);
    body->addWidget(profPlotFrame, 1);
    connect(cursorBtn, &QToolButton::clicked, this, [this] { ProfPlotx1->setCursorVisible(!ProfPlotx1->cursorVisible()); });
    profBar = {cursorBtn, printPlotBtn};
    // Pressing either button hands the keyboard focus to the chart.
    for (QToolButton* b : profBar) connect(b, &QToolButton::released, this, [this] { ProfPlotx1->setFocus(); });
    // The chart prints itself; without a printer or after a cancel nothing happens.
    connect(printPlotBtn, &QToolButton::clicked, this, [this] {
        const auto printer = printing::defaultPrinter();
        if (printer && printing::askPrintDialog(*printer, dialogOwner())) ProfPlotx1->print(*printer);
    });
    auto* side = new QVBoxLayout;
    auto* total = new QGroupBox(QStringLiteral("Total Stages"));
    auto* tl = new QHBoxLayout(total);
    totalSegs = new QSpinBox;
    totalSegs->setRange(1, kMaxStages);
    totalSegs->setKeyboardTracking(false);
    tl->addWidget(totalSegs);
    side->addWidget(total);
    auto* cur = new QHBoxLayout;
    cur->addWidget(new QLabel(QStringLiteral("Current Stage:")));
    // This label is more than display: curStage() reads the stage number back from its text, so it
    // must hold a plain number and be set before refreshStageLists runs.
    curStageLab = new QLabel(QStringLiteral("1"));
    cur->addWidget(curStageLab);
    cur->addStretch();
    side->addLayout(cur);
    pEventView = new QTreeWidget;
    gsEventView = new QTreeWidget;
    for (QTreeWidget* w : {pEventView, gsEventView}) {
        w->setRootIsDecorated(false);
        side->addWidget(w);
    }
    WaitBtn = new LampButton(QStringLiteral("WAIT FOR EVENTS"));
    gaurSoakBtn = new LampButton(QStringLiteral("GUAR SOAK SP'S"));
    loopsActiveBtn = new LampButton(QStringLiteral("LOOPS ACTIVE/AUTO START"));
    const std::pair<LampButton*, int> options[] = {
        {WaitBtn, frmGaurSoak::WaitFor}, {gaurSoakBtn, frmGaurSoak::GuarSoak}, {loopsActiveBtn, frmGaurSoak::LoopsAutoStart}};
    for (auto [b, opening] : options) {
        side->addWidget(b);
        // A structured binding cannot be captured by name before C++20, hence the copy made in the
        // capture list.
        connect(b, &QPushButton::clicked, this, [this, opening = opening] { openScheduleOptions(opening); });
    }
    notesBtn = new QPushButton(QStringLiteral("SCHED NOTES"));
    side->addWidget(notesBtn);
    dloadHead = new QLabel;
    dloadHead->setVisible(false);
    SchedProgBar = new QProgressBar;
    SchedProgBar->setTextVisible(false);
    SchedProgBar->setVisible(false);
    side->addWidget(dloadHead);
    side->addWidget(SchedProgBar);
    body->addLayout(side);
    v->addLayout(body, 1);
    pageLayout->addWidget(editor, 1);
    pageLayout->addWidget(buildSchedNotesPanel(), 1);
    new Covers(schedNotesPan, editor);

    // editingFinished comes on Enter or on loss of focus, so typing 12 does not first cut the
    // schedule to 1 stage. It can also come with an unchanged value, which onTotalSegsEntered
    // ignores.
    connect(totalSegs, &QSpinBox::editingFinished, this, &frm_MainFacePlate::onTotalSegsEntered);
    // cellChanged also fires when the program fills a cell. m_fillingGrid tells the two apart.
    connect(profGrid, &QTableWidget::cellChanged, this, &frm_MainFacePlate::onProfCellChanged);
    // Handles moves made by the user. Moves made by setCurrentCell are skipped through
    // m_fillingGrid, as that method updates the label and the lists itself. A negative row means
    // the grid has no current cell.
    connect(profGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (m_fillingGrid || row < 0) return;
        f_curRow = row + 1;
        f_curCol = column + 1;
        curStageLab->setText(QString::number(f_curRow));
        refreshStageLists();
        // The level is looked up again on each such move, so a change of user takes effect at the
        // next cell. onProfCellChanged checks it once more when a value arrives.
        const bool may = svc().security->CheckUserLevelSilent(19);
        profGrid->setEditTriggers(may ? TypingGrid::kEditTriggers : QAbstractItemView::NoEditTriggers);
    });
    // The lists are rebuilt and ticked from the schedule by the program: only a user's tick edits it.
    connect(UserCheck::install(pEventView), &UserCheck::toggled, this,
            [this](const QPersistentModelIndex& at) { onSchedListItemChanged(pEventView->topLevelItem(at.row()), false); });
    connect(UserCheck::install(gsEventView), &UserCheck::toggled, this,
            [this](const QPersistentModelIndex& at) { onSchedListItemChanged(gsEventView->topLevelItem(at.row()), true); });
    // Every device change starts an empty schedule under no file.
    connect(this, &frm_MainFacePlate::deviceChanged, this, [this] {
        // The order matters: the model is emptied first, then the columns are laid out for the new
        // device, because redrawScheduleGrid maps columns through m_loopOfColumn and plotProfile
        // reads the new headings.
        model().clearProfArray();
        f_curProfileName.clear();
        f_curCol = f_curRow = 1;
        layoutProfileGrid();
        redrawScheduleGrid();
        plotProfile();
    });
    // The contents changed but the device did not, so the columns, the file name and the current
    // position stay as they are.
    connect(this, &frm_MainFacePlate::scheduleReplaced, this, [this] {
        redrawScheduleGrid();
        plotProfile();
    });
    return page;
}

// Entry k of m_loopOfColumn is the loop number shown in grid column 5 + k. Headings and loop
// numbers are filled in the same pass so that they cannot drift apart. Cell contents are left to
// redrawScheduleGrid, which has to follow.
void frm_MainFacePlate::layoutProfileGrid() {
    m_loopOfColumn.clear();
    QStringList headers{QStringLiteral("Hours"), QStringLiteral("Mins"), QStringLiteral("Secs"), QStringLiteral("Rec Cnt"),
                        QStringLiteral("Rec Step")};
    for (const astrel::ListedTag& t : astrel::listedLoops(f_formnumber)) {
        m_loopOfColumn << t.number;
        headers << t.name;
    }
    m_fillingGrid = true;
    profGrid->setColumnCount(static_cast<int>(headers.size()));
    profGrid->setHorizontalHeaderLabels(headers);
    for (int k = 0; k < m_loopOfColumn.size(); ++k) profGrid->setColumnWidth(kFixedColumns + k, 110);
    // A loop's name shows whole in its heading; many loops, or long names, scroll sideways.
    gridfit::headingsWhole(*profGrid->horizontalHeader());
    m_fillingGrid = false;
}

// Turns a 0-based grid column into the 1-based model column. Hours, column 0, gives 1. With loops
// 1 and 4 listed, grid column 6 has k = 1 and gives 5 + 4 = 9: loops that are not listed leave
// gaps, so adding 1 would not do. A column past the listed loops gives -1.
int frm_MainFacePlate::gridColumnWord(int gridColumn) const {
    if (gridColumn < kFixedColumns) return gridColumn + 1;
    const int k = gridColumn - kFixedColumns;
    return k < m_loopOfColumn.size() ? kFixedColumns + m_loopOfColumn[k] : -1;  // loop L: model column 5 + L
}

// Fills the whole grid from the model, one row per stage, reusing the items that exist. Call it
// after any change to the stages; it also brings Total Stages, the current cell and the event
// lists up to date.
void frm_MainFacePlate::redrawScheduleGrid() {
    const profileCls& m = model();
    const int rows = m.stageCount();
    // While this is set, onProfCellChanged returns at once. Without it each value written here
    // would be checked and stored back as if the user had typed it.
    m_fillingGrid = true;
    profGrid->setUpdatesEnabled(false);
    profGrid->setRowCount(rows);
    for (int r = 1; r <= rows; ++r)
        for (int col = 0; col < profGrid->columnCount(); ++col) {
            const auto v = m.cell(r, gridColumnWord(col));
            QTableWidgetItem* item = profGrid->item(r - 1, col);
            if (!item) profGrid->setItem(r - 1, col, item = new QTableWidgetItem);
            if (v) item->setData(Qt::DisplayRole, *v);
        }
    profGrid->setUpdatesEnabled(true);
    totalSegs->setValue(rows);
    // The flag is a plain bool, not a counter. setCurrentCell and refreshStageLists both set and
    // clear it themselves, so it is released before they are called; code that still needs it must
    // not call them in between.
    m_fillingGrid = false;
    setCurrentCell();
}

// A position outside the grid goes back to 1, not to the nearest edge: with stage 12 current and
// the schedule cut to 8 stages, stage 1 becomes current. f_curRow and f_curCol count from 1, the
// grid from 0.
void frm_MainFacePlate::setCurrentCell() {
    if (f_curRow > profGrid->rowCount() || f_curRow < 1) f_curRow = 1;
    if (f_curCol < 1 || f_curCol > profGrid->columnCount()) f_curCol = 1;
    // Set before refreshStageLists, which finds its stage through this label.
    curStageLab->setText(QString::number(f_curRow));
    m_fillingGrid = true;
    profGrid->setCurrentCell(f_curRow - 1, f_curCol - 1);
    m_fillingGrid = false;
    refreshStageLists();
}

// Text that is not a number reads as 0 and is clamped to stage 1.
int frm_MainFacePlate::curStage() const { return std::clamp(curStageLab->text().toInt(), 1, kMaxStages); }

// Ticks both lists from the bit words of the current stage. It serves for a change of stage and
// also for undoing a tick that was refused.
void frm_MainFacePlate::refreshStageLists() {
    const profileCls& m = model();
    const int s = curStage();
    m_fillingGrid = true;
    auto ticks = [](QTreeWidget* list, const std::function<std::optional<bool>(int)>& bit) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, bit(i).value_or(true) ? Qt::Checked : Qt::Unchecked);  // no 16-bit word: all ticked
        }
    };
    auto bitOf = [&m, s](int word, int bit) { return wordBit(m, word, s, bit); };
    // Events are spread over two 16-bit words: item 15 is bit 15 of the low word, item 16 is bit 0
    // of the high word, and item 20 is bit 4 of the high word.
    ticks(pEventView, [&](int i) { return i < 16 ? bitOf(stp::EventsLow, i) : bitOf(stp::EventsHigh, i - 16); });
    ticks(gsEventView, [&](int i) {
        // The item carries its loop number, since the list position need not match it: loop 3 is
        // bit 2 wherever it stands. An item without a number reads as 0 and falls back to its
        // position.
        const int loop = gsEventView->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt();
        return bitOf(stp::GuarSoak, (loop > 0 ? loop : i + 1) - 1);
    });
    m_fillingGrid = false;
}

// The tick is already on screen when this runs, so every refusal has to end in refreshStageLists,
// which puts the model's state back. The word and bit are worked out just as in refreshStageLists;
// the two must change together.
void frm_MainFacePlate::onSchedListItemChanged(QTreeWidgetItem* item, bool guarSoak) {
    if (!item) return;
    QTreeWidget* list = guarSoak ? gsEventView : pEventView;
    const int s = curStage();
    if (!svc().security->CheckUserLevel(19)) {
        refreshStageLists();
        return;
    }
    const int i = list->indexOfTopLevelItem(item);
    int word, bit;
    if (guarSoak) {
        const int loop = item->data(0, Qt::UserRole + 1).toInt();
        word = stp::GuarSoak;
        bit = (loop > 0 ? loop : i + 1) - 1;
    } else {
        word = i < 16 ? stp::EventsLow : stp::EventsHigh;
        bit = i < 16 ? i : i - 16;
    }
    if (!setWordBit(model(), word, s, bit, item->checkState(0) == Qt::Checked)) refreshStageLists();
}

// Takes a typed value through three gates: it must be a number within the column's limits, the
// user must have the level, and the model must accept it. If one fails, the cell is set back from
// the model.
void frm_MainFacePlate::onProfCellChanged(int row, int column) {
    if (m_fillingGrid) return;
    QTableWidgetItem* item = profGrid->item(row, column);
    const int stage = row + 1, word = gridColumnWord(column);
    // Stays false for a missing item and for text that is not a number, so neither can pass as a
    // real 0.
    bool ok = false;
    const double v = item ? item->data(Qt::DisplayRole).toString().toDouble(&ok) : 0;
    // This default serves Hours and Rec Cnt. The tests below replace it for the other columns.
    ColumnLimits lim{0, 999, 0};
    if (column == 1 || column == 2) lim = {0, 59, 0};
    // Rec Step has to name a stage that exists: with 8 rows it accepts 1 to 8.
    if (column == 4) lim = {1, static_cast<double>(profGrid->rowCount()), 0};
    if (column >= kFixedColumns) {
        // A device has a block of kTagsPerDevice rows, with three rows per loop inside it. On
        // device 2, loop 4 is at 2 * kTagsPerDevice + 9.
        const int tagRow = f_formnumber * kTagsPerDevice + 3 * (m_loopOfColumn.value(column - kFixedColumns) - 1);
        const commsCls& c = *svc().comms;
        // A loop's limits and decimals come from its own tag, so they can differ from column to
        // column.
        lim = {c.tag(tagcol::LowLimit, tagRow).toDouble(), c.tag(tagcol::HighLimit, tagRow).toDouble(),
               scalingCls::retAstrelDecPos(c.tag(tagcol::ScaleFactor, tagRow).toDouble())};
    }
    const bool valid = ok && valueFits(v, lim.low, lim.high, lim.decimals);
    // The tests run from left to right, and setCell, which changes the model, is reached only when
    // the value and the user's level have both passed.
    if (!valid || !svc().security->CheckUserLevelSilent(19) || !model().setCell(stage, word, v)) {
        // Refused or out of range: the cell shows the model again.
        m_fillingGrid = true;
        // Done under m_fillingGrid, because setData fires cellChanged again and would bring the
        // program straight back into this method.
        if (const auto back = model().cell(stage, word); back && item) item->setData(Qt::DisplayRole, *back);
        m_fillingGrid = false;
    }
}

// An unchanged count returns before the level check, so just leaving the box asks nothing of the
// user. A refused change puts the model's count back in the box.
void frm_MainFacePlate::onTotalSegsEntered() {
    if (m_fillingGrid || totalSegs->value() == model().stageCount()) return;
    if (!svc().security->CheckUserLevel(19)) {
        m_fillingGrid = true;
        totalSegs->setValue(model().stageCount());
        m_fillingGrid = false;
        return;
    }
    model().setStageCount(totalSegs->value());
    // The redraw reads the count back from the model, so the box shows what the model holds rather
    // than what was typed.
    redrawScheduleGrid();
}

// Returns true only when a schedule was loaded; schedButton then loads its notes as well. A
// cancel, a refusal or an unreadable file returns false before the grid and the plot are touched.
bool frm_MainFacePlate::openScheduleFile() {
    // askSchedulePath, when set, stands in for the file dialog. Its argument is false for opening
    // and true for saving.
    const QString path = askSchedulePath ? askSchedulePath(false)
                                         : svc().fileIo->openFile(QStringLiteral("Schedule Files(*.txt)|*.txt"), QStringLiteral("Open Schedule File"),
                                                                  schedulesFolder() + QStringLiteral("/Default.txt"), schedulesFolder());
    if (path.isEmpty()) return false;
    // Asked after the file is chosen, because the text passed along names the schedule.
    if (!svc().security->validateUser(17, deviceName(), QStringLiteral("Open schedule ") + scheduleBaseName(path))) return false;
    if (!loadSchedule(model(), f_curProfileName, path)) {
        critical(this, notCompatibleText());
        return false;
    }
    f_curRow = f_curCol = 1;
    redrawScheduleGrid();
    plotProfile();
    StatusBar1->showMessage(QStringLiteral("Current Schedule is: ") + scheduleBaseName(f_curProfileName));
    return true;
}

// A plain save under no file name takes the same way as Save As and asks for one. The name rule is
// applied to a newly chosen path; the path of the current file is used as it is.
void frm_MainFacePlate::saveSchedule(bool saveAs) {
    QString path = saveAs ? QString() : f_curProfileName;
    if (path.isEmpty()) {
        path = askSchedulePath ? askSchedulePath(true)
                               : svc().fileIo->saveFile(QStringLiteral("Schedules(*.txt)|*.txt"), QStringLiteral("Save Shedule as?"),
                                                        QStringLiteral("Default.txt"), schedulesFolder());
        if (path.isEmpty()) return;  // cancelled: the open file stays the current one
        if (!scheduleNameAllowed(scheduleBaseName(path))) {
            msg(QStringLiteral("10 chars max for schedule name.\r\n Please save schedule with 10 chars max."),
                msg::Information | msg::OKOnly, saveAs ? QStringLiteral("Save Schedule As") : QStringLiteral("Save Schedule"));
            return;
        }
    }
    if (!svc().security->validateUser(18, deviceName(), QStringLiteral("Saved schedule ") + scheduleBaseName(path))) return;
    // The qualifier is needed: inside this class the plain name finds the member function. An
    // empty result means the file was written.
    const QString error = astrel::saveSchedule(model(), f_curProfileName, path);
    if (!error.isEmpty()) {
        critical(this, error + QStringLiteral("\r\nSchedule file can not be saved. Check filename or disk space"));
        return;
    }
    // The schedule stays written when its notes cannot be.
    saveSchedNoteFile(f_curProfileName);
    StatusBar1->showMessage(QStringLiteral("Current Schedule is: ") + scheduleBaseName(f_curProfileName));
}

// Carries out one toolbar action. The stage and the total are read before anything changes, and
// the actions that alter stages redraw the grid only when the model reports success.
void frm_MainFacePlate::schedButton(int index) {
    profileCls& m = model();
    const int s = curStage(), total = m.stageCount();
    auto edit = [] { return svc().security->CheckUserLevel(19); };
    switch (index) {
        case NewSched:
            // The right comes first and the question second, and nothing is cleared until both are
            // passed.
            if (!svc().security->validateUser(16, deviceName(), QStringLiteral("Create new schedule"))) return;
            if (msg(QStringLiteral("Create new Schedule? This will clear the\r\ncurrent schedule from memory."),
                    msg::Information | msg::YesNo) != msg::Yes)
                return;
            m.clearProfArray();
            clearSchedNotes();
            f_curProfileName.clear();
            f_curRow = f_curCol = 1;
            redrawScheduleGrid();
            plotProfile();
            StatusBar1->showMessage(QStringLiteral("No schedule loaded."));
            return;
        case OpenSched:
            // The notes are loaded only after a schedule was really opened, so a cancel leaves the
            // present notes alone.
            if (openScheduleFile()) loadSchedNoteFile();
            return;
        case SaveSched: saveSchedule(false); return;
        case SaveSchedAs: saveSchedule(true); return;
        case CopyStage:
            if (edit()) m.copySegment(s);
            return;
        case PasteStage:
            if (edit() && m.pasteSegment(s)) redrawScheduleGrid();
            return;
        case InsertStage:
            // With 98 stages an insert still goes through; with 99 it does nothing, though the
            // level is checked first either way.
            if (edit() && total <= 98 && m.insertProfSegment(s, total)) redrawScheduleGrid();
            return;
        case DeleteStage:
            // The last remaining stage cannot be deleted, in keeping with the Total Stages box,
            // which starts at 1.
            if (!edit() || total < 2) return;
            if (const auto now = m.deleteProfSegment(s, total)) {
                // The model returns the stage to stand on after the delete. It is stored before
                // the redraw, which moves the grid to f_curRow.
                f_curRow = *now;
                redrawScheduleGrid();
            }
            return;
        case TogglePlot:
        {
            // isHidden reads the frame's own state. isVisible would also be false whenever the tab
            // itself is not on screen.
            const bool showPlot = !profGridFrame->isHidden();
            profGridFrame->setHidden(showPlot);
            profPlotFrame->setHidden(!showPlot);
            // Cell edits, pastes, inserts and deletes redraw the grid but not the plot, so the
            // plot is brought up to date when it is shown.
            if (showPlot) plotProfile();
            return;
        }
        case PrintGrid: printProfileGrid(); return;
        case ExportScheds: showExportSchedules(); return;
        case DownloadSched: startScheduleDownload(); return;
        case UploadSched: startScheduleUpload(); return;
        default: return;
    }
}

void frm_MainFacePlate::showExportSchedules() {
    if (!svc().security->validateUser(22, deviceName(), QStringLiteral("Exported Schedules"))) return;
    frmExportSched dlg(dialogOwner());
    dlg.f_curProfName = f_curProfileName;
    dlg.f_profSourceDirName = QStringLiteral("Schedules");
    dlg.f_curAdd = f_formnumber;
    // The fields above are filled in before this call, so the dialog has its file name, folder and
    // device by then.
    dlg.showTarget();
    // The size has to be settled before the move, which centres by it: a 400 by 300 dialog around
    // the point (800, 500) gets its corner at (600, 350).
    dlg.adjustSize();
    const QPoint centre = mapToGlobal(rect().center());
    dlg.move(centre - QPoint(dlg.width() / 2, dlg.height() / 2));
    dlg.exec();
}

// Titles are taken from the grid headings in the order of m_loopOfColumn, so title k belongs to
// loop k. The headings must therefore be laid out first; with no loops listed the title list is
// empty.
void frm_MainFacePlate::plotProfile() {
    QStringList titles;
    for (int k = 0; k < m_loopOfColumn.size(); ++k) titles << profGrid->horizontalHeaderItem(kFixedColumns + k)->text();
    plotSchedule(*ProfPlotx1, model(), m_loopOfColumn, titles, scheduleBaseName(f_curProfileName));
}

// Prints what the grid shows, not the model. A cell without an item becomes an empty string, so
// every row keeps as many cells as there are headings.
void frm_MainFacePlate::printGridTo(QPrinter& printer) {
    QStringList headers;
    for (int c = 0; c < profGrid->columnCount(); ++c) headers << profGrid->horizontalHeaderItem(c)->text();
    QVector<QStringList> rows;
    for (int r = 0; r < profGrid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < profGrid->columnCount(); ++c)
            cells << (profGrid->item(r, c) ? profGrid->item(r, c)->data(Qt::DisplayRole).toString() : QString());
        rows << cells;
    }
    printScheduleGrid(printer, scheduleGridHtml(headers, rows, f_curProfileName, QDateTime::currentDateTime()));
}

void frm_MainFacePlate::printProfileGrid() {
    if (profGrid->rowCount() == 0) {
        msg(QStringLiteral("There is no Schedule to print!"), msg::Question | msg::OKOnly, QStringLiteral("Print Schedule"));
        return;
    }
    // A cancelled dialog ends the print before any right is asked.
    const std::unique_ptr<QPrinter> printer = choosePrinter(dialogOwner(), QString());
    if (!printer) return;
    // The printer is held by this method, so a refusal here releases it with nothing printed.
    if (!svc().security->validateUser(23, deviceName(), QStringLiteral("Printed schedule ") + f_curProfileName)) return;
    printGridTo(*printer);
}
