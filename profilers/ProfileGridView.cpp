/*
 * Passes clicks, cell moves and edits on to the ProfileEditor and fills the cells again from its
 * answers. The delegate asks the editor before it opens a cell, loads the cell's text, and on
 * closing hands the result back, then refreshes the cells and emits stageChanged. While m_filling
 * is set, a change of the current cell comes from the view itself and is not reported to the
 * editor as a move.
 */
#include "profilers/ProfileGridView.h"

#include "platform/widgets/GridCorner.h"
#include "platform/widgets/GridFit.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>

// Editors by cell kind; opening one is the editor's "edit mode entered" or "list opening".
class ProfileGridDelegate : public TypingDelegate {
public:
    explicit ProfileGridDelegate(ProfileGridView& view) : TypingDelegate(view), m_view(view) {}

    // Returning null keeps the cell shut, so the editor's refusal takes effect here. The first
    // spec serves only to pick the kind; a number's range and decimals are read again after
    // editStarted.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        ProfileEditor& e = m_view.m_editor;
        const int c = index.column() + 1, r = index.row() + 1;
        const CellSpec spec = e.cellSpec(c, r);
        if (spec.kind == CellSpec::List) {
            if (!e.listOpening()) return nullptr;
            auto* box = new QComboBox(parent);
            box->addItems(spec.items);
            return box;
        }
        if (!e.editStarted(c, r)) return nullptr;
        m_view.refreshCells();  // the rules may have changed the cell as its edit began
        const CellSpec now = e.cellSpec(c, r);  // the edit may have widened the range
        auto* spin = new QDoubleSpinBox(parent);
        // Cell texts use the C locale's decimal point, so the box must show and read the same one
        // on every system.
        spin->setLocale(QLocale::c());
        spin->setDecimals(now.decimals);
        spin->setRange(now.min, now.max);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        return spin;
    }
    void setEditorData(QWidget* w, const QModelIndex& index) const override {
        const QString text = m_view.m_editor.cellText(index.column() + 1, index.row() + 1);
        // findText gives -1 for a text that is not among the items; the first item is then
        // selected.
        if (auto* box = qobject_cast<QComboBox*>(w)) box->setCurrentIndex(std::max<qsizetype>(0, box->findText(text)));
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) spin->setValue(QLocale::c().toDouble(text));
        markShown(w);
    }
    void setModelData(QWidget* w, QAbstractItemModel*, const QModelIndex& index) const override {
        ProfileEditor& e = m_view.m_editor;
        const int c = index.column() + 1, r = index.row() + 1;
        // A list applies its item whenever it is closed, unless a key typed on the cell opened it
        // and chose nothing; a number only what was typed into it: an editor left untouched runs
        // the cell's rules on the value as stored, not as shown.
        if (auto* box = qobject_cast<QComboBox*>(w); box && (changed(w) || !m_view.openedByTyping()))
            e.listClosed(c, r, box->currentIndex());
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
            if (!changed(w)) {
                // With no decimals a stored 50.5 shows as 50; passing the shown text would turn an
                // untouched 50.5 into 50.
                e.cellEdited(c, r, e.storedText(c, r));
            } else if (spin->hasAcceptableInput()) {
                // Brings value() up to date with the typed text before it is read.
                spin->interpretText();
                // Fixed notation keeps large values free of an exponent: 1000000 stays 1000000,
                // not 1e+06.
                e.cellEdited(c, r, QString::number(spin->value(), 'f', spin->decimals()));
            } else {
                e.valueRefused(c, r);
            }
        }
        m_view.refreshCells();
        emit m_view.stageChanged();
    }

private:
    ProfileGridView& m_view;
};

ProfileGridView::ProfileGridView(ProfileEditor& editor, QWidget* parent) : TypingGrid(parent), m_editor(editor) {
    setObjectName(QStringLiteral("pGrid"));
    setItemDelegate(new ProfileGridDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(22);
    gridcorner::setText(this, QStringLiteral("ST#"));
    horizontalHeader()->setMinimumSectionSize(70);
    // The table reports row before column, the editor takes column before row.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) {
        m_editor.cellClicked(col + 1, row + 1);
        emit stageChanged();
    });
    // A click on a head selects a whole row or column in the table, so the active cell is put back
    // on the editor's current one afterwards.
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int) {
        m_editor.cellClicked(0, 0);
        setCurrentCell();
        emit stageChanged();
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) {
        m_editor.cellClicked(0, 0);
        setCurrentCell();
        emit stageChanged();
    });
    // Runs on the mouse press or key that moves the cell, so for a click on another cell cellLeft
    // comes before cellClicked, which follows on release.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (m_filling) return;
        m_editor.cellLeft(col + 1, row + 1);
        emit stageChanged();
    });
}

// Needed whenever the number of rows or columns changes, since refreshCells walks only the table's
// present shape. m_filling stays set to the end because resizing can move the current cell.
void ProfileGridView::refill() {
    m_filling = true;
    setUpdatesEnabled(false);
    const int cols = m_editor.columnCount();
    setColumnCount(cols);
    setRowCount(m_editor.rowCount());
    QStringList heads;
    for (int c = 1; c <= cols; ++c) heads << m_editor.columnHead(c);
    setHorizontalHeaderLabels(heads);
    QStringList rows;
    for (int r = 1; r <= rowCount(); ++r) rows << QString::number(r);
    setVerticalHeaderLabels(rows);
    for (int c = 1; c <= cols; ++c) setColumnHidden(c - 1, m_editor.columnHidden(c));
    // The texts must be in place before the widths are measured from them.
    refreshCells();
    // Each column as wide as its heading and values; the window keeps room for them all.
    for (int c = 0; c < cols; ++c)
        setColumnWidth(c, std::max(horizontalHeader()->sectionSizeHint(c), sizeHintForColumn(c)));
    gridfit::showAllColumns(*this);
    setCurrentCell();
    setUpdatesEnabled(true);
    m_filling = false;
}

void ProfileGridView::refreshCells() {
    // The old value is restored rather than cleared, because refill calls this with the flag
    // already set and still needs it.
    const bool was = m_filling;
    m_filling = true;
    for (int c = 1; c <= columnCount(); ++c)
        for (int r = 1; r <= rowCount(); ++r) {
            QTableWidgetItem* it = item(r - 1, c - 1);
            if (!it) {
                it = new QTableWidgetItem;
                it->setTextAlignment(Qt::AlignCenter);
                setItem(r - 1, c - 1, it);
            }
            it->setText(m_editor.cellText(c, r));  // an unchanged text changes nothing, also not an open editor
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // The lock covers the whole grid; a single cell that may not be edited is refused
            // later, in createEditor.
            if (!m_editor.locked()) f |= Qt::ItemIsEditable;
            it->setFlags(f);
        }
    m_filling = was;
}

void ProfileGridView::setCurrentCell() {
    // Settling comes first, so that the row and column passed to the table lie inside the grid.
    m_editor.settleCurrentCell();
    const bool was = m_filling;
    m_filling = true;
    QTableWidget::setCurrentCell(m_editor.curRow - 1, m_editor.curCol - 1);
    m_filling = was;
    if (isVisible()) setFocus();
}
