#pragma once
// The heading of a table's row-head column, shown in the corner cell above the row heads (the
// corner of a Qt table shows no text by itself). The row heads are made wide enough for it.
#include <QString>

class QTableView;

namespace gridcorner {
void setText(QTableView* view, const QString& text);
QString text(const QTableView* view);
}  // namespace gridcorner
