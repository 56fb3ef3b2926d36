/*
 * Holds a table of text cells with two ways in. Program code sets texts, open states and ranges by
 * column and row counted from 1, while Qt views use the model overrides, which count from 0.
 * setData only translates roles and hands over to edit, which checks the lock and the column's
 * kind and emits cellEdited; the plain setters skip all three. Text and open-state changes reach
 * the views through changed, which is silent during a bulk; range and column settings send no
 * signal.
 */
#include "configurator/ConfigGrid.h"

#include "configurator/NameRules.h"
#include "platform/widgets/Latin1Guard.h"

#include <QGuiApplication>
#include <QPalette>

// Cells lie row by row in one vector: with 8 columns, column 3 of row 2 is element 1 * 8 + 2 = 10.
ConfigGrid::ConfigGrid(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent),
      m_rows(rows),
      m_columns(columns),
      m_cells(static_cast<size_t>(rows) * columns),
      m_cols(static_cast<size_t>(columns)) {}

void ConfigGrid::setHeader(int col, const QString& text) {
    if (col >= 1 && col <= m_columns) m_cols[col - 1].header = text;
}

QString ConfigGrid::header(int col) const { return col >= 1 && col <= m_columns ? m_cols[col - 1].header : QString(); }

void ConfigGrid::setKind(int col, Kind kind, int maxLength, const QStringList& choices) {
    if (col < 1 || col > m_columns) return;
    m_cols[col - 1].kind = kind;
    m_cols[col - 1].maxLength = maxLength;
    m_cols[col - 1].choices = choices;
}

ConfigGrid::Kind ConfigGrid::kind(int col) const { return col >= 1 && col <= m_columns ? m_cols[col - 1].kind : Kind::Text; }

QString ConfigGrid::text(int col, int row) const { return valid(col, row) ? at(col, row).text : QString(); }

// Takes the text as it is, even one that edit would refuse, so a count above its range can be
// loaded and shown. An address outside the grid is ignored.
void ConfigGrid::setText(int col, int row, const QString& text) {
    if (!valid(col, row)) return;
    at(col, row).text = text;
    changed(col, row);
}

bool ConfigGrid::isOpen(int col, int row) const { return valid(col, row) && at(col, row).open; }

void ConfigGrid::setOpen(int col, int row, bool open) {
    if (!valid(col, row) || at(col, row).open == open) return;
    at(col, row).open = open;
    changed(col, row);
}

QColor ConfigGrid::openColour() { return QColor(255, 255, 255); }

QColor ConfigGrid::greyColour() { return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text); }

void ConfigGrid::setRange(int col, int row, int minimum, int maximum) {
    if (!valid(col, row)) return;
    at(col, row).minimum = minimum;
    at(col, row).maximum = maximum;
}

int ConfigGrid::minimum(int col, int row) const { return valid(col, row) ? at(col, row).minimum : 0; }
int ConfigGrid::maximum(int col, int row) const { return valid(col, row) ? at(col, row).maximum : 0; }

void ConfigGrid::beginBulk() { ++m_bulk; }

void ConfigGrid::endBulk() {
    // Bulks may nest: only the outermost end reports, and it reports the whole grid, since the
    // changed cells are not recorded. An end without a begin does nothing.
    if (m_bulk > 0 && --m_bulk == 0) emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
}

void ConfigGrid::changed(int col, int row) {
    if (m_bulk) return;
    const QModelIndex i = index(row - 1, col - 1);
    emit dataChanged(i, i);
}

int ConfigGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }
int ConfigGrid::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant ConfigGrid::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int col = index.column() + 1, row = index.row() + 1;
    const Cell& c = at(col, row);
    const Column& k = m_cols[col - 1];
    switch (role) {
        case Qt::DisplayRole:
            if (k.kind == Kind::Check) return QStringLiteral("On/Off");
            if (k.kind == Kind::Choice) {
                bool ok = false;
                const int i = c.text.toInt(&ok);
                // An index outside the list, or a text that is no number, falls through and is
                // shown as stored.
                if (ok && i >= 0 && i < k.choices.size()) return k.choices[i];
            }
            return c.text;
        case Qt::EditRole:
            if (k.kind == Kind::Choice || k.kind == Kind::Count) {
                bool ok = false;
                const int i = c.text.toInt(&ok);
                // An unreadable count is offered as the cell's minimum; an unreadable choice as
                // -1, which selects nothing in a combo box.
                return ok ? QVariant(i) : QVariant(k.kind == Kind::Count ? c.minimum : -1);
            }
            return c.text;
        case Qt::CheckStateRole:
            // Compares as a number, so "1.0" is ticked too, while an empty or non-numeric text
            // converts to 0 and is not.
            if (k.kind == Kind::Check) return c.text.toDouble() != 0 ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::BackgroundRole: return c.open ? openColour() : greyColour();
        case MinimumRole: return c.minimum;
        case MaximumRole: return c.maximum;
        case ChoicesRole: return k.choices;
        case MaxLengthRole: return k.maxLength;
        default: return {};
    }
}

bool ConfigGrid::edit(int col, int row, const QString& value) {
    if (!valid(col, row)) return false;
    // flags carries both the grid-wide lock and the cell's own state, so a locked cell refuses
    // here whichever caller asks.
    if (!(flags(index(row - 1, col - 1)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    const Column& k = m_cols[col - 1];
    Cell& c = at(col, row);
    QString text = value;
    switch (k.kind) {
        case Kind::Text:
            // Never a character that the Latin-1 files would turn into "?".
            if (latin1::firstOutside(value) >= 0) return false;
            text = names::clean(value, k.maxLength);
            break;
        case Kind::Check: text = value.toDouble() != 0 ? QStringLiteral("1") : QStringLiteral("0"); break;
        case Kind::Count: {
            bool ok = false;
            const int n = value.trimmed().toInt(&ok);
            // Both ends of the range are allowed. The number is written back in plain form: " 07"
            // in a range of 0 to 15 is stored as "7".
            if (!ok || n < c.minimum || n > c.maximum) return false;
            text = QString::number(n);
            break;
        }
        case Kind::Choice: {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (!ok || n < 0 || n >= k.choices.size()) return false;
            text = QString::number(n);
            break;
        }
    }
    // The text is stored before either signal, so a slot on cellEdited already reads the new
    // value. During a bulk changed stays quiet, but cellEdited is still sent.
    c.text = text;
    changed(col, row);
    emit cellEdited(col, row);
    return true;
}

bool ConfigGrid::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    const int col = index.column() + 1, row = index.row() + 1;
    if (role == Qt::CheckStateRole && m_cols[col - 1].kind == Kind::Check)
        return edit(col, row, value.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
    if (role != Qt::EditRole) return false;
    // A value that is no number becomes 0 in toInt, so edit then judges it as a typed 0 and does
    // not refuse it as unreadable.
    if (m_cols[col - 1].kind == Kind::Choice || m_cols[col - 1].kind == Kind::Count)
        return edit(col, row, QString::number(value.toInt()));
    return edit(col, row, value.toString());
}

Qt::ItemFlags ConfigGrid::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The grid-wide lock wins over an open cell, which keeps its white background but cannot be
    // edited.
    if (m_allLocked || !at(index.column() + 1, index.row() + 1).open) return f;
    return f | (m_cols[index.column()].kind == Kind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant ConfigGrid::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return section + 1;
    return section >= 0 && section < m_columns ? m_cols[section].header : QString();
}
