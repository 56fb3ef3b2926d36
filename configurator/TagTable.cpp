/*
 * Holds all records in one flat vector and converts them to and from the file's lines. parse and
 * lines both walk kFileColumns record by record, so the order read is the order written. cell and
 * setCell check the indexes: a bad one reads as empty text, and a write to it does nothing.
 */
#include "configurator/TagTable.h"

#include "platform/files/TextFile.h"

namespace {
// The file's line order of the columns: the live value is never stored.
constexpr int kFileColumns[TagTable::kLinesPerRecord] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
// cell returns a reference, so its empty answer must outlive the call.
const QString kEmpty;
}  // namespace

TagTable::TagTable() : m_cells(static_cast<size_t>(kColumns) * kRecords) {}

const QString& TagTable::cell(int column, int record) const {
    if (column < 0 || column >= kColumns || record < 0 || record >= kRecords) return kEmpty;
    // Record 2, column 3 lies at 2 * 12 + 3 = 27.
    return m_cells[static_cast<size_t>(record) * kColumns + column];
}

void TagTable::setCell(int column, int record, const QString& text) {
    if (column < 0 || column >= kColumns || record < 0 || record >= kRecords) return;
    m_cells[static_cast<size_t>(record) * kColumns + column] = text;
}

void TagTable::setNumber(int column, int record, double value) { setCell(column, record, textfile::fromDouble(value)); }

int TagTable::parse(const QStringList& lines) {
    int line = 0;
    for (int record = 0; record < kRecords; ++record) {
        for (int c : kFileColumns) {
            if (line >= lines.size()) return kShort;
            setCell(c, record, lines[line++]);
        }
    }
    return 0;
}

QStringList TagTable::lines() const {
    QStringList out;
    out.reserve(kRecords * kLinesPerRecord);
    for (int record = 0; record < kRecords; ++record)
        for (int c : kFileColumns) out.append(cell(c, record));
    return out;
}
