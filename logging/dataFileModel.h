#pragma once
// A data file shown as a table: the file is read once into memory and indexed by line
// offsets; a row is split into cells only when the view asks for it, so a file of 65,001
// lines by 256 tags opens in the time of one read.
#include "core/Failure.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QCache>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

class DataFileModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Reads the whole file; the first line gives the column headings, the first field of each
    // later line its row heading (the date). Nothing is kept when the read fails.
    std::optional<Failure> load(const QString& path);
    // Takes the text itself (benchmarks, tests).
    void setText(QByteArray text);
    void clear();

    // Rows after the heading line; columns after the date (time, message, batch, lot, tags).
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Columns of logged tags: the column count less the four fixed ones.
    int tagCount() const { return m_columns > 4 ? m_columns - 4 : 0; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Grid position as the viewer sees it: row 0 the headings, column 0 the date.
    QString cell(int gridRow, int gridColumn) const;
    // Whole fields of one grid row (row 0 the headings), padded to the column count + 1.
    QStringList gridRow(int gridRow) const;
    const QByteArray& text() const { return m_text; }
    // The bytes of grid row r (0 = headings) without its line end; reads nothing shared but
    // the text and the index, so a worker may call it while the model stays unchanged.
    std::string_view lineBytes(int gridRow) const;

private:
    struct Span {
        int begin, end;
    };
    // Byte range of line k (0 the heading line) without its line end.
    Span line(int k) const;
    const std::vector<int>& fieldStarts(int k) const;

    QByteArray m_text;
    std::vector<qint64> m_lineStart;  // offset of each line, then one past the last
    int m_columns = 0;
    mutable QCache<int, std::vector<int>> m_split{512};
};

// Writes the grid (heading row included, the date as first cell of each row) as comma-separated
// rows ended by CR LF; the file is replaced only once it is whole.
std::optional<Failure> exportGrid(const DataFileModel& m, const QString& path);
