#pragma once
// The pen choices of the trend set-up: every named tag of the switched-on devices, in row
// order, each entry carrying its tagDatabase row. Built once per opening and shared by the
// twelve pen lists.
#include <QStandardItemModel>

namespace tagpens {
constexpr int RowRole = Qt::UserRole + 1;
QStandardItemModel* build(QObject* parent);
}  // namespace tagpens
