/*
 * A table widget whose cells carry check boxes, text or push buttons, addressed by row and column.
 * The setters create a cell's item or button on first use, while the getters leave a missing one
 * missing and return a default. Locking is stored in each item and mirrored in its checkable flag,
 * so setCheck and setLocked can be called in either order.
 */
#include "platform/widgets/Grid.h"

#include "platform/widgets/GridFit.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>

namespace {
// Kept beside the item's flags so that setCheck, which rewrites the flags, can tell a locked cell
// and leave it locked.
constexpr int lockedRole = Qt::UserRole + 7;

// A table widget has no item for a cell until one is set. The new one is neither editable nor
// checkable, and the table owns it.
QTableWidgetItem* cellItem(QTableWidget& g, int row, int col) {
    QTableWidgetItem* it = g.item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        g.setItem(row, col, it);
    }
    return it;
}
}  // namespace

Grid::Grid(QWidget* parent) : QTableWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->setVisible(false);
}

void Grid::setCheck(int row, int col, int state, const QString& caption) {
    QTableWidgetItem* it = cellItem(*this, row, col);
    it->setText(caption);
    it->setCheckState(state == 1 ? Qt::Checked : Qt::Unchecked);
    const bool locked = it->data(lockedRole).toBool();
    it->setFlags(locked ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                        : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
}

bool Grid::isChecked(int row, int col) const {
    const QTableWidgetItem* it = item(row, col);
    return it && it->checkState() == Qt::Checked;
}

void Grid::setText(int row, int col, const QString& text) { cellItem(*this, row, col)->setText(text); }

QString Grid::text(int row, int col) const {
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void Grid::setButton(int row, int col, const QString& caption, const QColor& face) {
    auto* b = qobject_cast<QPushButton*>(cellWidget(row, col));
    if (!b) {
        b = new QPushButton(this);
        // The cell is looked up at the click and not captured, so the position stays right after
        // rows or columns are inserted or removed. The signal gives the column first.
        connect(b, &QPushButton::clicked, this, [this, b] {
            for (int r = 0; r < rowCount(); ++r)
                for (int c = 0; c < columnCount(); ++c)
                    if (cellWidget(r, c) == b) emit buttonPressed(c, r);
        });
        setCellWidget(row, col, b);
    }
    b->setText(caption);
    // Starting from the application's palette each time lets an invalid face undo an earlier
    // colour.
    QPalette pal = QApplication::palette();
    if (face.isValid()) pal.setColor(QPalette::Button, face);
    b->setPalette(pal);
    b->setAutoFillBackground(face.isValid());
}

QColor Grid::buttonFace(int row, int col) const {
    const auto* b = qobject_cast<QPushButton*>(cellWidget(row, col));
    return b ? b->palette().color(QPalette::Button) : QColor();
}

// Reaches only the rows present now, creating their missing items; a cell whose item is made later
// starts unlocked.
void Grid::setLocked(int col, bool locked) {
    for (int c = 0; c < columnCount(); ++c) {
        if (col != -1 && c != col) continue;
        for (int r = 0; r < rowCount(); ++r) {
            QTableWidgetItem* it = cellItem(*this, r, c);
            it->setData(lockedRole, locked);
            Qt::ItemFlags f = it->flags();
            // Only a cell that has a check state gets the flag changed, so unlocking does not make
            // a plain text cell checkable.
            const bool checkCell = it->data(Qt::CheckStateRole).isValid();
            if (checkCell) f.setFlag(Qt::ItemIsUserCheckable, !locked);
            it->setFlags(f);
        }
    }
}

// True for everything but a check box that can be toggled: a cell without an item and a plain text
// cell also count as locked.
bool Grid::isLocked(int row, int col) const {
    const QTableWidgetItem* it = item(row, col);
    return !it || it->data(lockedRole).toBool() || !(it->flags() & Qt::ItemIsUserCheckable);
}

void Grid::setColumnChars(int col, int chars) {
    setColumnWidth(col, gridfit::chars(chars) + 8);
}
