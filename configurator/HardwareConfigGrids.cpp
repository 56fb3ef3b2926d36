// The device table, the greying of the loop and name grids, and the loop editors.
#include "configurator/DeviceTypes.h"
#include "configurator/HardwareConfig.h"
#include "platform/files/TextFile.h"

#include <cmath>

using namespace tagcols;

namespace {
// A count cell's text as a whole number; false when it is not one.
bool countOf(const QString& text, int& n) {
    // Spaces around the number are allowed: " 12 " gives 12. For an empty text or "3.5" the result
    // is false and n is 0.
    bool ok = false;
    n = text.trimmed().toInt(&ok);
    return ok;
}

// Scale factor and write multiplier of each decimal position.
constexpr double kFactor[] = {1, 0.1, 0.01, 0.001};
// The inverse of kFactor at the same index: two decimals read with 0.01 and write with 100.
constexpr int kMultiplier[] = {1, 10, 100, 1000};
// The largest signed 16-bit number, 32767, times kFactor at the same index: with two decimals a
// limit can reach 327.67.
constexpr double kRange[] = {32767, 3276.7, 327.67, 32.767};
}  // namespace

// Needs the tag table already read, because the device type of an address, and with it the ranges
// of its counts, comes from that address's first record.
void HardwareConfig::buildMainGrid() {
    static const char* heads[] = {"Device Type",  "Max Control Loops", "Max Monitor Points", "Max Sys Events",
                                  "Max Digi In",  "Max Digi Out",      "Max Process Alarms", "Hardware Alarms"};
    for (int c = 1; c <= 8; ++c) {
        mainGrid.setHeader(c, QString::fromLatin1(heads[c - 1]));
        mainGrid.setKind(c, ConfigGrid::Kind::Count);
    }
    // Columns 1 and 8 were made count cells by the loop above; these two calls must follow it to
    // turn them into lists.
    mainGrid.setKind(1, ConfigGrid::Kind::Choice, 0, devicetypes::names());
    mainGrid.setKind(8, ConfigGrid::Kind::Choice, 0, {QStringLiteral("Enabled"), QStringLiteral("Disabled")});
    for (int n = 1; n <= 128; ++n) {
        // A starting range for the two counts that share the loop grid, which has 15 columns for
        // either kind. It stands when the type sets no limits of its own.
        mainGrid.setRange(2, n, 0, 15);
        mainGrid.setRange(3, n, 0, 15);
        // Empty or not a number: the limits of types 0 and 1; a number outside the list, however
        // large, sets none.
        const QString text = tagTable.cell(DeviceType, TagTable::firstRecord(n));
        // "5" gives type 5 and an empty text gives 0. "70000" does not fit 16 bits but is still a
        // number, so it becomes -1, which applyTypeLimits passes over.
        const auto type = textfile::toInt16(text);
        applyTypeLimits(n, type ? *type : textfile::toDouble(text) ? -1 : 0);
    }
}

// For an unknown type the ranges stay as they were. Entry k of the limits belongs to column k + 2,
// since column 1 is the type itself.
void HardwareConfig::applyTypeLimits(int address, int type) {
    devicetypes::Counts max{};
    if (!devicetypes::limitsFor(type, max)) return;
    for (int k = 0; k < devicetypes::kCounts; ++k) mainGrid.setRange(k + 2, address, 0, max[static_cast<size_t>(k)]);
}

void HardwareConfig::buildLoopGrid() {
    for (int k = 1; k <= 15; ++k) {
        loopGrid.setHeader(k, QStringLiteral("Loop%1").arg(k));
        loopGrid.setHeader(k + 15, QStringLiteral("Monitor%1").arg(k));
    }
    // Names are not typed into this grid: they are edited in the loop editors, and
    // storeLoopEditors copies the PV name back here.
    loopGrid.setAllLocked(true);
    loopGrid.beginBulk();
    for (int n = 1; n <= 128; ++n) {
        // A loop takes three records, for its PV, SP and output, and the monitor points follow
        // with one each. Loop 2 starts at base + 3 and loop 15 ends at base + 44, so Monitor1 is
        // base + 45 and Monitor15 is base + 59. selectLoopCell uses the same layout.
        const int base = TagTable::firstRecord(n);
        for (int k = 1; k <= 15; ++k) {
            loopGrid.setText(k, n, tagTable.cell(TagName, base + 3 * k - 3));
            loopGrid.setText(15 + k, n, tagTable.cell(TagName, base + 44 + k));
        }
    }
    loopGrid.endBulk();
}

// An event takes two neighbouring columns, the check box in the odd one and the name in the even
// one: event 3 has columns 5 and 6, and 32 events fill the 64 columns.
void HardwareConfig::buildEventGrid() {
    for (int e = 1; e <= 32; ++e) {
        eventGrid.setHeader(2 * e - 1, QStringLiteral("Op%1 Enabled").arg(e));
        eventGrid.setKind(2 * e - 1, ConfigGrid::Kind::Check);
        eventGrid.setHeader(2 * e, QStringLiteral("Event Name %1").arg(e));
        eventGrid.setKind(2 * e, ConfigGrid::Kind::Text, 17);
    }
}

// Takes the number of columns from the grid, so one routine serves the input, output and alarm
// grids with their different widths.
void HardwareConfig::buildNameGrid(ConfigGrid& grid, const QString& head) {
    for (int k = 1; k <= grid.columns(); ++k) {
        grid.setHeader(k, head + QString::number(k));
        grid.setKind(k, ConfigGrid::Kind::Text, 30);
    }
}

// Sets an address up afresh for the type in its first cell, replacing the row's counts with the
// type's defaults. A flag of -1 makes the call do nothing.
void HardwareConfig::pickType(int col, int row, int flag) {
    if (col != 1 || flag == -1 || row < 1 || row > 128) return;
    bool ok = false;
    const int type = mainGrid.text(1, row).toInt(&ok);
    // A cell that does not hold the number of a listed type changes nothing, neither the tag table
    // nor the counts.
    if (!ok || type < 0 || type >= devicetypes::kTypes) return;
    const int base = TagTable::firstRecord(row);
    // The type is repeated in every record of the device, though the grids look it up in the first
    // one only.
    for (int r = base; r < base + TagTable::kPerDevice; ++r) tagTable.setCell(DeviceType, r, QString::number(type));
    applyTypeLimits(row, type);
    const devicetypes::Counts counts = devicetypes::defaultsFor(type);
    for (int k = 0; k < devicetypes::kCounts; ++k) mainGrid.setText(k + 2, row, QString::number(counts[static_cast<size_t>(k)]));
    // Has to follow the loop above, because greyLoopRow reads the loop and monitor counts back
    // from the grid.
    greyLoopRow(row);
    // Every type starts with no events, inputs, outputs or alarms.
    for (ConfigGrid* g : {&eventGrid, &diGrid, &doGrid, &almGrid}) greyNameCells(row, 0, *g);
}

// Brings the open cells of the other grids in line with one count. If the cell holds no whole
// number, they stay as they were.
void HardwareConfig::mainGridChange(int col, int row) {
    if (col < 2 || col > 7) return;
    int count = 0;
    if (!countOf(mainGrid.text(col, row), count)) return;
    switch (col) {
        // Loops and monitor points lie in one row of loopGrid, so either count leads to
        // greyLoopRow, which reads both cells itself.
        case 2: case 3: greyLoopRow(row); break;
        case 4: greyNameCells(row, count, eventGrid); break;
        case 5: greyNameCells(row, count, diGrid); break;
        case 6: greyNameCells(row, count, doGrid); break;
        case 7: greyNameCells(row, count, almGrid); break;
        default: break;
    }
}

// Opens the first cells of the row and greys the rest; a count of 0 greys the whole row. Three
// events become 6, so columns 1 to 6 are open and 7 to 64 are greyed.
void HardwareConfig::greyNameCells(int address, int count, ConfigGrid& grid) {
    if (&grid == &eventGrid) count *= 2;  // a check box and a name per event
    for (int c = 1; c <= grid.columns(); ++c) grid.setOpen(c, address, c <= count);
}

void HardwareConfig::greyLoopRow(int address) {
    // A count that is not a whole number opens nothing of its kind.
    int loops = 0, points = 0;
    if (!countOf(mainGrid.text(2, address), loops)) loops = 0;
    if (!countOf(mainGrid.text(3, address), points)) points = 0;
    // With 4 loops and 2 monitor points, columns 1 to 4 and 16 to 17 are open.
    for (int k = 1; k <= 15; ++k) {
        loopGrid.setOpen(k, address, k <= loops);
        loopGrid.setOpen(15 + k, address, k <= points);
    }
}

// ---- loop editors ----

void HardwareConfig::selectLoopCell(int col, int row) {
    // Index 0 is taken as the first column or row, as the grid's cells count from 1.
    if (col == 0) col = 1;
    if (row == 0) row = 1;
    if (col < 1 || col > 30 || row < 1 || row > 128) return;
    // Must come before curTagRecord changes: the store writes to that record, and afterwards the
    // old cell's edits would land in the newly picked one.
    storeLoopEditors(curLoopCol, curLoopRow);
    const int base = TagTable::firstRecord(row);
    // Column 2 gives base + 3, the PV record of loop 2; column 16 gives base + 45, the record of
    // Monitor1.
    curTagRecord = col <= 15 ? base + 3 * col - 3 : base + col + 29;
    if (col <= 15) {
        loopEditKind = 1;
        editors.loopShown = true;
        editors.limitsShown = true;
        editors.lowerLabel = QStringLiteral("SP Low Limit:");
        editors.upperLabel = QStringLiteral("SP High Limit:");
    } else {
        loopEditKind = 2;
        editors.loopShown = false;
        // Analog input cards scale their points between the two limits; other points have none.
        const auto type = textfile::toDouble(tagTable.cell(DeviceType, base));
        editors.limitsShown = type && (*type == 12 || *type == 13);
        if (editors.limitsShown) {
            editors.lowerLabel = QStringLiteral("Min Scale:");
            editors.upperLabel = QStringLiteral("Max Scale:");
        }
    }
    curLoopCol = col;
    curLoopRow = row;
    setInfo(QStringLiteral("Editing Adress #%1 - %2").arg(row).arg(loopGrid.header(col)));
    emit focusPvName();
    showLoopEditors();
}

// Writes the editors to the tag table and the PV name to the grid. The table side goes by
// curTagRecord and the grid side by col and row, so the caller must pass the cell that
// curTagRecord belongs to.
void HardwareConfig::storeLoopEditors(int col, int row) {
    // A greyed loop or point is not in use: what was typed for it is dropped.
    if (!loopGrid.isOpen(col, row)) return;
    const int r = curTagRecord;
    const int d = editors.decPos;
    // Keeps d within the four entries of kFactor and kMultiplier.
    const bool knownDec = d >= 0 && d <= 3;
    const bool dec = knownDec && editors.decChanged;
    // A new decimal position brings the limits into its range: they are stored with it.
    const bool low = editors.lowChanged || editors.decChanged;
    const bool high = editors.highChanged || editors.decChanged;
    if (loopEditKind == 1) {
        tagTable.setCell(TagName, r, editors.pv);
        tagTable.setCell(TagName, r + 1, editors.sp);
        tagTable.setCell(TagName, r + 2, editors.out);
        // The PV and the SP of a loop share scale and limits, so both records get them; the
        // output's record takes only its name.
        for (int rec : {r, r + 1}) {
            if (dec) {
                tagTable.setNumber(ScaleFactor, rec, kFactor[d]);
                tagTable.setNumber(WriteMultiplier, rec, kMultiplier[d]);
            }
            if (low) tagTable.setNumber(LowLimit, rec, editors.low);
            if (high) tagTable.setNumber(HighLimit, rec, editors.high);
        }
    } else {
        tagTable.setCell(TagName, r, editors.pv);
        // A monitor point gets no write multiplier, unlike a loop.
        if (dec) tagTable.setNumber(ScaleFactor, r, kFactor[d]);
        if (low) tagTable.setNumber(LowLimit, r, editors.low);
        if (high) tagTable.setNumber(HighLimit, r, editors.high);
    }
    loopGrid.setText(col, row, editors.pv);
}

// Loads the editors from curTagRecord, replacing what they held, so pending edits must be stored
// first. For a monitor point sp and out keep their old text, which is neither shown nor stored.
void HardwareConfig::showLoopEditors() {
    const int r = curTagRecord;
    editors.pv = tagTable.cell(TagName, r);
    if (loopEditKind == 1) {
        editors.sp = tagTable.cell(TagName, r + 1);
        editors.out = tagTable.cell(TagName, r + 2);
    }
    // The decimal position comes before the limits, because limitValue clamps and rounds by the
    // range and decimals it sets.
    if (const auto f = textfile::toDouble(tagTable.cell(ScaleFactor, r))) {
        for (int d = 0; d < 4; ++d)
            if (*f == kFactor[d]) applyDecPos(d);
    }
    if (const auto v = textfile::toDouble(tagTable.cell(LowLimit, r))) editors.low = limitValue(*v);
    if (const auto v = textfile::toDouble(tagTable.cell(HighLimit, r))) editors.high = limitValue(*v);
    // What was just loaded is no edit. Without this, a limit that was clamped or rounded for
    // display would be written back by the next store.
    editors.decChanged = editors.lowChanged = editors.highChanged = false;
    emit editorsChanged();
}

double HardwareConfig::limitValue(double v) const {
    // What a number editor holds: within its range, at its number of decimals.
    v = std::clamp(v, editors.limitMin, editors.limitMax);
    // With one decimal, 12.345 becomes 123.45, is rounded to 123 and gives 12.3; 5000 was already
    // clamped to 3276.7.
    const double scale = std::pow(10.0, editors.limitDecimals);
    return std::round(v * scale) / scale;
}

// The user's way in, which marks the change for storing. Loading calls applyDecPos directly and so
// leaves no mark.
void HardwareConfig::setDecPos(int value) {
    if (applyDecPos(value)) editors.decChanged = true;
}

bool HardwareConfig::applyDecPos(int value) {
    if (value < 0 || value > 3) return false;
    editors.decPos = value;
    editors.limitDecimals = value;
    editors.limitMin = -kRange[value];
    editors.limitMax = kRange[value];
    editors.low = limitValue(editors.low);
    editors.high = limitValue(editors.high);
    emit editorsChanged();
    return true;
}

// Applies to loops only: a monitor point may have its minimum scale above its maximum. Equal
// limits do not count as crossing.
bool HardwareConfig::limitsCross(double low, double high) const { return loopEditKind == 1 && low > high; }

// Compares the value as the editor would hold it: with no decimals and a high limit of 100, an
// entry of 100.4 is rounded to 100 and accepted. A refusal changes neither the limit nor its mark.
bool HardwareConfig::setLowLimit(double v) {
    const double low = limitValue(v);
    if (limitsCross(low, editors.high)) return false;
    editors.low = low;
    editors.lowChanged = true;
    return true;
}

// The mirror of setLowLimit, checked against the current low limit, so moving both limits upwards
// past the old high one means setting the high limit first.
bool HardwareConfig::setHighLimit(double v) {
    const double high = limitValue(v);
    if (limitsCross(editors.low, high)) return false;
    editors.high = high;
    editors.highChanged = true;
    return true;
}

QString HardwareConfig::limitRefusal(bool low) const {
    // Shows the opposite limit, the one the entry ran into, with the editors' decimals: 50 at one
    // decimal reads "50.0".
    const auto shown = [this](double v) { return QString::number(v, 'f', editors.limitDecimals); };
    return low ? QStringLiteral("The SP Low Limit cannot be above the SP High Limit (%1).").arg(shown(editors.high))
               : QStringLiteral("The SP High Limit cannot be below the SP Low Limit (%1).").arg(shown(editors.low));
}
