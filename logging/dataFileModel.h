#pragma once
// A data file shown as a table: the file is mapped and indexed by line offsets in one pass; a
// row is copied out and split into cells only when the view asks for it, so a file of a million
// lines opens in about the time of one read of it. Another program may cut the file short while
// it is shown: a row whose bytes are gone reads as empty (the mapped reads are guarded), and a
// file cut short while it is being indexed is read into memory instead.
#include "core/Failure.h"
#include "platform/files/MappedFile.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QCache>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DataFileModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Maps (or reads) the whole file; the first line gives the column headings, the first field
    // of each later line its row heading (the date). Nothing is kept when the read fails.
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
    // The bytes of grid row r (0 = headings) without its line end, copied into `buffer` (empty
    // when the file lost them); reads nothing shared but the bytes and the index, so a worker may
    // call it while the model stays unchanged.
    std::string_view lineBytes(int gridRow, std::string& buffer) const;
    // The bytes of grid rows [first, last] may leave this process's memory (a mapped file's pages
    // stay in the system's file cache and are read again when asked for): a reader going once
    // through a large file keeps what it made of it, not the file too. Safe beside lineBytes.
    void releaseRows(int first, int last) const;

private:
    struct Row {
        std::string bytes;        // the line without its line end
        std::vector<int> starts;  // offset of each field, then one past a virtual "," at the end
    };
    // Copies line k (0 the heading line) without its line end; false when its bytes are gone.
    bool copyLine(int k, std::string& to) const;
    const Row& row(int k) const;
    // Indexes the lines of m_base; false when the mapped file was cut short meanwhile.
    bool indexLines();
    // The starts of the lines that begin in bytes [from, to), and the most fields of one of them;
    // false when the mapped file was cut short meanwhile. Reads only the bytes (any thread).
    bool indexPart(qint64 from, qint64 to, std::vector<qint64>& starts, int& widest) const;

    QByteArray m_text;                    // the bytes when read, not mapped
    std::unique_ptr<MappedFile> m_map;    // the bytes when mapped
    const char* m_base = nullptr;
    qint64 m_size = 0;
    std::vector<qint64> m_lineStart;  // offset of each line, then one past the last
    int m_columns = 0;
    mutable QCache<int, Row> m_rows{512};
};

// Writes the grid (heading row included, the date as first cell of each row) as comma-separated
// rows ended by CR LF; the file is replaced only once it is whole.
std::optional<Failure> exportGrid(const DataFileModel& m, const QString& path);
