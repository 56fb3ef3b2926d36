/*
 * Builds the list of pens by walking the devices and their tag rows, skipping rows that are
 * switched off or unnamed. The parent given to build owns the model.
 */
#include "trends/tagPenModel.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"

namespace tagpens {
QStandardItemModel* build(QObject* parent) {
    auto* m = new QStandardItemModel(parent);
    const commsCls& c = *svc().comms;
    const ctrlDataCls& cd = *svc().ctrlData;
    for (int d = 0; d < kDevices; ++d) {
        for (int t = 0; t < kTagsPerDevice; ++t) {
            const int row = cd.valPos[size_t(d)] + t;
            if (row < 0 || row > commsCls::tagDbSize) continue;
            if (c.tag(tagcol::DeviceOn, row).toInt() != 1) continue;
            const QString name = c.tag(tagcol::TagName, row).toString();
            if (name.isEmpty()) continue;
            auto* item = new QStandardItem(name);
            // Skipped rows make list position and tag row differ: if rows 0 and 3 qualify, entry 1
            // carries 3.
            item->setData(row, RowRole);
            item->setEditable(false);
            m->appendRow(item);
        }
    }
    return m;
}
}  // namespace tagpens
