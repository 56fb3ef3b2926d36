/*
 * Edits the software device alarms in a table, with a group of controls that shows one selected
 * alarm at a time. setupAlmGrid loads the alarms into the working set `work`, and each control's
 * handler changes the selected entry of `work` and its grid cell together. The running alarm
 * settings are replaced only by saveAlarms, while export and print use the grid and so include
 * edits not yet saved. m_loading is raised whenever code rather than the user fills the controls,
 * so that the handlers ignore the signals this causes.
 */
#include "alarms/frmUserAlms.h"

#include "alarms/GridExport.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Clock.h"
#include "core/MMsgBoxPos.h"
#include "core/NameLimits.h"
#include "core/PrintChoice.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "core/fileIoCls.h"
#include "platform/files/TextFile.h"
#include "platform/peripherals/Printing.h"
#include "platform/widgets/GridFit.h"
#include "platform/widgets/Latin1Guard.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/NameWidth.h"
#include "platform/widgets/SnapBackSize.h"
#include "platform/widgets/Twips.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <limits>

namespace {
constexpr int kCols = 7;  // the alarm number, then the six data columns

QLabel* blueLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(p);
    return l;
}

// Shared by fillRow and the change handlers, so a number looks the same in the grid whether it was
// loaded or just edited.
QString numberText(double v) { return textfile::fromDouble(v); }
}  // namespace

// Done in the destructor's body, while the form's own members still exist; the child widgets are
// deleted later, by the QObject base.
frmUserAlms::~frmUserAlms() { frame::silenceChildren(*this); }

frmUserAlms::frmUserAlms()
    : MdiChild(QStringLiteral("Software Device Alarms"), QStringLiteral("userAlarms"), QStringLiteral("mnuDeviceAlarms"),
               QStringLiteral("frmUserAlms - Form_QueryUnload")) {
    setObjectName(QStringLiteral("frmUserAlms"));
    frame::set(*this, frame::Close | frame::Minimise);
    auto* body = new QWidget;
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    Toolbar1 = new QToolBar(body);
    const QStyle* st = style();
    buttons[0] = Toolbar1->addAction(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save Alarms"));
    buttons[1] = Toolbar1->addAction(st->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("Export Alarms"));
    buttons[2] = Toolbar1->addAction(st->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Print Alarms"));
    lay->addWidget(Toolbar1);

    almFrame = new QGroupBox(QStringLiteral("Alarm Settings"), body);
    QPalette fp = almFrame->palette();
    fp.setColor(QPalette::WindowText, Qt::blue);
    almFrame->setPalette(fp);
    auto* g = new QGridLayout(almFrame);
    tagSelect = new QComboBox(almFrame);
    tagSelect->setMinimumWidth(twips::toPx(3000));
    almType = new QComboBox(almFrame);
    almType->addItems({QStringLiteral("Low"), QStringLiteral("High")});
    almActiveChk = new QCheckBox(almFrame);
    almMessTxt = new QLineEdit(almFrame);
    almMessTxt->setMaxLength(25);
    // The file separates its fields by commas: none gets in, typed or pasted.
    almMessTxt->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,]*")), almMessTxt));
    latin1::guard(almMessTxt);
    almSP = new QDoubleSpinBox(almFrame);
    almDb = new QDoubleSpinBox(almFrame);
    // Without keyboard tracking valueChanged waits until the entry is finished, so typing 125
    // stores 125 once and does not pass 1 and 12 through the handlers and their rights check.
    for (QDoubleSpinBox* b : {almSP, almDb}) b->setKeyboardTracking(false);
    g->addWidget(blueLabel(QStringLiteral("Tag Name:"), almFrame), 0, 0);
    g->addWidget(blueLabel(QStringLiteral("Alarm Type:"), almFrame), 0, 1);
    g->addWidget(tagSelect, 1, 0);
    g->addWidget(almType, 1, 1);
    auto* active = new QHBoxLayout;
    active->addWidget(almActiveChk);
    active->addWidget(blueLabel(QStringLiteral("Alarm Active:"), almFrame));
    active->addStretch(1);
    g->addLayout(active, 1, 2);
    g->addWidget(blueLabel(QStringLiteral("Alarm Message:"), almFrame), 2, 0);
    g->addWidget(blueLabel(QStringLiteral("Alarm SP"), almFrame), 2, 1);
    g->addWidget(blueLabel(QStringLiteral("Alarm DB:"), almFrame), 2, 2);
    g->addWidget(almMessTxt, 3, 0);
    g->addWidget(almSP, 3, 1);
    g->addWidget(almDb, 3, 2);
    lay->addWidget(almFrame);

    // The grid has one fixed row per alarm, so a row number is the alarm's index in `work`;
    // selectAlarm and the cell updates depend on this.
    almSetGrid = new QTableWidget(kSoftAlarms, kCols, body);
    almSetGrid->setHorizontalHeaderLabels({QStringLiteral("Alm#"), QStringLiteral("Status"), QStringLiteral("Tagname"), QStringLiteral("Alm Type"),
                                           QStringLiteral("Setpoint"), QStringLiteral("Deadband"), QStringLiteral("Alarm Message")});
    almSetGrid->verticalHeader()->hide();
    almSetGrid->verticalHeader()->setDefaultSectionSize(twips::toPx(15 * 20));
    almSetGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    almSetGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    almSetGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[kCols] = {5, 5, 20, 10, 9, 9, 21};
    for (int c = 0; c < kCols; ++c) almSetGrid->setColumnWidth(c, columnPx(*almSetGrid, widths[c]));
    // Any tag name shows whole, whatever its letters.
    almSetGrid->setColumnWidth(2, std::max(almSetGrid->columnWidth(2), namewidth::px(almSetGrid->fontMetrics(), namelimits::kTag) + 10));
    gridfit::showAllColumns(*almSetGrid);
    lay->addWidget(almSetGrid, 1);
    StatusBar = new QStatusBar(body);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->addWidget(new QLabel(QStringLiteral("Status"), StatusBar), 1);
    lay->addWidget(StatusBar);
    setWidget(body);
    new SnapBackSize(this, QSize(twips::toPx(9645), twips::toPx(6480)));

    // Runs before the signals are connected, so filling the controls calls no handler. A
    // KestovaError is logged and the window is still built.
    try {
        setupAlmGrid();
    } catch (const KestovaError& e) {
        svc().error->writeErrorLog(QStringLiteral("frmUserAlms - Form_Load"), e.failure());
    }

    connect(almSetGrid, &QTableWidget::cellClicked, this, [this](int row, int) { selectAlarm(row); });
    connect(tagSelect, &QComboBox::currentIndexChanged, this, &frmUserAlms::tagChosen);
    connect(almType, &QComboBox::currentIndexChanged, this, &frmUserAlms::typeChosen);
    // Uses clicked, which only a user action emits. showSelected sets this box from code, and
    // enableClicked has no m_loading test that would filter out such a change.
    connect(almActiveChk, &QCheckBox::clicked, this, &frmUserAlms::enableClicked);
    connect(almSP, &QDoubleSpinBox::valueChanged, this, &frmUserAlms::setpointChanged);
    connect(almDb, &QDoubleSpinBox::valueChanged, this, &frmUserAlms::deadbandChanged);
    connect(almMessTxt, &QLineEdit::editingFinished, this, &frmUserAlms::messageDone);
    // Return also finishes the edit, so the message is stored by messageDone while the focus moves
    // on to the setpoint.
    connect(almMessTxt, &QLineEdit::returnPressed, this, [this] { almSP->setFocus(); });
    connect(buttons[0], &QAction::triggered, this, &frmUserAlms::saveAlarms);
    connect(buttons[1], &QAction::triggered, this, &frmUserAlms::exportAlmFile);
    connect(buttons[2], &QAction::triggered, this, &frmUserAlms::printAlmGrid);
}

// Fills the tag list first, then the working set and the grid, and last the controls, because
// showSelected looks up its tag in the finished list.
void frmUserAlms::setupAlmGrid() {
    Services& s = svc();
    m_loading = true;
    // One entry per named tag of every switched-on device; the entry's data is its row.
    for (int d = 0; d < kDevices; ++d) {
        // Tags of a switched-off device are left out of the list, though an alarm already tied to
        // one still shows its name in the grid.
        if (!s.ctrlData->controllerOn[d]) continue;
        const int first = s.ctrlData->valPos[d];
        for (int r = first; r < first + kTagsPerDevice && r < kTagRows; ++r) {
            const QString name = s.comms->tag(tagcol::TagName, r).toString();
            // Skipped devices and unnamed tags make list positions differ from tag rows. If only
            // rows 0 and 2 have names, the entries are 0 and 1 with the data 0 and 2; almTagIndex
            // holds the first kind of number and almArrayPos the second.
            if (!name.isEmpty()) tagSelect->addItem(name, r);
        }
    }
    work = s.alarm->softAlarms;
    for (int i = 0; i < kSoftAlarms; ++i) {
        // The stored row is checked before it is used as an index. A row out of range or without a
        // name gives the "not assigned" text in the grid, and the alarm's own record is not
        // altered.
        const int row = work[i].almArrayPos;
        const QString name = row >= 0 && row < kTagRows ? s.comms->tag(tagcol::TagName, row).toString() : QString();
        fillRow(i, name.isEmpty() ? QStringLiteral("Tag name not assigned") : name);
    }
    selected = 0;
    showSelected();
    m_loading = false;
}

// Creates all the items of a row, which the table then owns. The change handlers use item()
// without a null test, so every row has to pass through here first, and the order of the cells has
// to match both the headings and the column numbers in those handlers.
void frmUserAlms::fillRow(int i, const QString& tagText) {
    const SoftAlarm& a = work[i];
    const QString cells[kCols] = {QString::number(i + 1),
                                  a.almEnabled != 0 ? QStringLiteral("On") : QStringLiteral("Off"),
                                  tagText,
                                  a.almType != 0 ? QStringLiteral("High Alarm") : QStringLiteral("Low Alarm"),
                                  numberText(a.almSP),
                                  numberText(a.almDb),
                                  a.almMess};
    for (int c = 0; c < kCols; ++c) almSetGrid->setItem(i, c, new QTableWidgetItem(cells[c]));
}

// Fits the two number boxes to a tag: its limits become the range and its scale factor sets the
// decimals. Changing decimals or range can alter a box's value and emit valueChanged, so callers
// raise m_loading first and set the values again afterwards.
void frmUserAlms::applyRangeRule(int tagRow) {
    const commsCls& c = *svc().comms;
    // These defaults apply when there is no valid tag row. The range also stays in force when a
    // limit is not a number or the low one is not below the high one: limits of 0 and 150 are
    // used, 50 and 50 are not.
    double lo = -1e9, hi = 1e9;
    int decimals = 0;
    if (tagRow >= 0 && tagRow < kTagRows) {
        bool okLo = false, okHi = false;
        const double l = c.tag(tagcol::LowLimit, tagRow).toDouble(&okLo), h = c.tag(tagcol::HighLimit, tagRow).toDouble(&okHi);
        if (okLo && okHi && l < h) lo = l, hi = h;
        decimals = scalingCls::retLoopDecPos(c.tag(tagcol::ScaleFactor, tagRow).toDouble());
    }
    for (QDoubleSpinBox* b : {almSP, almDb}) {
        // The decimals come first because QDoubleSpinBox rounds its limits to the decimals it has
        // at that moment; with 0 decimals a limit of 0.25 would be rounded to 0.
        b->setDecimals(decimals);
        b->setRange(lo, hi);
    }
}

// Loads the controls from the selected alarm. It also serves to undo a refused edit, since `work`
// still holds the value from before.
void frmUserAlms::showSelected() {
    const SoftAlarm& a = work[selected];
    // The earlier state is restored instead of simply cleared, because setupAlmGrid calls this
    // with m_loading already raised and needs it to stay so until it has finished.
    const bool was = m_loading;
    m_loading = true;
    // A position outside the present list selects nothing; tagChosen ignores the resulting -1.
    tagSelect->setCurrentIndex(a.almTagIndex >= 0 && a.almTagIndex < tagSelect->count() ? a.almTagIndex : -1);
    almType->setCurrentIndex(a.almType == 1 ? 1 : 0);
    almMessTxt->setText(a.almMess);
    // The range has to fit this alarm before its values are set. With the previous tag's range of
    // 0 to 100 still in place, a setpoint of 250 would show as 100.
    applyRangeRule(a.almArrayPos);
    almSP->setValue(a.almSP);
    almDb->setValue(a.almDb);
    almActiveChk->setChecked(a.almEnabled != 0);
    m_loading = was;
}

// A number outside the alarms falls back to the first one, so `selected` can be used as an index
// without further checks.
void frmUserAlms::selectAlarm(int alarm) {
    selected = alarm >= 0 && alarm < kSoftAlarms ? alarm : 0;
    showSelected();
}

// Asked on every edit, after the handler's m_loading test where it has one. The reset through
// showSelected raises m_loading, so the signals it causes end in the handlers and do not lead back
// here.
bool frmUserAlms::mayEdit() {
    if (svc().security->CheckUserLevelSilent(89)) return true;
    showSelected();  // refused: the controls go back to the stored values, silently
    return false;
}

// Ties the selected alarm to another tag, storing both the tag's row and its list position, and
// refits the number boxes to that tag.
void frmUserAlms::tagChosen(int index) {
    if (m_loading || index < 0 || !mayEdit()) return;
    SoftAlarm& a = work[selected];
    a.almArrayPos = static_cast<int16_t>(tagSelect->itemData(index).toInt());
    a.almTagIndex = static_cast<int16_t>(index);
    // The new range may round or clamp the boxes and so emit valueChanged; with m_loading raised,
    // setpointChanged and deadbandChanged do not take that for a user's edit.
    m_loading = true;
    const double sp = almSP->value(), db = almDb->value();
    applyRangeRule(a.almArrayPos);
    almSP->setValue(sp);
    almDb->setValue(db);
    m_loading = false;
    almSetGrid->item(selected, 2)->setText(tagSelect->itemText(index));
}

void frmUserAlms::typeChosen(int index) {
    if (m_loading || index < 0 || !mayEdit()) return;
    // The list index is the stored type: 0 for Low and 1 for High, in the order the constructor
    // adds them.
    work[selected].almType = static_cast<int16_t>(index);
    almSetGrid->item(selected, 3)->setText(index != 0 ? QStringLiteral("High Alarm") : QStringLiteral("Low Alarm"));
}

// Refuses any click while the selected alarm is active, whichever way the box was switched. The
// state comes from the running alarm system and not from `work`, so it is current even when the
// window has been open for a while.
void frmUserAlms::enableClicked(bool checked) {
    const auto& state = svc().alarm->alarmState[selected];
    if (state[0] || state[1]) {
        // The click has already changed the box, so it is put back before the message appears.
        showSelected();
        msgBoxPos(QStringLiteral("Current alarm is active in system and can not\r\nbe disabled until cleared."), msg::Information | msg::OKOnly,
                  QStringLiteral("Alarm Active"), this);
        return;
    }
    if (!mayEdit()) return;
    work[selected].almEnabled = checked ? 1 : 0;
    almSetGrid->item(selected, 1)->setText(checked ? QStringLiteral("On") : QStringLiteral("Off"));
}

void frmUserAlms::setpointChanged(double v) {
    if (m_loading || !mayEdit()) return;
    work[selected].almSP = v;
    almSetGrid->item(selected, 4)->setText(numberText(v));
}

void frmUserAlms::deadbandChanged(double v) {
    if (m_loading || !mayEdit()) return;
    work[selected].almDb = v;
    almSetGrid->item(selected, 5)->setText(numberText(v));
}

// Runs when the message edit is finished, not on each key, so the grid cell changes once per edit.
void frmUserAlms::messageDone() {
    if (m_loading || !mayEdit()) return;
    QString text = almMessTxt->text();
    // The validator guards what is typed or pasted; removing commas here as well keeps the rule
    // for the stored text itself, whatever way it got into the box.
    text.remove(QLatin1Char(','));
    work[selected].almMess = text;
    almSetGrid->item(selected, 6)->setText(text);
}

// Asks first, then checks the right to save; either refusal leaves the running settings untouched
// and the edits still in the window.
void frmUserAlms::saveAlarms() {
    if (msgBoxPos(QStringLiteral("Save current alarm settings?"), msg::YesNo, QStringLiteral("Save Alarms?"), this) != msg::Yes) return;
    Services& s = svc();
    if (!s.security->validateUser(90, QStringLiteral("System"), QStringLiteral("Save User Soft Alarms"))) return;
    // writeUserAlarms takes no arguments, so the edited set has to be in the alarm object before
    // the call.
    s.alarm->softAlarms = work;
    // Only a file that was really written is confirmed.
    if (!s.alarm->writeUserAlarms()) return;
    msgBoxPos(QStringLiteral("User alarm settings saved!"), msg::Information | msg::OKOnly, QStringLiteral("Save Settings"), this);
}

// Writes the grid as a csv file under a name the user picks; cancelling the file dialog or failing
// the rights check ends it before a file is touched.
void frmUserAlms::exportAlmFile() {
    Services& s = svc();
    CommonDialog& d = s.sharedFileDialog;
    if (!d.askSaveAs(this, QStringLiteral("Export alarm setup as?"), QStringLiteral("Exported Alarm Setup (*.csv)|*.csv"), QStringLiteral("csv"),
                     s.fileIo->projectPath(QStringLiteral("\\Export Data")), QStringLiteral("Alarm Setup.csv")))
        return;
    // The dialog object is shared through Services, so the chosen name is copied before anything
    // else is called.
    const QString target = d.fileName;
    if (!s.security->validateUser(92, QStringLiteral("System"), QStringLiteral("Export soft alarm settings -") + s.fileIo->GetFileName(target)))
        return;
    // Any failed write, whatever its cause, is reported to the user as "Path not found".
    if (!textfile::writeAll(target, gridCsv(visibleHeaders(*almSetGrid), visibleRows(*almSetGrid))))
        s.error->errorToUser(QStringLiteral("exportAlmFile"), Failure{failure::PathNotFound, QStringLiteral("Path not found")});
}

// Checks the right to print before offering a printer; a null printer means there is nothing to
// print on, and the method ends quietly.
void frmUserAlms::printAlmGrid() {
    Services& s = svc();
    if (!s.security->CheckUserLevel(91)) return;
    std::unique_ptr<QPrinter> printer = choosePrinter(this, QString());
    if (!printer) return;
    printing::Table t;
    t.jobName = QStringLiteral("User software alarm settings.");
    t.headers = visibleHeaders(*almSetGrid);
    t.rows = visibleRows(*almSetGrid);
    t.widthsInChars = visibleWidthsInChars(*almSetGrid);
    // Read after the printer was chosen, so the table follows the orientation set on that printer.
    t.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    // The heading is passed as a function, so its time is taken when the printing code calls it
    // and not when the table is put together.
    printing::printTableCopies(*printer, t, [] { return QStringLiteral("User software alarm settings - Printed at - ") + clockx::nowAtText(); });
}
