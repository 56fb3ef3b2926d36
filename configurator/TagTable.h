#pragma once
// The configurator's copy of tags.tgn: 7680 records (60 per node address) of 12 text cells.
// Every cell keeps the text it was read with until the user changes it, so that untouched
// records are written back byte for byte.
#include <QString>
#include <QStringList>

#include <vector>

namespace tagcols {
enum TagColumn {
    DeviceIndex = 0, DeviceOn, TagName, DeviceName, DeviceType, SystemLog,
    LiveValue, DeviceLog, ScaleFactor, WriteMultiplier, LowLimit, HighLimit,
};
}

class TagTable {
public:
    static constexpr int kColumns = 12;
    static constexpr int kRecords = 7680;
    static constexpr int kPerDevice = 60;
    static constexpr int kLinesPerRecord = 11;

    // Failure numbers of a read (shown after the message).
    static constexpr int kMissing = 53;
    static constexpr int kShort = 62;

    TagTable();

    const QString& cell(int column, int record) const;
    void setCell(int column, int record, const QString& text);
    void setNumber(int column, int record, double value);  // plain C-locale form

    // Fills the records from the file's lines; returns 0, or kShort when the lines ran out
    // (the records read so far stay). Lines after the last record are ignored.
    int parse(const QStringList& lines);
    // The 7680 × 11 lines of the file (the live value column is not stored).
    QStringList lines() const;

    static int firstRecord(int address) { return (address - 1) * kPerDevice; }

private:
    std::vector<QString> m_cells;
};
