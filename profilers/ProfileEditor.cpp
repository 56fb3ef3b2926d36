/*
 * Applies the rules of the stage grid to a StageProfile: what a cell shows, what it accepts and
 * what else changes along with it. Grid events set the current cell, curCol and curRow, and check
 * the right to edit again before anything is stored. Columns are translated to fields by the
 * family's traits, so the same code serves families with one or two loops. Rows count from 1 while
 * the stages vector counts from 0. Several rules look up the previous stage through curRow, so it
 * must be set before they run.
 */
#include "profilers/ProfileEditor.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace stagetext {
// The position in this list is the code stored in word 1 of a stage; changing the order would
// change the meaning of stored profiles.
const QStringList& stageTypes() {
    static const QStringList l{QStringLiteral("Ramp"), QStringLiteral("Dwell"), QStringLiteral("Jump"), QStringLiteral("End")};
    return l;
}
// The position is the code kept in word 5 for loop 1 and word 12 for loop 2.
const QStringList& holdBacks() {
    static const QStringList l{QStringLiteral("Off"), QStringLiteral("Dev Low"), QStringLiteral("Dev Hi"), QStringLiteral("Band")};
    return l;
}
// The two times must stay first: rampUnitsList cuts the list after them.
const QStringList& rampUnits() {
    static const QStringList l{QStringLiteral("Hrs/Mins"), QStringLiteral("Mins/Secs"), QStringLiteral("Units/Min"),
                               QStringLiteral("Units/Hr")};
    return l;
}
const QStringList& dwellUnits() {
    static const QStringList l{QStringLiteral("Hrs/Mins"), QStringLiteral("Mins/Secs")};
    return l;
}
// Negative `decimals` gives up to 15 significant digits instead of a fixed number of places. A
// minus sign before nothing but zeros is dropped: -0.04 with one decimal becomes "0.0".
QString number(double v, int decimals) {
    QString t = decimals < 0 ? QString::number(v, 'g', 15) : QString::number(v, 'f', decimals);
    if (t.startsWith(QLatin1Char('-')) && QString(t).remove(0, 1).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty())
        t.remove(0, 1);  // never "-0"
    return t;
}
// Rounds in scaled whole numbers, half to even, as registerWord does: 0.25 with one decimal
// becomes 2.5, then 2, and gives 0.2.
double asSent(double v, int decimals) {
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 3));
    return std::nearbyint(v * scale) / scale;
}
}  // namespace stagetext

// The comparison is exact, so a scale other than these four values counts as having no decimals.
int LoopInfo::decimals() const {
    if (scale == 1) return 0;
    if (scale == 0.1) return 1;
    if (scale == 0.01) return 2;
    if (scale == 0.001) return 3;
    return 0;
}

// Until setRightsChecks is called, both checks allow everything.
ProfileEditor::ProfileEditor(StageProfile& profile) : m_p(profile) {
    m_loud = m_silent = [](int) { return true; };
}

// Both must be callable, since they are called without a test and an empty std::function would
// throw.
void ProfileEditor::setRightsChecks(Check loud, Check silent) {
    m_loud = std::move(loud);
    m_silent = std::move(silent);
}

bool ProfileEditor::mayEdit() const { return m_silent(kEditRight); }

// Keeps the answer in m_locked for the cell about to be used; it is renewed at clicks, cell
// changes, list openings and edits, so a change of rights takes effect at the next of these.
void ProfileEditor::applyRights() { m_locked = !mayEdit(); }

// Takes over a device's loops. The low limits go to the profile as well, and the noted jump limits
// are dropped, so jump cells start again from a maximum of 1.
void ProfileEditor::layout(const DeviceProfileInfo& device) {
    m_dev = device;
    m_jumpMax.clear();
    m_p.setLowLimits(device.loops[0].low, device.loops[1].low);
    applyRights();
}

// Column 0, which holds the stage numbers, and columns outside the grid give None, which callers
// treat as nothing to edit.
GridField ProfileEditor::field(int column) const {
    return column >= 1 && column <= columnCount() ? m_p.traits().columns[column] : GridField::None;
}

QString ProfileEditor::columnHead(int column) const {
    const bool sv = m_p.family() == ProfilerFamily::QuillonSV;
    switch (field(column)) {
        case GridField::StageType: return QStringLiteral("Stage Type");
        case GridField::Sp1: return m_dev.loops[0].name + QStringLiteral(" SP");
        case GridField::Ramp: return QStringLiteral("Ramp Time");
        case GridField::Dwell: return QStringLiteral("Dwell Time");
        case GridField::HoldBack1: return sv ? QStringLiteral("Loop1 Holdback") : QStringLiteral("Hold Back");
        case GridField::JumpStep: return QStringLiteral("Jump Step");
        case GridField::JumpCycles: return QStringLiteral("Jump Cycles");
        case GridField::Sp2: return m_dev.loops[1].name + QStringLiteral(" SP");
        case GridField::HoldBack2: return QStringLiteral("Loop2 Holdback");
        case GridField::None: break;
    }
    return column == 0 ? QStringLiteral("ST#") : QString();
}

bool ProfileEditor::columnHidden(int column) const {
    const GridField f = field(column);
    return (f == GridField::Sp2 || f == GridField::HoldBack2) && !secondLoopShown();
}

// A list field offers its items; a number field gives its range and decimals. Setpoints take
// theirs from the device's loop, so layout has to come first.
CellSpec ProfileEditor::cellSpec(int column, int row) const {
    CellSpec s;
    auto loop = [&](const LoopInfo& l) {
        s.min = l.low;
        s.max = l.high;
        s.decimals = l.decimals();
    };
    switch (field(column)) {
        case GridField::StageType:
            s.kind = CellSpec::List;
            s.items = stagetext::stageTypes();
            break;
        case GridField::HoldBack1:
        case GridField::HoldBack2:
            s.kind = CellSpec::List;
            s.items = stagetext::holdBacks();
            break;
        case GridField::Sp1: loop(m_dev.loops[0]); break;
        case GridField::Sp2: loop(m_dev.loops[1]); break;
        case GridField::Ramp:
            s.max = rampIsRate() ? 5999 : 59.99;
            s.decimals = rampIsRate() ? 0 : 2;
            break;
        case GridField::Dwell:
            s.max = 99.59;
            s.decimals = 2;
            break;
        case GridField::JumpStep: {
            // The highest step is the row count noted by cellEdited when this row was last edited
            // as a Jump stage; until then only 1 is allowed.
            const auto it = m_jumpMax.find(row);
            s.min = 1;
            s.max = it == m_jumpMax.end() ? 1 : it->second;
            break;
        }
        case GridField::JumpCycles:
            s.min = 1;
            s.max = m_p.traits().jumpCyclesMax;
            break;
        case GridField::None: break;
    }
    return s;
}

QString ProfileEditor::cellText(int column, int row) const { return text(column, row, false); }

QString ProfileEditor::storedText(int column, int row) const { return text(column, row, true); }

// With `exact` the stored number comes back in full, for editing; otherwise it is rounded to the
// decimals of its column.
QString ProfileEditor::text(int column, int row, bool exact) const {
    if (row < 1 || row > StageProfile::kStages) return QString();
    const int i = row - 1;
    const QVector<double>& st = m_p.stages[i];
    auto listText = [](const QStringList& items, double v) {
        const int p = static_cast<int>(v);
        // A code outside the list is shown as its number, so an odd value in a profile stays
        // visible.
        return p >= 0 && p < items.size() ? items[p] : stagetext::number(v);
    };
    auto num = [exact](double v, int decimals) {
        return exact ? stagetext::number(v) : stagetext::number(stagetext::asSent(v, decimals), decimals);
    };
    switch (field(column)) {
        case GridField::StageType: return listText(stagetext::stageTypes(), st[1]);
        case GridField::Sp1: return num(m_p.shownSetpoint(i, 1), m_dev.loops[0].decimals());
        case GridField::Ramp: return num(st[3], rampIsRate() ? 0 : 2);
        case GridField::Dwell: return num(st[6], 2);
        case GridField::HoldBack1: return listText(stagetext::holdBacks(), st[5]);
        // The step is stored counting from 0 and shown counting from 1: a stored 2 reads 3, and
        // cellEdited takes the 1 off again.
        case GridField::JumpStep: return num(st[7] + 1, 0);
        case GridField::JumpCycles: return num(st[8], 0);
        case GridField::Sp2: return num(m_p.shownSetpoint(i, 2), m_dev.loops[1].decimals());
        case GridField::HoldBack2: return listText(stagetext::holdBacks(), st[12]);
        case GridField::None: break;
    }
    return column == 0 ? QString::number(row) : QString();
}

void ProfileEditor::cellClicked(int column, int row) {
    if (column > 0 && row > 0) {
        curCol = column;
        curRow = row;
    } else {
        // A click on a heading or on the stage numbers sends the current cell back to the first
        // one.
        curCol = curRow = 1;
    }
    applyRights();
}

void ProfileEditor::cellLeft(int newColumn, int newRow) {
    if (newColumn > 0) curCol = newColumn;
    if (newRow > 0) curRow = newRow;
    applyRights();
}

bool ProfileEditor::listOpening() {
    applyRights();
    return !m_locked;
}

// The setpoint shown in the stage before curRow. With curRow 3 that is index 1; the first row has
// no stage before it and gets the loop's low limit.
double ProfileEditor::previousStageSp(int loop) const {
    const int n = curRow;
    if (n < 2) return m_p.lowLimit(loop);
    if (n - 2 >= StageProfile::kStages) return 0;
    return m_p.shownSetpoint(n - 2, loop);
}

// Writes the SP and the End SP alike, so both agree whichever the stage type uses. The source is
// found from curRow, not from `i`, so curRow must already be i + 1.
void ProfileEditor::takePreviousSetpoints(int i) {
    const double sp1 = previousStageSp(1);
    m_p.stages[i][2] = m_p.stages[i][9] = sp1;
    if (m_p.family() == ProfilerFamily::QuillonSV) {
        const double sp2 = previousStageSp(2);
        m_p.stages[i][10] = m_p.stages[i][13] = sp2;
    }
}

// Adjusts the other words to a new stage type. Both times are cleared in every case. Dwell and
// Jump take the previous stage's setpoints, while Ramp and End keep the value that was on screen,
// each in its own word: a Ramp at 150 turned into an End has 150 put in word 9, with jump step 0
// and one cycle.
void ProfileEditor::stageTypeRule(int i, int t, double shown1, double shown2) {
    QVector<double>& st = m_p.stages[i];
    const bool sv = m_p.family() == ProfilerFamily::QuillonSV;
    st[3] = 0;
    st[6] = 0;
    if (t == stagecode::Dwell || t == stagecode::Jump) {
        takePreviousSetpoints(i);
    } else if (t == stagecode::Ramp) {
        st[2] = shown1;
        if (sv) st[10] = shown2;
    } else if (t == stagecode::End) {
        st[9] = shown1;
        if (sv) st[13] = shown2;
        st[7] = 0;
        st[8] = 1;
    }
}

void ProfileEditor::listClosed(int column, int row, int position) {
    curCol = column;
    curRow = row;
    if (!mayEdit() || row < 1 || row > StageProfile::kStages) return;
    const int i = row - 1;
    switch (field(column)) {
        case GridField::StageType: {
            // Read before the new type is stored, because the type decides which word holds the
            // setpoint in use.
            const double shown1 = m_p.shownSetpoint(i, 1);
            const double shown2 = m_p.family() == ProfilerFamily::QuillonSV ? m_p.shownSetpoint(i, 2) : 0;
            m_p.stages[i][1] = position;
            stageTypeRule(i, position, shown1, shown2);
            break;
        }
        case GridField::HoldBack1: m_p.stages[i][5] = position; break;
        case GridField::HoldBack2: m_p.stages[i][12] = position; break;
        default: break;
    }
}

// Passes the cell's own value through cellEdited before the editor opens, so that the rules for
// its stage type are applied and a jump cell has its limit noted. The full stored text is used;
// the rounded one would alter the value merely by opening the cell.
bool ProfileEditor::editStarted(int column, int row) {
    cellEdited(column, row, storedText(column, row));
    return !m_locked;
}

// Stores a typed value as far as the stage type allows. Text that is no number leaves a permitted
// value as it was, but the resets for an unsuitable stage type still happen. The number is read in
// the C locale, whatever the system's language.
void ProfileEditor::cellEdited(int column, int row, const QString& text) {
    curCol = column;
    curRow = row;
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    applyRights();
    if (m_locked || row < 1 || row > StageProfile::kStages) return;
    const int i = row - 1;
    QVector<double>& st = m_p.stages[i];
    const int t = m_p.stageType(i);
    const bool dwellOrJump = t == stagecode::Dwell || t == stagecode::Jump;
    switch (field(column)) {
        case GridField::Sp1:
        case GridField::Sp2: {
            const int loop = field(column) == GridField::Sp1 ? 1 : 2;
            // An End stage keeps its setpoint in the End SP word. Dwell and Jump ignore the typed
            // value and hold the previous stage's setpoint in both words.
            const int spWord = loop == 1 ? 2 : 10, endWord = loop == 1 ? 9 : 13;
            if (dwellOrJump)
                st[spWord] = st[endWord] = previousStageSp(loop);
            else if (ok)
                st[t == stagecode::End ? endWord : spWord] = v;
            break;
        }
        case GridField::Ramp:
            if (t != stagecode::Ramp)
                st[3] = 0;
            else if (ok)
                st[3] = v;
            break;
        case GridField::Dwell:
            if (t != stagecode::Dwell) {
                st[6] = 0;
            } else {
                if (ok) st[6] = v;
                // The stage before may have changed since, so the setpoints are fetched again.
                takePreviousSetpoints(i);
            }
            break;
        case GridField::JumpStep:
            if (t != stagecode::Jump) {
                st[7] = 0;
            } else {
                // Noted even when the text is no number, since cellSpec needs it for the range.
                m_jumpMax[row] = rowCount();
                if (ok) st[7] = v - 1;
            }
            break;
        case GridField::JumpCycles:
            // End keeps a cycle count as well; Ramp and Dwell are put back to 1.
            if (t != stagecode::Jump && t != stagecode::End)
                st[8] = 1;
            else if (ok)
                st[8] = v;
            break;
        default: break;
    }
}

// Only the two jump fields fall back to 1 after a refused entry; the others keep what was stored.
void ProfileEditor::valueRefused(int column, int row) {
    const GridField f = field(column);
    if (f == GridField::JumpStep || f == GridField::JumpCycles) cellEdited(column, row, QStringLiteral("1"));
}

// When the grid has become shorter than the current row, editing goes on at row 1; the column
// stays.
void ProfileEditor::settleCurrentCell() {
    if (rowCount() < curRow) curRow = 1;
}

bool ProfileEditor::setTotalStagesByUser(int n) {
    if (!m_loud(kEditRight)) return false;
    m_p.setTotalStages(std::clamp(n, 1, StageProfile::kStages));
    settleCurrentCell();
    return true;
}

// The result tells whether the right was given, not whether anything was stored: a word outside
// the header is ignored and still gives true.
bool ProfileEditor::setHeaderWordByUser(int word, double value) {
    if (!m_loud(kEditRight)) return false;
    if (word >= 0 && word < m_p.header.size()) m_p.header[word] = value;
    return true;
}

bool ProfileEditor::setRampUnitsByUser(int code) {
    if (!mayEdit()) return false;
    // Must come before the new code is stored, as it compares that code with the units still in
    // force. A change between two times or between two rates keeps the values.
    if (stagecode::isRate(code) != rampIsRate())
        for (QVector<double>& st : m_p.stages) st[3] = 0;  // a time is no rate: the cells and the records start again
    m_p.header[2] = code;
    return true;
}

bool ProfileEditor::setDwellUnitsByUser(int code) {
    if (!mayEdit()) return false;
    m_p.header[3] = code;
    return true;
}

// With the second loop shown, only the two time units are offered.
QStringList ProfileEditor::rampUnitsList() const {
    return secondLoopShown() ? stagetext::rampUnits().mid(0, 2) : stagetext::rampUnits();
}

bool ProfileEditor::setEventByUser(int box, bool on) {
    if (!m_loud(kEditRight)) return false;
    if (curRow >= 1 && curRow <= StageProfile::kStages) m_p.setEvent(curRow - 1, box, on);
    return true;
}

bool ProfileEditor::copyStage() {
    if (!m_loud(kEditRight)) return false;
    // Copying, pasting, inserting and deleting pass the row counted from 1, unlike setEvent, which
    // gets the index.
    m_p.copyStage(curRow);
    return true;
}

bool ProfileEditor::pasteStage() {
    if (!m_loud(kEditRight)) return false;
    // False can mean a missing right or a paste the profile turned down.
    return m_p.pasteStage(curRow);
}

bool ProfileEditor::insertStage() {
    if (!m_loud(kEditRight)) return false;
    const int n = curRow;
    if (!m_p.insertStage(n)) return false;
    curRow = n;
    return true;
}

bool ProfileEditor::deleteStage() {
    if (!m_loud(kEditRight)) return false;
    const int n = curRow;
    if (!m_p.deleteStage(n)) return false;
    curRow = n;
    // If the deletion leaves fewer rows than curRow, the current cell moves to row 1.
    settleCurrentCell();
    return true;
}

// Asks for no right itself, so a caller that needs the check makes it first.
void ProfileEditor::newProfile() {
    m_p.clear();
    curRow = curCol = 1;
}
