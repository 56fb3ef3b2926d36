#pragma once
// The chart of the trend windows, the historical plot and the tuning trend, drawn by
// QCustomPlot: one time axis X (day numbers), one value axis Y, a legend, one data cursor and
// channels numbered from 0. Colours are the files' 32-bit colour values (platform/widgets/WinColor.h).
//
// Drawing is coalesced: every change queues one replot for the next pass of the event loop.
// A channel keeps at most its ring-buffer size of points (the oldest drop out). A channel index
// outside 0..channelCount()-1 throws std::out_of_range. GUI thread only.
#include <QElapsedTimer>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class ChartColumns;
class QCustomPlot;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCPItemTracer;
class QCPLayoutGrid;
class QCPTextElement;
class QPrinter;
class ChartTicker;

class ChartView : public QWidget {
    Q_OBJECT
public:
    enum Axis { X = 0, Y = 1 };
    static constexpr int kDefaultRing = 10000;  // channels that were given no ring size

    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    // Axes. min/span as in force; max = min + span.
    void setMin(Axis a, double v);
    double min(Axis a) const;
    void setSpan(Axis a, double v);
    double span(Axis a) const;
    double max(Axis a) const { return min(a) + span(a); }
    void setMinorCount(Axis a, int n);
    int minorCount(Axis a) const;
    void setLabelsColor(Axis a, int32_t c);
    int32_t labelsColor(Axis a) const;
    void setScaleLinesColor(Axis a, int32_t c);
    int32_t scaleLinesColor(Axis a) const;
    void setTitleColor(Axis a, int32_t c);
    int32_t titleColor(Axis a) const;
    void setAxisTitle(Axis a, const QString& t);
    void setScaleLinesVisible(Axis a, bool on);
    void setDecimals(Axis a, int decimals);  // labels of a value axis
    // X labels: date and time in the chart's format letters.
    void setDateTimeFormat(const QString& fmt);
    QString dateTimeFormat() const;
    // Date-and-time labels on X and an X axis that scrolls with the newest point.
    void setDateTimeLabels();
    // While on, a point beyond the X axis' end moves the axis. Dragging the chart turns it off.
    void setTracking(bool on);
    bool tracking() const { return m_tracking; }
    // Both axes fitted to the data's minimum and maximum, with room at either end so that every
    // trace and marker stands inside the frame (platform/charts/ChartRange.h).
    void fitToData();
    // The axis shows lo to hi with that room.
    void showRange(Axis a, double lo, double hi);

    // The chart as a whole.
    void setTitleText(const QString& t);
    QString titleText() const;
    void setTitleColor(int32_t c);
    int32_t titleColor() const { return m_titleColor; }
    void setBackground(int32_t c);
    int32_t background() const { return m_background; }
    void setLegendColor(int32_t c);
    int32_t legendColor() const { return m_legendColor; }
    void setLegendVisible(bool on);
    void setLegendBackground(int32_t c);
    void suspendDrawing(bool on);
    void clearData();  // the points go, the channels stay
    bool saveJpeg(const QString& path);  // quality 100
    bool print(QPrinter& printer);

    // Channels.
    int addChannel();  // returns the new index, the former channelCount()
    void removeAllChannels();
    int channelCount() const { return int(m_channels.size()); }
    void setChannelTitle(int ch, const QString& t);
    QString channelTitle(int ch) const;
    void setChannelColor(int ch, int32_t c);
    int32_t channelColor(int ch) const;
    void setChannelWidth(int ch, int w);
    int channelWidth(int ch) const;
    void setRingBufferSize(int ch, int n);
    int ringBufferSize(int ch) const;
    void addPoint(int ch, double x, double y);
    void addGap(int ch, double x);  // an empty point: the line breaks there
    // All the channel's points at once: `column` of shared columns, drawn where they lie (not
    // copied, no ring). They stay until clearData() or removeAllChannels(); points added meanwhile
    // show after that.
    void setChannelColumns(int ch, std::shared_ptr<const ChartColumns> columns, int column);
    int pointCount(int ch) const;
    QPointF point(int ch, int k) const;  // a gap has a NaN y
    int32_t defaultPenColor(int ch) const;
    // A marker at every point: style 1 a dot, style 2 a square; 0 when off.
    void setChannelMarkers(int ch, bool on, int style = 1);
    int channelMarkers(int ch) const;
    // The channel's line in the legend: its title and newest value (renewed at most once a second).
    QString legendText(int ch) const;

    // Annotations: a note at (x, y) of a channel's axes, in a colour; returns its index. Notes that
    // would run into each other stand in rows one above the other, all inside the plot area.
    int addAnnotation(int ch, double x, double y, int32_t color, const QString& text);
    void removeAllAnnotations();
    int annotationCount() const { return int(m_annotations.size()); }
    QString annotationText(int i) const;

    // Data cursor: shows X and Y of channel 0 at its place (percent of the plot's width), or a
    // measure of channel 0 over the points in view. While it is shown a click places it and the
    // right button offers its kinds.
    enum CursorMode { ValueXY, ValueX, ValueY, Period, PeakPeak };
    void setCursorMode(CursorMode m);
    CursorMode cursorMode() const { return m_cursorMode; }
    void setCursorVisible(bool on);
    bool cursorVisible() const;
    void setCursorPosition(double percent);
    QString cursorText() const;

    QCustomPlot* plot() const { return m_plot; }

signals:
    void trackingChanged(bool on);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Channel {
        QCPGraph* graph;
        QString title;
        int32_t color;
        int width;
        int ring;
        double last;
        int marker;
    };
    Channel& channel(int ch);
    const Channel& channel(int ch) const;
    void redraw();
    void trackTo(double x);
    void beforeReplot();
    void placeCursor();
    void arrangeHeader();
    void afterLayout();
    void placeNotes();

    QCustomPlot* m_plot;
    QCPLayoutGrid* m_header;  // the title, and the legend beside or below it
    QCPTextElement* m_title;
    QString m_titleText;  // as set; the header may break it into lines
    QString m_headerKey;  // what the header was last arranged for
    int m_headerItems = -1;
    bool m_legendOn = true;
    bool m_relayout = false;  // laying the chart out once more for new value ticks
    ChartTicker* m_xTicker;  // owned by the axis through a shared pointer
    ChartTicker* m_yTicker;
    std::vector<Channel> m_channels;
    QCPItemStraightLine* m_cursorLine;
    QCPItemText* m_cursorText;
    std::vector<QCPItemText*> m_annotations;
    struct Note {
        double x, y;  // its point as given; the note itself may stand beside it or a row higher
        int width;    // in pixels, measured once (-1 before)
    };
    std::vector<Note> m_notes;  // one for each annotation
    double m_cursorPercent = 50;
    CursorMode m_cursorMode = ValueXY;
    void cursorMenu(const QPoint& at);
    bool m_tracking = false;
    bool m_suspended = false;
    int32_t m_titleColor, m_background, m_legendColor;
    int32_t m_scaleColor[2], m_labelsColor[2], m_axisTitleColor[2];
    // Spans as set: a range far from 0 (day numbers) would give them back with rounding noise.
    double m_span[2] = {0.0069, 100};
    QElapsedTimer m_legendClock;
    bool m_legendPending = false;
};
