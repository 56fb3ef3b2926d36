/*
 * Keeps the list of tags behind the value grid and decides which single cell may be edited.
 * build() fills m_rows from the device tables, and refresh() later updates only their shown text,
 * so row numbers hold until the next build. m_open links the editing steps: setOpenRow sets it,
 * flags() makes that row's value cell editable, and setData() accepts text for no other row.
 * Accepted text is passed on by valueEdited; no controller is written from here.
 */
#include "thumbnails/DigitalValuesModel.h"

#include "comms/ControllerType.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Services.h"
#include "thumbnails/thumbTables.h"

#include <limits>

namespace {
constexpr int kMonitorOffset = 45;
// Stands in for a limit cell that holds no number, so the row gets a range of plus or minus 1e15
// instead of 0 to 0.
constexpr double kNoLimit = 1e15;
}  // namespace

DigitalValuesModel::DigitalValuesModel(QObject* parent) : QAbstractTableModel(parent) {}

bool DigitalValuesModel::editableSetpoint(int16_t type, int offset) {
    // Leaves offsets 1, 4, 7 and so on up to 43, one for each of fifteen loops. Offset 46 also has
    // remainder 1 but lies past the loops.
    if (offset < 0 || offset >= kMonitorOffset || offset % 3 != 1) return false;
    switch (familyOf(type)) {
        case Family::Astrel:
        case Family::SingleLoop:
        case Family::TSeries:
        case Family::QuillonSV:
            return true;
        default:
            // These open as well, though the write rule then refuses them with its message.
            return type == int16_t(ControllerType::NotUsed) || type == int16_t(ControllerType::J72Temp);
    }
}

void DigitalValuesModel::build() {
    using namespace tagcol;
    beginResetModel();
    m_rows.clear();
    // The old open row number would point at a different tag, or at none, once the list is
    // rebuilt.
    m_open = -1;
    struct End {
        DigitalValuesModel* m;
        // Ends the reset on a normal return and on an exception alike; attached views would
        // otherwise be left in the middle of a reset.
        ~End() { m->endResetModel(); }
    } end{this};
    const ctrlDataCls& ctrl = *svc().ctrlData;
    for (int d = 0; d < kDevices; ++d) {
        if (!ctrl.controllerOn[d]) continue;
        const int first = ctrl.valPos[d];
        for (int o = 0; o < kTagsPerDevice; ++o) {
            const int r = first + o;
            const QString name = thumbtab::cell(TagName, r).toString();
            // A DeviceOn cell without a number gives an empty optional, which is unequal to 1.0,
            // so that tag is skipped too.
            if (name.isEmpty() || thumbtab::number(thumbtab::cell(DeviceOn, r)) != 1.0) continue;
            Row row;
            row.tagRow = r;
            row.name = name;
            row.shown = thumbtab::plainValue(thumbtab::cell(LiveValue, r));
            // The offset is measured from the device's block in the tag table, the same arithmetic
            // DigitalValues::digiGrid_DblClick uses to find the loop.
            row.editable = editableSetpoint(ctrl.controllerType[d], r - d * kTagsPerDevice);
            if (row.editable) {
                row.decimals = scalingCls::retAstrelDecPos(thumbtab::number(thumbtab::cell(ScaleFactor, r)).value_or(0));
                row.low = thumbtab::number(thumbtab::cell(LowLimit, r)).value_or(-kNoLimit);
                row.high = thumbtab::number(thumbtab::cell(HighLimit, r)).value_or(kNoLimit);
            }
            m_rows.push_back(std::move(row));
        }
    }
}

void DigitalValuesModel::refresh() {
    int firstChanged = -1, lastChanged = -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        QString now = thumbtab::plainValue(thumbtab::cell(tagcol::LiveValue, row.tagRow));
        if (now == row.shown) continue;
        row.shown = std::move(now);
        if (firstChanged < 0) firstChanged = int(i);
        lastChanged = int(i);
    }
    // One signal spans the first to the last changed row: changes in rows 2 and 7 announce 2 to 7,
    // with the unchanged rows between them. No change sends no signal.
    if (firstChanged >= 0) emit dataChanged(index(firstChanged, 1), index(lastChanged, 1), {Qt::DisplayRole});
}

// A row outside the list locks the grid: with 10 rows, 10 becomes -1 just as -1 does.
void DigitalValuesModel::setOpenRow(int r) { m_open = r >= 0 && r < rowCount() ? r : -1; }

int DigitalValuesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int DigitalValuesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant DigitalValuesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& r = row(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return index.column() == 0 ? r.name : r.shown;
        case Qt::TextAlignmentRole:
            return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant DigitalValuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Tagname") : QStringLiteral("Value");
}

Qt::ItemFlags DigitalValuesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 1 && index.row() == m_open) f |= Qt::ItemIsEditable;
    return f;
}

bool DigitalValuesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != 1 || index.row() != m_open || m_open < 0) return false;
    const QString text = value.toString();
    // Overwriting the old text loses nothing, since the window kept its own copy at the double
    // click. The text is not checked here; endEdit rejects what is not a number.
    m_rows[size_t(m_open)].shown = text;  // shown until the next refresh
    emit dataChanged(index, index, {Qt::DisplayRole});
    emit valueEdited(index.row(), text);
    return true;
}
