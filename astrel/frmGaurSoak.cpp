/*
 * Edits schedule settings that lie outside the plain step table, in one dialog with three uses:
 * the wait conditions of one stage, the soak bands per loop, and loop profiling with auto start.
 * The constructor builds the widgets for all three; openFor then hides the tabs not needed and
 * fills the rest from the profileCls model. Handlers check the edit level, write to the model and
 * put the stored value back when an entry is refused. m_filling is set while the program fills
 * widgets, so that handlers testing it ignore those changes. The auto start fields differ: they
 * collect in m_asValues until done() writes them.
 */
#include "astrel/frmGaurSoak.h"

#include "astrel/ScheduleOptions.h"
#include "astrel/profileCls.h"
#include "comms/ControllerType.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Services.h"
#include "platform/widgets/InstrNumberBox.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/UserCheck.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace astrel;

namespace {
constexpr int kListWidthTw = 7440;
profileCls& model() { return *svc().profile; }
bool mayEdit() { return svc().security->CheckUserLevel(19); }
bool mayEditSilent() { return svc().security->CheckUserLevelSilent(19); }
// An index outside 0 to kDevices - 1 gives false, and the range test comes first so that
// controllerType is not read out of bounds.
bool isQuillonSm(int16_t device) {
    return device >= 0 && device < kDevices &&
           svc().ctrlData->controllerType[device] == static_cast<int16_t>(ControllerType::QuillonSM);
}
// QTableWidget returns null for a cell that was never given an item, so one is made on first use;
// the grid then owns it.
QTableWidgetItem* cellOf(QTableWidget* g, int row) {
    QTableWidgetItem* item = g->item(row, 0);
    if (!item) g->setItem(row, 0, item = new QTableWidgetItem);
    return item;
}
}  // namespace

// The child widgets are deleted later, by the base class destructor, when m_filling, m_bandLoop
// and the other members are already gone. This call comes while both still exist, so no handler is
// left to run on destroyed members.
frmGaurSoak::~frmGaurSoak() { frame::silenceChildren(*this); }

frmGaurSoak::frmGaurSoak(int stage, QWidget* owner) : QDialog(owner), m_stage(stage) {
    setObjectName(QStringLiteral("frmGaurSoak"));
    frame::set(*this, frame::Close, frame::Border::Fixed);
    setWindowTitle(QStringLiteral("Wait For Events"));
    setModal(true);
    setFixedSize(twips::toPx(kWidthTw), twips::toPx(kHeightTw));

    eventsTab = new QTabWidget;
    eventsTab->setObjectName(QStringLiteral("eventsTab"));
    loopList = makeList(QStringLiteral("Select Loops for Wait"));
    monList = makeList(QStringLiteral("Select Monitor Points for Wait"));
    digiList = makeList(QStringLiteral("Select Digital Inputs for Wait"));
    deltaList = makeList(QStringLiteral("Select Delta Points for Wait"));
    loopsProfileList = makeList(QStringLiteral("Select Loops Not To Profile"));
    loopList->setObjectName(QStringLiteral("loopList"));
    monList->setObjectName(QStringLiteral("monList"));
    digiList->setObjectName(QStringLiteral("digiList"));
    deltaList->setObjectName(QStringLiteral("deltaList"));
    loopsProfileList->setObjectName(QStringLiteral("loopsProfileList"));
    // The order of the addTab calls fixes the tab indices, which must agree with LoopTab,
    // MonitorTab and the other constants used in openFor. The captions matter as well, since
    // tabClicked compares them.
    eventsTab->addTab(loopList, QStringLiteral("Loop"));
    eventsTab->addTab(monList, QStringLiteral("Monitor"));
    eventsTab->addTab(digiList, QStringLiteral("Digital"));
    eventsTab->addTab(deltaList, QStringLiteral("Delta"));
    eventsTab->addTab(loopsProfileList, QStringLiteral("Profiling"));

    gsGrid = new QTableWidget(0, 1);
    gsGrid->setObjectName(QStringLiteral("gsGrid"));
    gsGrid->horizontalHeader()->hide();
    eventsTab->addTab(gsGrid, QStringLiteral("Guar Soak"));

    auto* asPage = new QWidget;
    auto* asLayout = new QVBoxLayout(asPage);
    auto* asTop = new QHBoxLayout;
    asTop->addWidget(new QLabel(QStringLiteral("Auto Start Profile")));
    asCombo = new QComboBox;
    asCombo->setObjectName(QStringLiteral("asCombo"));
    asCombo->addItems(autoStartModeNames());
    asTop->addWidget(asCombo);
    asTop->addStretch();
    asLayout->addLayout(asTop);
    // One row per auto start field. The row number also indexes autoStartFields() and m_asValues,
    // so all three must keep the same order.
    asGrid = new QTableWidget(static_cast<int>(autoStartFields().size()), 1);
    asGrid->setObjectName(QStringLiteral("asGrid"));
    asGrid->horizontalHeader()->hide();
    asLayout->addWidget(asGrid);
    eventsTab->addTab(asPage, QStringLiteral("Auto Start"));

    waitSpHeadLab = new QLabel(QStringLiteral("Wait SP:"));
    deltaSpHeadLab = new QLabel(QStringLiteral("Delta SP:"));
    waitSPX1 = new InstrNumberBox;
    deltaSpX1 = new InstrNumberBox;
    waitSPX1->setObjectName(QStringLiteral("waitSPX1"));
    deltaSpX1->setObjectName(QStringLiteral("deltaSpX1"));
    for (InstrNumberBox* b : {waitSPX1, deltaSpX1}) {
        b->setPrecision(1);  // the download keeps one decimal
        b->setValueMin(-kWaitSpLimit);
        b->setValueMax(kWaitSpLimit);
    }
    waitModeCombo = new QComboBox;
    waitModeCombo->setObjectName(QStringLiteral("waitModeCombo"));
    waitModeCombo->addItems(waitModeNames());
    doneBtn = new QPushButton(QStringLiteral("Done"));
    doneBtn->setObjectName(QStringLiteral("doneBtn"));
    // Push buttons in a QDialog are auto-default, so without this, Enter typed into an entry could
    // press Done and close the window.
    doneBtn->setAutoDefault(false);

    auto* below = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{waitSpHeadLab, waitSPX1, waitModeCombo, deltaSpHeadLab, deltaSpX1}) {
        below->addWidget(w);
        // Hidden until openFor or tabClicked shows the ones that suit the tab.
        w->setVisible(false);
    }
    below->addStretch();
    below->addWidget(doneBtn);
    auto* v = new QVBoxLayout(this);
    v->addWidget(eventsTab, 1);
    v->addLayout(below);

    // The lists are filled and ticked from the schedule by the program: only a user's tick edits it.
    for (QTreeWidget* list : {loopList, monList, digiList, deltaList, loopsProfileList})
        connect(UserCheck::install(list), &UserCheck::toggled, this,
                [this, list](const QPersistentModelIndex& at) { onListTicked(bitListOf(list), list->topLevelItem(at.row())); });
    // beginEdit raises a flag that onSpEntered lowers, so losing the focus after a commit does not
    // enter the same value a second time.
    connect(waitSPX1, &InstrNumberBox::beginEdit, this, [this] { m_waitSpEdited = true; });
    connect(deltaSpX1, &InstrNumberBox::beginEdit, this, [this] { m_deltaSpEdited = true; });
    connect(waitSPX1, &InstrNumberBox::commit, this, [this] { onSpEntered(waitSPX1, stp::WaitSp); });
    connect(deltaSpX1, &InstrNumberBox::commit, this, [this] { onSpEntered(deltaSpX1, stp::DeltaSp); });
    // Leaving an entry after typing into it counts as entering the value.
    connect(waitSPX1, &InstrNumberBox::focusLost, this, [this] {
        if (m_waitSpEdited) onSpEntered(waitSPX1, stp::WaitSp);
    });
    connect(deltaSpX1, &InstrNumberBox::focusLost, this, [this] {
        if (m_deltaSpEdited) onSpEntered(deltaSpX1, stp::DeltaSp);
    });
    // activated reports a user's choice and not a setCurrentIndex call, which currentIndexChanged
    // would also report.
    connect(waitModeCombo, &QComboBox::activated, this, &frmGaurSoak::onWaitModeChosen);
    connect(asCombo, &QComboBox::activated, this, &frmGaurSoak::onAsComboChosen);
    connect(gsGrid, &QTableWidget::cellChanged, this, &frmGaurSoak::onBandChanged);
    connect(asGrid, &QTableWidget::cellChanged, this, &frmGaurSoak::onAsCellChanged);
    connect(eventsTab, &QTabWidget::tabBarClicked, this, &frmGaurSoak::tabClicked);
    connect(doneBtn, &QPushButton::clicked, this, &QDialog::accept);
}

QTreeWidget* frmGaurSoak::makeList(const QString& header) {
    auto* w = new QTreeWidget;
    w->setRootIsDecorated(false);
    w->setHeaderLabels({header});
    w->setColumnWidth(0, twips::toPx(kListWidthTw));
    return w;
}

// The bit number is kept in UserRole, so handlers find it without relying on the row. Setting a
// check state is what makes the box appear; the checkable flag alone does not.
void frmGaurSoak::addItem(QTreeWidget* list, const QString& name, int bit) {
    auto* item = new QTreeWidgetItem({name});
    item->setData(0, Qt::UserRole, bit);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    list->addTopLevelItem(item);
}

// Ties a list to the schedule word whose bits it shows. The not-profiled word belongs to the whole
// schedule and is read at stage 0, while the wait words belong to m_stage. A list that matches
// none of the tests is treated as the loop list.
frmGaurSoak::BitList frmGaurSoak::bitListOf(const QTreeWidget* list) const {
    if (list == monList) return {monList, stp::WaitPoints, m_stage};
    if (list == digiList) return {digiList, stp::WaitInputs, m_stage};
    if (list == deltaList) return {deltaList, stp::WaitDeltas, m_stage};
    if (list == loopsProfileList) return {loopsProfileList, hdr::LoopsNotProfiled, 0};
    return {loopList, stp::WaitLoops, m_stage};
}

// Sets the ticks again from the stored word, which makes this both the first fill and the undo for
// a refused tick. A bit that wordBit cannot give shows as unticked.
void frmGaurSoak::tickFromWord(const BitList& b) {
    m_filling = true;
    for (int i = 0; i < b.list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = b.list->topLevelItem(i);
        const bool on = wordBit(model(), b.word, b.stage, item->data(0, Qt::UserRole).toInt()).value_or(false);
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

// Call it once on a new dialog: the fill methods append to the lists and to the band grid without
// clearing them, and tabs are hidden here but not shown again.
void frmGaurSoak::openFor(Opening how, int16_t device) {
    const bool sm = isQuillonSm(device);
    switch (how) {
        case WaitFor:
            setWindowTitle(QStringLiteral("Wait For Events"));
            for (int t : {ProfilingTab, GuarSoakTab, AutoStartTab}) eventsTab->setTabVisible(t, false);
            fillWaitLists(device);
            m_filling = true;
            waitSPX1->setValue(model().profileDataArray(stp::WaitSp, m_stage));
            m_filling = false;
            selectWaitMode();
            // A QuillonSM device gets the wait setpoint alone, without the wait mode choice and
            // without the Delta tab.
            if (!sm) {
                showWaitSpControls(true);
            } else {
                showWaitSpControls(false);
                waitSpHeadLab->setVisible(true);
                waitSPX1->setVisible(true);
                eventsTab->setTabVisible(DeltaTab, false);
            }
            // tabClicked reads this to decide whether the wait mode choice may show.
            CurrAdd = device;
            break;
        case GuarSoak:
            setWindowTitle(QStringLiteral("Gaur Soak Setpoints"));
            for (int t : {LoopTab, MonitorTab, DigitalTab, DeltaTab, ProfilingTab, AutoStartTab}) eventsTab->setTabVisible(t, false);
            eventsTab->setCurrentIndex(GuarSoakTab);
            fillGuarSoakGrid(device);
            showWaitSpControls(false);
            break;
        case LoopsAutoStart:
            setWindowTitle(QStringLiteral("Loops Profiling/Auto Start"));
            for (int t : {LoopTab, MonitorTab, DigitalTab, DeltaTab, GuarSoakTab}) eventsTab->setTabVisible(t, false);
            eventsTab->setCurrentIndex(ProfilingTab);
            fillLoopsNotProfiled(device);
            fillAutoStartGrid();
            showWaitSpControls(false);
            if (sm) {
                // The tab selected above is hidden for this controller type, so the selection
                // moves to the one that remains.
                eventsTab->setTabVisible(ProfilingTab, false);
                eventsTab->setCurrentIndex(AutoStartTab);
            }
            break;
    }
}

// The delta pair is hidden whatever the argument, because it belongs to the Delta tab and
// tabClicked brings it up there.
void frmGaurSoak::showWaitSpControls(bool visible) {
    waitSpHeadLab->setVisible(visible);
    waitSPX1->setVisible(visible);
    waitModeCombo->setVisible(visible);
    deltaSpHeadLab->setVisible(false);
    deltaSpX1->setVisible(false);
}

void frmGaurSoak::fillWaitLists(int16_t device) {
    m_filling = true;
    for (const ListedTag& t : listedLoops(device)) {
        // Tag numbers start at 1 and bits at 0, so loop 3 uses bit 2.
        addItem(loopList, t.name, t.number - 1);
        addItem(deltaList, t.name, t.number - 1);
    }
    for (const ListedTag& t : listedPoints(device)) addItem(monList, t.name, t.number - 1);
    if (device >= 0 && device < kDevices) {
        const ctrlDataCls& c = *svc().ctrlData;
        // The configured count is held to 0 to 16: a stored 20 lists 16 inputs and a stored -1
        // lists none. Inputs count from 0 here, so the index is already the bit number.
        const int inputs = std::clamp<int>(c.devSetup[device][3], 0, 16);
        for (int i = 0; i < inputs; ++i) addItem(digiList, c.diNames[device][i], i);
    }
    m_filling = false;
    // The ticks come after the items, because tickFromWord walks the items already in the list.
    for (QTreeWidget* list : {loopList, monList, digiList, deltaList}) tickFromWord(bitListOf(list));
    eventsTab->setCurrentIndex(LoopTab);
}

void frmGaurSoak::fillGuarSoakGrid(int16_t device) {
    const commsCls& c = *svc().comms;
    m_filling = true;
    QStringList names;
    for (const ListedTag& t : listedLoops(device)) {
        const int r = gsGrid->rowCount();
        gsGrid->insertRow(r);
        // Maps a grid row to its loop number, as the two need not match. If loops 1, 2 and 5 are
        // listed, row 2 stands for loop 5.
        m_bandLoop << t.number;
        names << t.name;
        const int decimals = scalingCls::retAstrelDecPos(c.tag(tagcol::ScaleFactor, t.row).toDouble());
        QTableWidgetItem* item = cellOf(gsGrid, r);
        // The decimals and limits stay with the cell, so onBandChanged can check an entry without
        // going back to the tag table.
        item->setData(Qt::UserRole, decimals);
        item->setData(Qt::UserRole + 1, c.tag(tagcol::LowLimit, t.row).toDouble());
        item->setData(Qt::UserRole + 2, c.tag(tagcol::HighLimit, t.row).toDouble());
        // The band of a loop lies as many words after LoopsNotProfiled as its number: loop 3 reads
        // LoopsNotProfiled + 3, at stage 0.
        item->setText(QString::number(model().profileDataArray(hdr::LoopsNotProfiled + t.number, 0), 'f', decimals));
    }
    gsGrid->setVerticalHeaderLabels(names);
    gsGrid->setColumnWidth(0, 22 * gsGrid->fontMetrics().averageCharWidth());
    m_filling = false;
}

void frmGaurSoak::fillLoopsNotProfiled(int16_t device) {
    m_filling = true;
    for (const ListedTag& t : listedLoops(device)) addItem(loopsProfileList, t.name, t.number - 1);
    m_filling = false;
    tickFromWord(bitListOf(loopsProfileList));
}

void frmGaurSoak::fillAutoStartGrid() {
    QStringList captions;
    for (const AutoStartField& f : autoStartFields()) captions << f.caption;
    asGrid->setVerticalHeaderLabels(captions);
    asGrid->setColumnWidth(0, 22 * asGrid->fontMetrics().averageCharWidth());
    // A working copy; edits change it alone until done() writes it back.
    m_asValues = autoStart(model());
    showAutoStartValues();
    selectAutoStartMode();
}

void frmGaurSoak::selectAutoStartMode() {
    m_filling = true;
    const double mode = model().profileDataArray(hdr::AutoStartMode, 0);
    // Selects a mode just for the whole numbers 0, 1 and 2. A stored 1.5 or 7 leaves the box
    // without a selection instead of showing a wrong mode.
    asCombo->setCurrentIndex(mode >= 0 && mode <= 2 && mode == static_cast<int>(mode) ? static_cast<int>(mode) : -1);
    m_filling = false;
}

void frmGaurSoak::showAutoStartValues() {
    m_filling = true;
    for (int r = 0; r < asGrid->rowCount(); ++r) cellOf(asGrid, r)->setText(QString::number(m_asValues[r]));
    m_filling = false;
}

void frmGaurSoak::selectWaitMode() {
    m_filling = true;
    // With no mode to show, -1 leaves the box blank.
    waitModeCombo->setCurrentIndex(waitMode(model(), m_stage).value_or(-1));
    m_filling = false;
}

// The box has already changed when this runs, so a refusal by the user level or by setWordBit is
// undone by reading the whole list again.
void frmGaurSoak::onListTicked(const BitList& b, QTreeWidgetItem* item) {
    if (!item) return;
    if (!mayEdit()) return tickFromWord(b);
    const bool on = item->checkState(0) == Qt::Checked;
    if (!setWordBit(model(), b.word, b.stage, item->data(0, Qt::UserRole).toInt(), on)) tickFromWord(b);
}

void frmGaurSoak::onSpEntered(InstrNumberBox* box, int word) {
    (box == waitSPX1 ? m_waitSpEdited : m_deltaSpEdited) = false;
    if (m_filling) return;
    const double stored = model().profileDataArray(word, m_stage);
    // An unchanged value returns before the edit level is checked, so merely leaving the entry
    // does not ask for rights.
    if (box->value() == stored) return;
    if (!mayEdit() || !setStageSetpoint(model(), word, m_stage, box->value())) {
        // Puts the stored value back, with m_filling set so that the correction is not taken for a
        // new entry.
        m_filling = true;
        box->setValue(stored);
        m_filling = false;
    }
}

void frmGaurSoak::onWaitModeChosen(int index) {
    if (m_filling) return;
    if (!mayEditSilent() || !setWaitMode(model(), m_stage, index)) selectWaitMode();
}

void frmGaurSoak::onBandChanged(int row, int column) {
    // The filling test also covers setData and setText, which both raise cellChanged for an item
    // in the grid.
    if (m_filling || column != 0 || row < 0 || row >= m_bandLoop.size()) return;
    const int loop = m_bandLoop[row];
    QTableWidgetItem* item = cellOf(gsGrid, row);
    const int decimals = item->data(Qt::UserRole).toInt();
    bool ok = false;
    const double v = item->text().trimmed().toDouble(&ok);
    const double low = item->data(Qt::UserRole + 1).toDouble(), high = item->data(Qt::UserRole + 2).toDouble();
    // Refused, no number or outside the loop's limits: the stored band comes back.
    if (ok && mayEditSilent() && valueFits(v, low, high, decimals)) model().setProfileDataArray(hdr::LoopsNotProfiled + loop, 0, v);
    // Runs for accepted entries too, which brings them to the loop's decimals: with one decimal,
    // "2.50" comes back as "2.5" once stored.
    m_filling = true;
    item->setText(QString::number(model().profileDataArray(hdr::LoopsNotProfiled + loop, 0), 'f', decimals));
    m_filling = false;
}

void frmGaurSoak::onAsComboChosen(int index) {
    if (m_filling) return;
    if (mayEditSilent() && index >= 0 && index <= 2) {
        // The mode goes to the model at once, unlike the fields in the grid below it, which wait
        // for done().
        model().setProfileDataArray(hdr::AutoStartMode, 0, index);
        return;
    }
    selectAutoStartMode();
}

void frmGaurSoak::onAsCellChanged(int row, int column) {
    if (m_filling || column != 0 || row < 0 || row >= static_cast<int>(m_asValues.size())) return;
    if (!mayEditSilent()) {
        // Without the edit level the whole working copy returns to the stored values, so done()
        // then writes back what is already there.
        m_asValues = autoStart(model());
        return showAutoStartValues();
    }
    bool ok = false;
    const int v = cellOf(asGrid, row)->text().trimmed().toInt(&ok);
    const AutoStartField& f = autoStartFields()[row];
    // A value outside the field's range is refused; the cell shows the last accepted one.
    if (ok && v >= f.low && v <= f.high) m_asValues[row] = v;
    // Rewrites the cells from the working copy, so text such as "abc" turns back into the last
    // accepted number.
    showAutoStartValues();
}

void frmGaurSoak::tabClicked(int index) {
    // A click beside the tabs gives index -1 and an empty caption, which matches no branch. The
    // Profiling, Guar Soak and Auto Start captions match none either, so the entries stay as
    // openFor left them.
    const QString t = eventsTab->tabText(index);
    const bool sm = isQuillonSm(CurrAdd);
    if (t == QLatin1String("Loop") || t == QLatin1String("Monitor")) {
        waitSpHeadLab->setVisible(true);
        waitSPX1->setVisible(true);
        waitModeCombo->setVisible(!sm);
        deltaSpHeadLab->setVisible(false);
        deltaSpX1->setVisible(false);
    } else if (t == QLatin1String("Digital")) {
        for (QWidget* w : std::initializer_list<QWidget*>{waitSpHeadLab, waitSPX1, waitModeCombo, deltaSpHeadLab, deltaSpX1}) w->setVisible(false);
    } else if (t == QLatin1String("Delta")) {
        waitSpHeadLab->setVisible(false);
        waitSPX1->setVisible(false);
        waitModeCombo->setVisible(false);
        deltaSpHeadLab->setVisible(true);
        deltaSpX1->setVisible(true);
        m_filling = true;
        // openFor loads the wait setpoint but not this one, so the stored delta is read when its
        // tab is clicked.
        deltaSpX1->setValue(model().profileDataArray(stp::DeltaSp, m_stage));
        m_filling = false;
    }
}

// QDialog sends accept and reject through done, so the Done button, Escape and the close box all
// save the auto start fields. The tab test matters because m_asValues is loaded just for the
// LoopsAutoStart use; in the other two the tab is hidden, and writing would replace the stored
// fields with values that were not read from the schedule.
void frmGaurSoak::done(int r) {
    if (eventsTab->isTabVisible(AutoStartTab)) setAutoStart(model(), m_asValues);
    QDialog::done(r);
}
