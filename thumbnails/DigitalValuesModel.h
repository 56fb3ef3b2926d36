#pragma once
// The rows of the value grid: every named, enabled tag of the switched-on devices, fixed when
// the grid is built, with the live value as last copied by refresh(). Column 0 is the tag name,
// column 1 the value. Only the one row opened for editing accepts a value, and handing one in
// only reports it (valueEdited): the write is the window's to make.
#include <QAbstractTableModel>
#include <QString>

#include <vector>

class DigitalValuesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        int tagRow = 0;       // row of tagDatabase
        QString name;
        bool editable = false;  // a loop setpoint of a family with a write rule or an interlock
        int decimals = 0;
        double low = 0, high = 0;
        QString shown;        // the value text as the grid shows it
    };

    explicit DigitalValuesModel(QObject* parent = nullptr);

    // Lists the tags from the device tables. Raises a KestovaError on a failure; the rows
    // listed until then stay.
    void build();
    // Copies every listed tag's LiveValue into the value column; only changed rows repaint.
    void refresh();

    const Row& row(int r) const { return m_rows.at(static_cast<size_t>(r)); }
    int openRow() const { return m_open; }
    // The row whose value cell may be edited, or -1 to lock them all.
    void setOpenRow(int r);

    // The offsets of loop setpoints (below the monitor points, remainder 1 by 3) of the types
    // whose setpoint cells open.
    static bool editableSetpoint(int16_t controllerType, int offset);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // A value typed into the open cell: its row and the text as typed.
    void valueEdited(int row, const QString& text);

private:
    std::vector<Row> m_rows;
    int m_open = -1;
};
