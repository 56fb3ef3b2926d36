#pragma once
// The data path of a plot of a data file: the selected blocks of the viewer's grid turned into
// channels of (time, value) points and operator messages, parsed straight from the file's bytes.
// No window: safe on a worker thread while the model is left unchanged.
#include "logging/dataFileModel.h"
#include "platform/charts/ChartColumns.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace plotdata {
// Grid rows (1 = first data row) and columns (1 = time, 2 = message, 5 on = tags), inclusive.
struct Block {
    int firstRow = 1, lastRow = 1, firstCol = 5, lastCol = 5;
};
enum class Refusal { None, TooFewRows, NotDataColumn };
// The selection checks, block by block in order; the first failing one counts.
Refusal check(const QList<Block>& blocks);
// "you must select at least 4 cells\r\nfor historical trend!" and its sibling.
QString refusalText(Refusal r);

struct Note {
    double x;
    QString text;
};
struct Channel {
    int number = 0;
    QString title;
    bool messages = false;    // the operator-message column
    std::vector<Note> notes;  // its text messages (not ".")
};
struct Result {
    std::vector<Channel> channels;
    // The plotted rows (every row of any block, once) in order of time, and one column of values
    // per channel: the cell's number, or a gap (NaN) where the cell holds none or the row lies
    // outside the channel's block. Shared with the chart, never copied.
    std::shared_ptr<ChartColumns> columns;
    double xMin = 0, xSpan = 0;  // of the row range, in days
    bool cancelled = false;
    bool failed = false;
    QString failure;  // the cell that could not be read
};

// Reads dates and times in the form the station writes them (the system's short date and time
// with seconds) as days since 30 December 1899. Made on any thread; a copy per thread reads.
class TimeReader {
public:
    TimeReader();  // the system's formats
    TimeReader(const QString& dateFormat, const QString& timeFormat);
    std::optional<double> days(std::string_view date, std::string_view time) const;

private:
    struct Field {
        char kind;  // d M y H h m s a
        int width;
    };
    std::vector<Field> m_date, m_time;
    // The month names (short, then long), lower case: taken once, so that reading a date asks
    // nothing of the locale (whose date parsing is not safe on several threads at once).
    std::vector<std::string> m_months;
    mutable std::string m_lastDate;
    mutable double m_lastDay = 0;
};

// Parses the cells of the blocks straight from the file's bytes. progress(percent) is called at
// every whole percent; returning false cancels.
Result build(const DataFileModel& m, const QList<Block>& blocks, const std::function<bool(int)>& progress = {},
             const TimeReader& reader = TimeReader());
// The time of a grid row, for the plot's data cursor.
std::optional<double> rowTime(const DataFileModel& m, int gridRow, const TimeReader& reader = TimeReader());
}  // namespace plotdata
