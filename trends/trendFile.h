#pragma once
// The set-up of a real-time trend window as one value per line: the trend settings files
// (Defaults/Trend<n>.trn) and the trend views (*.trv) share the format. 19 + N + 3 x C lines:
// time span, sampling, axes, colours, format, N pen rows, C channels of title, colour, width.
// Reading and writing are pure functions over the lines, so the readers can be fuzzed.
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <optional>

struct TrendChannelSpec {
    QString title;
    int32_t color = 0;
    int32_t width = 1;
    // A channel read up to a failing colour or width line is on the chart without them.
    bool hasColor = true, hasWidth = true;
};

struct TrendSetupData {
    std::optional<double> days, hours;  // an empty line while never set
    double mins = 0;
    double plotTrend = 0;
    int32_t intervalMs = 1000;
    double yMin = 0, ySpan = 100, xSpan = 0.0069;
    int32_t xLabelsColor = 255, xScaleColor = 255, xMinor = 3;
    int32_t yLabelsColor = 16777215, yScaleColor = 16777215, legendColor = 16777215, yMinor = 3;
    int32_t background = 0;
    QString format = QStringLiteral("m/d/yy h:nn:ss am/pm");
    QVector<int16_t> pens;
    QVector<TrendChannelSpec> channels;
};

namespace trendfile {
constexpr int kSettingsMaxLines = 151;
constexpr int kViewMaxLines = 101;

struct ReadResult {
    // How far the file could be taken: nothing (too long), the head (lines 0 to 16), the
    // channels read before a failure, or everything (pens included).
    enum Reached { Nothing, Head, Channels, All };
    Reached reached = Nothing;
    TrendSetupData data;  // head valid from Head, channels as far as read, pens only at All
    // Lines of the head (0 to 16) the file holds: a short file gives no value for the others,
    // which keep what the window had.
    int headLines = 0;
    bool holds(int line) const { return line < headLines; }
    bool ok() const { return reached == All; }
};

ReadResult read(const QStringList& lines, int maxLines);
// The most bytes a file of at most maxLines lines may hold (each line as long as a name or a
// format text can be): a larger file is refused unread as damaged.
qint64 maxBytes(int maxLines);
QStringList write(const TrendSetupData& d);

// The number at the start of a text, blanks ignored; 0 when it holds none.
double leadingNumber(const QString& s);
// A whole text that is a number, blanks around it allowed.
std::optional<double> wholeNumber(const QString& s);
// A number as the files write it: one blank before a non-negative one, one blank after.
QString numberText(double v);
}  // namespace trendfile
