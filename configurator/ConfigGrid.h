#pragma once
// One grid of the configurator as data: 128 rows (row n = node address n) of text cells,
// counted from 1 as the files count them, with a kind per column, an open (white, editable)
// or grey (locked) state per cell and a range per count cell. Views show it through the
// usual model roles; the rules drive it directly.
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <vector>

class ConfigGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Text, Check, Count, Choice };
    // Roles a view's editors ask for.
    enum Role { MinimumRole = Qt::UserRole + 1, MaximumRole, ChoicesRole, MaxLengthRole };

    ConfigGrid(int rows, int columns, QObject* parent = nullptr);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

    void setHeader(int col, const QString& text);
    QString header(int col) const;
    void setKind(int col, Kind kind, int maxLength = 0, const QStringList& choices = {});
    Kind kind(int col) const;
    // A grid whose cells are all locked whatever their colour (filled only by the program).
    void setAllLocked(bool locked) { m_allLocked = locked; }

    // Cell text as the files hold it: a check cell "1" or "0", a choice cell its index.
    QString text(int col, int row) const;
    void setText(int col, int row, const QString& text);

    bool isOpen(int col, int row) const;
    void setOpen(int col, int row, bool open);
    static QColor openColour();
    static QColor greyColour();

    void setRange(int col, int row, int minimum, int maximum);
    int minimum(int col, int row) const;
    int maximum(int col, int row) const;

    // Many cells set at once: views are told once, at the end.
    void beginBulk();
    void endBulk();

    // QAbstractTableModel (model row/column = grid row/column − 1)
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // A user's edit of a cell, as the view would make it; false when refused.
    bool edit(int col, int row, const QString& text);

signals:
    // The user changed a cell (typed, ticked or picked).
    void cellEdited(int col, int row);

private:
    struct Cell {
        QString text;
        bool open = true;
        int minimum = 0;
        int maximum = 32767;
    };
    struct Column {
        QString header;
        Kind kind = Kind::Text;
        int maxLength = 0;
        QStringList choices;
    };
    bool valid(int col, int row) const { return col >= 1 && col <= m_columns && row >= 1 && row <= m_rows; }
    Cell& at(int col, int row) { return m_cells[static_cast<size_t>(row - 1) * m_columns + (col - 1)]; }
    const Cell& at(int col, int row) const { return m_cells[static_cast<size_t>(row - 1) * m_columns + (col - 1)]; }
    void changed(int col, int row);

    int m_rows;
    int m_columns;
    bool m_allLocked = false;
    int m_bulk = 0;
    std::vector<Cell> m_cells;
    std::vector<Column> m_cols;
};
