/*
 * Wraps a QCustomPlot in a widget that takes points channel by channel and turns each change into
 * a queued replot. Each replot passes through two hooks: before the layout the legend texts,
 * header and cursor are brought up to date, and after it ticks are chosen for the final axis
 * lengths and notes are placed in pixels. Channel settings live in m_channels, while the points
 * live in the graphs or in shared columns. Legend lines are matched to channels by index, so both
 * must grow and be cleared together. The span of each axis is kept apart from the plot's range to
 * escape rounding.
 */
#include "platform/charts/ChartView.h"

#include "platform/charts/ChartLegend.h"
#include "platform/charts/ChartMeasure.h"
#include "platform/charts/ChartRange.h"
#include "platform/charts/ChartTicker.h"
#include "platform/charts/ChartTime.h"
#include "platform/charts/ColumnGraph.h"
#include "platform/widgets/WinColor.h"

#include <QMenu>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPicture>
#include <QPrinter>
#include <QTextLayout>
#include <QToolTip>
#include <QTimer>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
// Points kept in arrival order; the oldest are dropped from the front.
class RingData : public QCPGraphDataContainer {
public:
    // The container keeps spare slots before its first point, so the oldest point lies at
    // mPreallocSize and not at the start of mData. The caller must pass an n no larger than the
    // number of points held; addPoint does, since a ring is at least 1.
    void dropOldest(int n) { mData.erase(mData.begin() + mPreallocSize, mData.begin() + mPreallocSize + n); }
};

// defaultPenColor takes these in turn and starts over after the twelfth, so channel 12 has the
// colour of channel 0.
const int32_t kPalette[] = {wincolor::Red, wincolor::Lime, wincolor::Yellow, 0xFFFF00, 0xFF00FF, 0x0080FF,
                            wincolor::White, 0x808080, 0x0000C0, 0x00C000, 0xC0C000, 0xC000C0};

// Anything but X gives the value axis.
QCPAxis* axisOf(QCustomPlot* p, ChartView::Axis a) { return a == ChartView::X ? p->xAxis : p->yAxis; }
// Every channel's graph is one (addChannel).
ColumnGraph* columnGraph(QCPGraph* g) { return static_cast<ColumnGraph*>(g); }

// The library chooses an axis' ticks before it lays the chart out; these ask it again once the
// layout is known.
struct AxisTicks : QCPAxis {
    using QCPAxis::setupTickVectors;
};
// A protected member named through the derived struct still has the type of a QCPAxis member, so
// it can be called on a plain axis; no object is cast to AxisTicks. relayout does the same for the
// plot.
void retick(QCPAxis* a) { (a->*(&AxisTicks::setupTickVectors))(); }
struct PlotLayout : QCustomPlot {
    using QCustomPlot::updateLayout;
};
void relayout(QCustomPlot* p) { (p->*(&PlotLayout::updateLayout))(); }
}  // namespace

// The colours and ranges are set before the range handler is connected at the end. The starting
// ranges must agree with the initial values of m_span, since nothing compares the two here.
ChartView::ChartView(QWidget* parent) : QWidget(parent), m_plot(new QCustomPlot(this)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_plot);
    m_plot->setNoAntialiasingOnDrag(true);
    // Trends redraw several times a second in many windows: plain lines draw far cheaper.
    m_plot->setNotAntialiasedElements(QCP::aeAll);
    m_plot->setPlottingHint(QCP::phFastPolylines, true);
    m_plot->setInteractions(QCP::iRangeDrag);
    // With the zoom orientations empty below, the mouse can shift the chart only along the time
    // axis.
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
    m_plot->axisRect()->setRangeZoom(Qt::Orientations());
    // Above the plot area a header with the title and, beside it or below it, the legend: nothing
    // is drawn over the traces.
    m_header = new QCPLayoutGrid;
    // The new row pushes the plot area down to row 1 and frees cell (0, 0) for the header.
    m_plot->plotLayout()->insertRow(0);
    m_plot->plotLayout()->addElement(0, 0, m_header);
    m_plot->plotLayout()->setRowSpacing(0);
    m_plot->plotLayout()->setRowStretchFactor(0, 0.001);  // the plot area takes the height
    m_title = new QCPTextElement(m_plot, QString(), QFont(QStringLiteral("Sans"), 10, QFont::Bold));
    m_title->setMargins(QMargins(4, 1, 4, 0));
    m_header->addElement(0, 0, m_title);
    m_header->setColumnSpacing(8);
    m_header->setRowSpacing(1);
    // The legend is taken out of the plot area's inset and for now belongs to no layout.
    // arrangeHeader puts it into the header once its lines can be measured.
    m_plot->axisRect()->insetLayout()->take(m_plot->legend);
    m_plot->axisRect()->insetLayout()->simplify();
    m_plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    m_plot->legend->setMargins(QMargins(6, 0, 6, 0));
    m_plot->legend->setColumnSpacing(10);
    m_plot->legend->setRowSpacing(0);
    m_plot->legend->setIconSize(16, 8);
    m_plot->legend->setIconTextPadding(4);
    // Size limits count the legend's margins too, as the outer sizes that arrangeHeader measures
    // and sets do.
    m_plot->legend->setSizeConstraintRect(QCPLayoutElement::scrOuterRect);
    // Traces over the axis lines, never under them.
    m_plot->moveLayer(m_plot->layer(QStringLiteral("axes")), m_plot->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    // The axes share ownership of the tickers; the raw pointers in m_xTicker and m_yTicker hold
    // only as long as each axis keeps the ticker given here.
    QSharedPointer<ChartTicker> xt(new ChartTicker), yt(new ChartTicker);
    m_xTicker = xt.data();
    m_yTicker = yt.data();
    m_xTicker->attach(m_plot->xAxis);
    m_yTicker->attach(m_plot->yAxis);
    m_plot->xAxis->setTicker(xt);
    m_plot->yAxis->setTicker(yt);
    for (QCPAxis* ax : {m_plot->xAxis, m_plot->yAxis}) {
        ax->grid()->setSubGridVisible(true);
        ax->setTickLabelPadding(2);
        ax->setLabelPadding(1);
    }
    // Room above the plot area for half the top value label.
    const QFontMetrics fm(m_plot->yAxis->tickLabelFont());
    // These are lower limits: the automatic margins may grow beyond them when labels need more.
    // The font is measured once, here.
    m_plot->axisRect()->setMinimumMargins(QMargins(0, fm.height() / 2 + 2, 8, 0));
    // X counts in days, so 0.0069 is just under ten minutes.
    m_plot->xAxis->setRange(0, 0.0069);
    m_plot->yAxis->setRange(0, 100);
    m_cursorLine = new QCPItemStraightLine(m_plot);
    m_cursorText = new QCPItemText(m_plot);
    m_cursorText->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Placed as a fraction of the plot area, so the text stays put while the axes scroll
    // underneath it.
    m_cursorText->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_cursorLine->setVisible(false);
    m_cursorText->setVisible(false);
    m_titleColor = m_legendColor = wincolor::White;
    m_background = wincolor::Black;
    for (int a = 0; a < 2; ++a) m_scaleColor[a] = m_labelsColor[a] = m_axisTitleColor[a] = wincolor::White;
    setBackground(m_background);
    for (Axis a : {X, Y}) {
        setScaleLinesColor(a, wincolor::White);
        setLabelsColor(a, wincolor::White);
        setTitleColor(a, wincolor::White);
    }
    setTitleColor(m_titleColor);
    // addChannel adds its own legend line for each graph. A second one added by the library would
    // upset the match of line index to channel index.
    m_plot->setAutoAddPlottableToLegend(false);
    m_plot->legend->setVisible(false);  // shown once the header has a place for it
    setLegendColor(m_legendColor);
    setLegendBackground(wincolor::Blue);
    // The order within a replot matters: the header must be settled before the layout is computed,
    // and ticks and notes need the rectangle that comes out of it.
    connect(m_plot, &QCustomPlot::beforeReplot, this, &ChartView::beforeReplot);
    connect(m_plot, &QCustomPlot::afterLayout, this, &ChartView::afterLayout);
    // Any button stops the scrolling, but a left press that places the cursor is consumed by
    // eventFilter before the plot sees it, and so leaves tracking on.
    connect(m_plot, &QCustomPlot::mousePress, this, [this](QMouseEvent*) { setTracking(false); });
    m_plot->installEventFilter(this);
    for (Axis a : {X, Y}) {
        // Catches ranges set by the library itself. setMin and trackTo also arrive here, but their
        // size differs from the span only by rounding: near day 45000 neighbouring doubles lie
        // about 7e-12 apart, far below the tolerance of 1e-9, so the exact span survives.
        connect(axisOf(m_plot, a), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this, a](const QCPRange& r) {
            // Only a change of size by other hands (dragging, fitting) replaces the span as set.
            if (std::abs(r.size() - m_span[a]) > 1e-9 * std::max(1.0, std::abs(m_span[a]))) m_span[a] = r.size();
        });
    }
}

ChartView::~ChartView() = default;

// Sees the plot's events before the plot does. Tool tips are handled here in full; presses and
// moves are taken over only while the cursor is shown, otherwise they go on to the plot for
// dragging.
bool ChartView::eventFilter(QObject* o, QEvent* e) {
    if (o == m_plot && e->type() == QEvent::ToolTip) {
        // A legend line whose title had to be shortened shows it whole under the pointer.
        auto* he = static_cast<QHelpEvent*>(e);
        for (CachedLegendItem* line : legendLines(m_plot->legend))
            if (line->shortened() && line->outerRect().contains(he->pos())) {
                QToolTip::showText(he->globalPos(), line->text(), m_plot);
                return true;
            }
        // Over anything but a shortened legend line, a tip left from before is taken away.
        QToolTip::hideText();
        return true;
    }
    const bool press = e->type() == QEvent::MouseButtonPress, move = e->type() == QEvent::MouseMove;
    if (o == m_plot && (press || move) && cursorVisible()) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (press && me->button() == Qt::RightButton) {
            cursorMenu(me->globalPosition().toPoint());
            return true;
        }
        // Tests the buttons held, not the one that changed, so a press and a later move with the
        // button down both place the cursor, while a bare move passes through.
        if (me->buttons() & Qt::LeftButton) {
            const QRect r = m_plot->axisRect()->rect();
            // With the plot area starting at 50 and 400 wide, a pointer at 150 gives 100 * 100 /
            // 400 = 25 percent. A pointer dragged outside the area gives less than 0 or more than
            // 100, which setCursorPosition limits.
            if (r.width() > 0) setCursorPosition(100.0 * (me->position().x() - r.left()) / r.width());
            return true;  // no dragging of the chart while the cursor is placed
        }
    }
    return QWidget::eventFilter(o, e);
}

// Queued replots merge, so a burst of setters costs one drawing. While drawing is suspended the
// request is dropped, not remembered; suspendDrawing(false) asks for the one replot that shows all
// changes made meanwhile.
void ChartView::redraw() {
    if (!m_suspended) m_plot->replot(QCustomPlot::rpQueuedReplot);
}

// Moves the axis without changing its length: the end comes from the span as set, not from the old
// range.
void ChartView::setMin(Axis a, double v) {
    axisOf(m_plot, a)->setRange(v, v + m_span[a]);
    redraw();
}
double ChartView::min(Axis a) const { return axisOf(m_plot, a)->range().lower; }
// The span is stored before the range changes, so the range handler finds the two in agreement and
// keeps the exact value.
void ChartView::setSpan(Axis a, double v) {
    QCPAxis* ax = axisOf(m_plot, a);
    m_span[a] = v;
    ax->setRange(ax->range().lower, ax->range().lower + v);
    redraw();
}
double ChartView::span(Axis a) const { return m_span[a]; }

void ChartView::setMinorCount(Axis a, int n) {
    (a == X ? m_xTicker : m_yTicker)->minor = qMax(0, n);
    redraw();
}
int ChartView::minorCount(Axis a) const { return (a == X ? m_xTicker : m_yTicker)->minor; }

void ChartView::setLabelsColor(Axis a, int32_t c) {
    m_labelsColor[a] = c;
    axisOf(m_plot, a)->setTickLabelColor(wincolor::toQColor(c));
    redraw();
}
int32_t ChartView::labelsColor(Axis a) const { return m_labelsColor[a]; }

// One colour serves the axis line, the ticks and the grid; the grid is drawn from it at an alpha
// of 70 of 255, the finer grid at 40. The colour is stored so that setScaleLinesVisible can bring
// the line back.
void ChartView::setScaleLinesColor(Axis a, int32_t c) {
    m_scaleColor[a] = c;
    QCPAxis* ax = axisOf(m_plot, a);
    const QColor q = wincolor::toQColor(c);
    ax->setBasePen(QPen(q));
    ax->setTickPen(QPen(q));
    ax->setSubTickPen(QPen(q));
    QColor g = q;
    g.setAlpha(70);
    ax->grid()->setPen(QPen(g, 0, Qt::DotLine));
    g.setAlpha(40);
    ax->grid()->setSubGridPen(QPen(g, 0, Qt::DotLine));
    redraw();
}
int32_t ChartView::scaleLinesColor(Axis a) const { return m_scaleColor[a]; }

void ChartView::setTitleColor(Axis a, int32_t c) {
    m_axisTitleColor[a] = c;
    axisOf(m_plot, a)->setLabelColor(wincolor::toQColor(c));
    redraw();
}
int32_t ChartView::titleColor(Axis a) const { return m_axisTitleColor[a]; }

void ChartView::setAxisTitle(Axis a, const QString& t) {
    axisOf(m_plot, a)->setLabel(t);
    redraw();
}

void ChartView::setScaleLinesVisible(Axis a, bool on) {
    QCPAxis* ax = axisOf(m_plot, a);
    if (on) setScaleLinesColor(a, m_scaleColor[a]);
    else ax->setBasePen(Qt::NoPen);
    redraw();
}

void ChartView::setDecimals(Axis a, int decimals) {
    (a == X ? m_xTicker : m_yTicker)->decimals = decimals;
    redraw();
}

// The cursor's X text is written in this format too, not only the labels.
void ChartView::setDateTimeFormat(const QString& fmt) {
    m_xTicker->format = fmt;
    redraw();
}
QString ChartView::dateTimeFormat() const { return m_xTicker->format; }

void ChartView::setDateTimeLabels() {
    m_xTicker->dateTime = true;
    redraw();
}

// Returns early when nothing changes, so the signal is not repeated by each press on the plot.
void ChartView::setTracking(bool on) {
    if (m_tracking == on) return;
    m_tracking = on;
    emit trackingChanged(on);
}

// Unites the ranges of the channels that have data: values 2 to 5 and 3 to 9 give 2 to 9. A
// channel counts only if both its key range and its value range were found, so one holding nothing
// but gaps does not stretch the time axis.
void ChartView::fitToData() {
    QCPRange keys, values;
    bool any = false;
    for (const Channel& c : m_channels) {
        bool found = false;
        const QCPRange k = c.graph->getKeyRange(found);
        if (!found) continue;
        const QCPRange v = c.graph->getValueRange(found);
        if (!found) continue;
        keys = any ? QCPRange(std::min(keys.lower, k.lower), std::max(keys.upper, k.upper)) : k;
        values = any ? QCPRange(std::min(values.lower, v.lower), std::max(values.upper, v.upper)) : v;
        any = true;
    }
    // Without data the axes stay as they are.
    if (!any) return redraw();
    showRange(X, keys.lower, keys.upper);
    showRange(Y, values.lower, values.upper);
}

// The span is taken from the widened range, so later calls of setMin or trackTo keep the room as
// part of the axis' length.
void ChartView::showRange(Axis a, double lo, double hi) {
    const auto [from, to] = chartrange::withRoom(lo, hi);
    m_span[a] = to - from;
    axisOf(m_plot, a)->setRange(from, to);
    redraw();
}

void ChartView::setTitleText(const QString& t) {
    m_titleText = t;
    m_headerKey.clear();  // the header breaks it into lines to the chart's width
    redraw();
}
QString ChartView::titleText() const { return m_titleText; }

void ChartView::setTitleColor(int32_t c) {
    m_titleColor = c;
    m_title->setTextColor(wincolor::toQColor(c));
    redraw();
}

void ChartView::setBackground(int32_t c) {
    m_background = c;
    m_plot->setBackground(QBrush(wincolor::toQColor(c)));
    redraw();
}

void ChartView::setLegendColor(int32_t c) {
    m_legendColor = c;
    m_plot->legend->setTextColor(wincolor::toQColor(c));
    redraw();
}
void ChartView::setLegendVisible(bool on) {
    m_legendOn = on;
    redraw();
}
void ChartView::setLegendBackground(int32_t c) {
    m_plot->legend->setBrush(QBrush(wincolor::toQColor(c)));
    redraw();
}

// Turning it on makes redraw() a no-op, this call's own included; turning it off lets that same
// call through.
void ChartView::suspendDrawing(bool on) {
    m_suspended = on;
    redraw();
}

// A channel may draw from its own points or from shared columns, so both are emptied. Setting last
// to NaN leaves the title alone in the legend.
void ChartView::clearData() {
    for (Channel& c : m_channels) {
        c.graph->data()->clear();
        columnGraph(c.graph)->setColumn(nullptr, 0);
        c.last = qQNaN();
    }
    redraw();
}

// The replot runs at once, even while drawing is suspended, so that changes still waiting for a
// queued replot reach the picture. A very small or hidden chart is saved at no less than 320 by
// 200.
bool ChartView::saveJpeg(const QString& path) {
    m_plot->replot(QCustomPlot::rpImmediateRefresh);
    return m_plot->saveJpg(path, qMax(m_plot->width(), 320), qMax(m_plot->height(), 200), 1.0, 100);
}

// Records the chart into a picture at screen size, then plays that onto the page, scaled to fit
// with its proportions kept. False means that painting could not begin or end.
bool ChartView::print(QPrinter& printer) {
    m_plot->replot(QCustomPlot::rpImmediateRefresh);  // the legend's place and texts as shown
    // Drawn at screen resolution first: fonts sized in points would otherwise take the
    // printer's resolution and come out many times too large once the page is scaled.
    const int w = qMax(m_plot->width(), 640), h = qMax(m_plot->height(), 400);
    QPicture picture;
    {
        QCPPainter p;
        if (!p.begin(&picture)) return false;
        // Each setMode call adds a flag to the painter and leaves the other in force.
        p.setMode(QCPPainter::pmVectorized);
        p.setMode(QCPPainter::pmNoCaching);
        m_plot->toPainter(&p, w, h);
        p.end();
    }
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Playing the picture scales it from its resolution to the printer's.
    const double s = qMin(page.width() / w, page.height() / h) * picture.logicalDpiX() / printer.logicalDpiX();
    painter.scale(s, s);
    painter.drawPicture(0, 0, picture);
    return painter.end();
}

// The graph, its legend line and its m_channels entry are added in the same order, so one index
// finds all three.
int ChartView::addChannel() {
    const int i = channelCount();
    QCPGraph* g = new ColumnGraph(m_plot->xAxis, m_plot->yAxis);
    // addPoint casts the graph's data back to RingData, so the container must not be replaced by
    // one of another type.
    g->setData(QSharedPointer<QCPGraphDataContainer>(new RingData));
    g->setAdaptiveSampling(true);
    auto* item = new CachedLegendItem(m_plot->legend, g);
    item->setMargins(QMargins(2, 0, 2, 0));
    m_plot->legend->addItem(item);
    const int32_t c = defaultPenColor(i);
    m_channels.push_back({g, QString(), c, 1, kDefaultRing, qQNaN(), 0});
    g->setPen(QPen(wincolor::toQColor(c), 1));
    redraw();
    return i;
}

// The legend lines refer to the graphs and go first; the Channel entries hold graph pointers that
// are dead after clearGraphs, so they go as well. Annotations are left alone.
void ChartView::removeAllChannels() {
    m_plot->legend->clearItems();
    m_plot->clearGraphs();
    m_channels.clear();
    redraw();
}

// The one place where an index is checked; the public methods that take an existing channel go
// through here, directly or by calling one that does.
ChartView::Channel& ChartView::channel(int ch) {
    if (ch < 0 || ch >= channelCount()) throw std::out_of_range("chart channel");
    return m_channels[size_t(ch)];
}
const ChartView::Channel& ChartView::channel(int ch) const {
    if (ch < 0 || ch >= channelCount()) throw std::out_of_range("chart channel");
    return m_channels[size_t(ch)];
}

void ChartView::setChannelTitle(int ch, const QString& t) {
    channel(ch).title = t;
    redraw();
}
QString ChartView::channelTitle(int ch) const { return channel(ch).title; }
// A new pen replaces the old one entirely, so the stored width has to be given again;
// setChannelWidth does the same with the colour.
void ChartView::setChannelColor(int ch, int32_t c) {
    Channel& k = channel(ch);
    k.color = c;
    k.graph->setPen(QPen(wincolor::toQColor(c), k.width));
    redraw();
}
int32_t ChartView::channelColor(int ch) const { return channel(ch).color; }
void ChartView::setChannelWidth(int ch, int w) {
    Channel& k = channel(ch);
    k.width = w;
    k.graph->setPen(QPen(wincolor::toQColor(k.color), w));
    redraw();
}
int ChartView::channelWidth(int ch) const { return channel(ch).width; }
// Points already held are not trimmed here but at the next addPoint. The lower limit of 1 means
// that trimming cannot remove the point just added.
void ChartView::setRingBufferSize(int ch, int n) { channel(ch).ring = qMax(1, n); }
int ChartView::ringBufferSize(int ch) const { return channel(ch).ring; }
int32_t ChartView::defaultPenColor(int ch) const { return kPalette[size_t(ch) % std::size(kPalette)]; }

// Adds the point, trims the ring, notes the value for the legend and scrolls the axis if tracking
// is on. The library keeps points sorted by x, so a late point is inserted in its place and the
// points dropped are those with the smallest x.
void ChartView::addPoint(int ch, double x, double y) {
    Channel& k = channel(ch);
    auto* d = static_cast<RingData*>(k.graph->data().data());
    d->add(QCPGraphData(x, y));
    // Small rings stay exact; large ones drop in chunks so a point costs no full move.
    const int over = d->size() - k.ring;
    // A ring of 10000 trims only when more than 625 points are over: it grows to 10625, and the
    // next point drops 626 at once, back to 10000. A ring of 4096 or less is trimmed at every
    // point.
    if (over > 0 && (k.ring <= 4096 || over > k.ring / 16)) d->dropOldest(over);
    // A gap leaves the last real value in the legend.
    if (!std::isnan(y)) k.last = y;
    trackTo(x);
    redraw();
}

// A gap is a point like any other for the ring and for tracking: it takes a place and can move the
// axis.
void ChartView::addGap(int ch, double x) { addPoint(ch, x, qQNaN()); }

// The channel shares ownership of the columns, so the caller may let go of its pointer. The
// channel's own points are discarded, and the legend value is taken from the column.
void ChartView::setChannelColumns(int ch, std::shared_ptr<const ChartColumns> columns, int column) {
    Channel& k = channel(ch);
    k.graph->data()->clear();
    columnGraph(k.graph)->setColumn(std::move(columns), column);
    k.last = columnGraph(k.graph)->lastValue();
    redraw();
}

int ChartView::pointCount(int ch) const { return columnGraph(channel(ch).graph)->pointCount(); }
QPointF ChartView::point(int ch, int k) const { return columnGraph(channel(ch).graph)->point(k); }

// The new point lands on the right edge with the span unchanged: for a range of 10 to 10.0069, a
// point at 10.008 gives 10.0011 to 10.008. Points inside or before the range move nothing.
void ChartView::trackTo(double x) {
    if (!m_tracking) return;
    QCPAxis* ax = m_plot->xAxis;
    if (x > ax->range().upper) ax->setRange(x - m_span[X], x);
}

int ChartView::addAnnotation(int ch, double x, double y, int32_t color, const QString& text) {
    // Called only for its range check; the note keeps no tie to the channel.
    channel(ch);
    auto* t = new QCPItemText(m_plot);
    t->position->setCoords(x, y);
    t->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    t->setColor(wincolor::toQColor(color));
    t->setText(text);
    t->setClipToAxisRect(true);
    m_annotations.push_back(t);
    // m_notes runs parallel to m_annotations and keeps the point as given, because placeNotes
    // overwrites the item's own position. The -1 marks the width as not yet measured.
    m_notes.push_back({x, y, -1});
    redraw();
    return int(m_annotations.size()) - 1;
}

void ChartView::removeAllAnnotations() {
    // removeItem deletes the item, so the pointers must be dropped right after; indices start
    // again from 0.
    for (QCPItemText* t : m_annotations) m_plot->removeItem(t);
    m_annotations.clear();
    m_notes.clear();
    redraw();
}

QString ChartView::annotationText(int i) const {
    if (i < 0 || i >= annotationCount()) throw std::out_of_range("chart annotation");
    return m_annotations[size_t(i)]->text();
}

void ChartView::setCursorMode(CursorMode m) {
    m_cursorMode = m;
    redraw();
}

void ChartView::cursorMenu(const QPoint& at) {
    QMenu menu(this);
    const std::pair<const char*, CursorMode> kinds[] = {
        {"Value X-Y", ValueXY}, {"Value X", ValueX}, {"Value Y", ValueY}, {"Period", Period}, {"Peak-Peak", PeakPeak}};
    for (const auto& [text, mode] : kinds) {
        QAction* a = menu.addAction(QString::fromLatin1(text));
        a->setCheckable(true);
        a->setChecked(mode == m_cursorMode);
        // The mode is copied into the lambda under a new name because a structured binding cannot
        // be captured directly before C++20.
        connect(a, &QAction::triggered, this, [this, m = mode] { setCursorMode(m); });
    }
    // Waits until the menu closes. Its actions belong to the local menu, and a chosen one has
    // called setCursorMode by then.
    menu.exec(at);
}

void ChartView::setCursorVisible(bool on) {
    m_cursorLine->setVisible(on);
    m_cursorText->setVisible(on);
    redraw();
}
// The line item itself holds the state; there is no separate flag that could disagree with it.
bool ChartView::cursorVisible() const { return m_cursorLine->visible(); }
void ChartView::setCursorPosition(double percent) {
    m_cursorPercent = qBound(0.0, percent, 100.0);
    redraw();
}

// Works on channel 0 alone. The place is a percentage, so it is turned into X first: with a
// minimum of 100 and a span of 8, 25 percent is 102. As the axis scrolls the same percentage
// therefore reads other data.
QString ChartView::cursorText() const {
    const double x = min(X) + span(X) * m_cursorPercent / 100.0;
    const QString xText = QStringLiteral("X: ") + charttime::format(x, m_xTicker->format);
    const auto number = [this](double v) { return QString::number(v, 'f', m_yTicker->decimals); };
    // Without a channel there is nothing to measure, so every mode but Value Y falls back to the X
    // text.
    if (m_channels.empty()) return m_cursorMode == ValueY ? QString() : xText;
    const ColumnGraph* g = columnGraph(m_channels.front().graph);
    if (m_cursorMode == Period || m_cursorMode == PeakPeak) {
        const QVector<QPointF> inView = g->pointsIn(min(X), max(X));
        if (m_cursorMode == PeakPeak) {
            const auto pp = chartmeasure::peakToPeak(inView);
            return QStringLiteral("Peak-Peak: ") + (pp ? number(*pp) : QStringLiteral("-"));
        }
        const auto per = chartmeasure::period(inView);
        if (!per) return QStringLiteral("Period: -");
        // The period is in days: 0.0625 gives 5400 seconds, shown as 1:30:00. Hours are not folded
        // into days, so 1.5 days reads 36:00:00.
        const qint64 secs = std::llround(*per * 86400);
        return QStringLiteral("Period: %1:%2:%3")
            .arg(secs / 3600)
            .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(secs % 60, 2, 10, QLatin1Char('0'));
    }
    QString yText;
    // The newest point at or before the cursor counts. Ahead of the first point or on a gap the Y
    // part stays empty, and the combined text then shows X alone.
    if (const auto p = g->pointAtOrBefore(x); p && !std::isnan(p->y())) yText = QStringLiteral("Y: ") + number(p->y());
    if (m_cursorMode == ValueX) return xText;
    if (m_cursorMode == ValueY) return yText;
    return yText.isEmpty() ? xText : xText + QStringLiteral("  ") + yText;
}

void ChartView::placeCursor() {
    if (!cursorVisible()) return;
    const double x = min(X) + span(X) * m_cursorPercent / 100.0;
    // The item is an endless line through two points; with the same x in both it is vertical, and
    // the values 0 and 1 only give its direction.
    m_cursorLine->point1->setCoords(x, 0);
    m_cursorLine->point2->setCoords(x, 1);
    const QColor c = m_channels.empty() ? QColor(Qt::yellow) : wincolor::toQColor(m_channels.front().color);
    m_cursorLine->setPen(QPen(c, 1, Qt::DashLine));
    m_cursorText->setColor(c);
    // The text starts just right of the line, at 0.51 for a cursor at 50 percent. Near the right
    // edge it stops at 0.8, so that a cursor at 95 percent still leaves it a fifth of the width.
    m_cursorText->position->setCoords(qBound(0.0, m_cursorPercent / 100.0 + 0.01, 0.8), 0.02);
    m_cursorText->setText(cursorText());
}

// Runs at the start of each replot, before the layout. Texts come first, since arrangeHeader
// measures them to decide where the legend goes.
void ChartView::beforeReplot() {
    // The legend shows each channel's title with its newest value, renewed at most once a second
    // (a later replot is asked for when a value is held back).
    const bool due = !m_legendClock.isValid() || m_legendClock.elapsed() >= 1000;
    bool held = false;
    const QVector<CachedLegendItem*> lines = legendLines(m_plot->legend);
    for (int i = 0; i < channelCount() && i < lines.size(); ++i) {
        const Channel& c = m_channels[size_t(i)];
        QString value;
        if (!std::isnan(c.last)) {
            // Two blanks part title and value unless the title is empty or already ends in a
            // blank.
            if (!c.title.isEmpty() && !c.title.endsWith(QLatin1Char(' '))) value = QStringLiteral("  ");
            value += QString::number(c.last, 'f', m_yTicker->decimals);
        }
        CachedLegendItem* item = lines[i];
        if (item->text() == c.title + value) continue;
        // A new title shows at once; a new value waits for the next renewal.
        if (due || !item->text().startsWith(c.title) || item->text().isEmpty()) item->setText(c.title, value);
        else held = true;
    }
    // Restarted only when a renewal was due; restarting it at every replot would let steady data
    // put the next renewal off forever.
    if (due) m_legendClock.start();
    // One timer at a time is enough. It makes a held value appear even when no further point
    // arrives: 300 ms after the last renewal it waits 700 ms. The limit of 999 keeps the wait at 1
    // ms or more.
    if (held && !m_legendPending) {
        m_legendPending = true;
        QTimer::singleShot(1000 - int(std::min<qint64>(m_legendClock.elapsed(), 999)), this, [this] {
            m_legendPending = false;
            redraw();
        });
    }
    arrangeHeader();
    placeCursor();
}

namespace {
// The text broken into lines no wider than `width`, at blanks where it can be.
QString wrapped(const QString& text, const QFont& font, int width) {
    // The common case of a title that fits skips the text layout.
    if (text.isEmpty() || QFontMetrics(font).horizontalAdvance(text) <= width) return text;
    QTextLayout layout(text, font);
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(o);
    QStringList parts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        // The blank at which a line was broken is trimmed off, so it does not shift the text.
        parts << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return parts.join(QLatin1Char('\n'));
}
}  // namespace

// Wraps the title, measures the legend lines, has chartlegend::plan choose the legend's place and
// rows, then rebuilds the header's cells. It runs at each replot, so an unchanged key ends it
// early; fonts and colours are not part of that key.
void ChartView::arrangeHeader() {
    QCPLegend* lg = m_plot->legend;
    const QVector<CachedLegendItem*> lines = legendLines(lg);
    // A legend switched off counts as having no lines, and the changed count alone forces a new
    // arrangement.
    const int n = m_legendOn ? int(lines.size()) : 0;
    const QRect view = m_plot->viewport();
    // Only a change of size, title or legend texts can move the header.
    QString key = QString::number(view.width()) + QLatin1Char('x') + QString::number(view.height()) + QLatin1Char('|') + m_titleText;
    for (int i = 0; i < n; ++i) key += QLatin1Char('|') + lines[i]->text();
    if (key == m_headerKey && n == m_headerItems) return;
    m_headerKey = key;
    m_headerItems = n;
    // A title wider than the chart takes more lines.
    const QMargins tm = m_title->margins();
    const QString title = wrapped(m_titleText, m_title->font(), view.width() - tm.left() - tm.right());
    if (title != m_title->text()) m_title->setText(title);
    const QSize titleSize = static_cast<QCPLayoutElement*>(m_title)->minimumOuterSizeHint();

    chartlegend::Room room;
    room.lines = n;
    room.width = view.width();
    room.titleWidth = m_titleText.isEmpty() ? 0 : titleSize.width() + m_header->columnSpacing();
    room.margins = lg->margins().left() + lg->margins().right();
    room.spacing = lg->columnSpacing();
    // Starts at 1 because the available height is divided by it, even when there are no lines.
    // With a chart 300 high, a title of 20 and lines of 14, the result is (100 - 20) / 14 = 5
    // rows.
    int lineHeight = 1;
    QVector<int> whole, rest;  // each line's title and all else, in pixels
    for (int i = 0; i < n; ++i) {
        // The title's share is the full width less the width with no title: 150 and 60 pixels give
        // 90, and 60 goes to rest.
        whole << lines[i]->outerWidth(-1) - lines[i]->outerWidth(0);
        rest << lines[i]->outerWidth(0);
        lineHeight = std::max(lineHeight, lines[i]->minimumOuterSizeHint().height());
    }
    // With those numbers a cap of 40 gives 60 + 40 = 100, and a negative cap, meaning no
    // shortening, gives 150. The lambda refers to the local vectors, so room must not outlive this
    // call.
    room.lineWidth = [&](int i, int cap) { return rest[i] + (cap < 0 ? whole[i] : std::min(whole[i], cap)); };
    // The legend takes at most a third of the chart's height, the title's row included.
    room.maxRows = std::max(1, (view.height() / 3 - (m_titleText.isEmpty() ? 0 : titleSize.height())) / lineHeight);
    room.shortest = QFontMetrics(lg->font()).horizontalAdvance(QStringLiteral("WWW\u2026"));
    const chartlegend::Plan want = chartlegend::plan(room);
    for (CachedLegendItem* line : lines) line->setTitleWidth(want.titleWidth);
    // Placed again whenever the texts changed: the lines' widths, and so the legend's, may have.
    if (lg->layout() == m_header) {
        // The emptied cell is collapsed as well, so that a legend moving from beside the title to
        // below it leaves no blank column.
        m_header->take(lg);
        m_header->simplify();
    }
    lg->setVisible(want.place != chartlegend::None);  // out of the layout it would still draw where it was
    if (want.place == chartlegend::None) return;
    // A wrap of 0 means a single row without end, used when all lines fit in one.
    lg->setWrap(want.perRow >= n ? 0 : want.perRow);
    // A new wrap affects only lines added later; setting the fill order with rearranging on moves
    // the present ones into the new rows. The height below has to be read after this.
    lg->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    const int height = static_cast<QCPLayoutElement*>(lg)->minimumOuterSizeHint().height();
    if (want.place == chartlegend::BesideTitle) {
        // The legend gets just the width of its planned row, and the stretch factors hand the
        // remaining width to the title.
        lg->setMaximumSize(chartlegend::rowWidth(room, want.perRow, want.titleWidth), height);
        m_header->addElement(0, 1, lg);
        m_header->setColumnStretchFactor(0, 1);
        m_header->setColumnStretchFactor(1, 0.001);
    } else {
        lg->setMaximumSize(QWIDGETSIZE_MAX, height);
        m_header->addElement(1, 0, lg);
    }
}

// Brings ticks, margins and notes into agreement after each layout.
void ChartView::afterLayout() {
    // Ticks were chosen for the axis lengths of the layout before. The value axis' labels set the
    // margin beside it and the time axis' labels the height below it: when an axis' length
    // changed its ticks are chosen again, and the chart laid out once more when their labels
    // need other room (a time axis may have gone over to two lines, or back).
    if (m_relayout) return;
    const auto moved = [this](bool xAxis) {
        // Along X only left and width matter, along Y only top and height, so that a change in one
        // direction does not set off new ticks in the other.
        const QRect r = m_plot->axisRect()->rect();
        const QRect c = (xAxis ? m_xTicker : m_yTicker)->chosenFor();
        return xAxis ? c.left() != r.left() || c.width() != r.width() : c.top() != r.top() || c.height() != r.height();
    };
    // New labels can change a margin, which changes an axis length, which can change the labels
    // again; three rounds bound that circle.
    for (int round = 0; round < 3 && (moved(true) || moved(false)); ++round) {
        if (!moved(false)) {
            // With only the time axis moved, new ticks need no new layout unless their labels take
            // another number of lines, since that number sets the height below the plot area.
            const int lines = m_xTicker->lines();
            retick(m_plot->xAxis);
            if (m_xTicker->lines() == lines) break;
        }
        // Laying out emits afterLayout again, which would re-enter this method without the flag.
        m_relayout = true;
        relayout(m_plot);
        m_relayout = false;
    }
    // If the rounds ran out, the time labels are at least chosen for the rectangle that will be
    // drawn.
    if (moved(true)) retick(m_plot->xAxis);
    placeNotes();
}

// Runs after the layout because it works in pixels. Each pass starts afresh from the points in
// m_notes; starting from the items' positions would lift the raised notes a little more at every
// replot.
void ChartView::placeNotes() {
    // A note starts at its point, or ends there when it would run past the plot area's right
    // edge, or lies whole inside the plot area when neither fits; one that would run into a note
    // before it takes the next row up, so that every note can be read. A note whose point is out
    // of view is not shown.
    if (m_annotations.empty()) return;
    const QRect area = m_plot->axisRect()->rect();
    struct Span {
        int left, right;
        size_t note;
    };
    std::vector<Span> spans;
    int height = 0;
    for (size_t i = 0; i < m_annotations.size(); ++i) {
        QCPItemText* t = m_annotations[i];
        Note& n = m_notes[i];
        const QFontMetrics fm(t->font());
        const QMargins pad = t->padding();
        if (n.width < 0) n.width = fm.horizontalAdvance(t->text()) + pad.left() + pad.right();
        // All rows share the height of the tallest note, so notes in different fonts still stack
        // evenly.
        height = std::max(height, fm.height() + pad.top() + pad.bottom());
        const double at = m_plot->xAxis->coordToPixel(n.x);
        t->setVisible(at >= area.left() - 0.5 && at <= area.right() + 0.5);
        if (!t->visible()) continue;
        int left = int(std::lround(at));
        // In an area from 50 to 450, a note 120 wide at 400 would end at 520, so it starts at 280
        // and ends at its point. One 500 wide at 60 fits neither way and starts at the left edge,
        // 50.
        if (left + n.width > area.right()) left = std::max(area.left(), std::min(left, area.right()) - n.width);
        spans.push_back({left, left + n.width, i});
    }
    // Going from left to right, a note can only run into ones already placed, so the right edge of
    // each row is all that has to be remembered.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    const int gap = 4;
    std::vector<int> rowEnd;  // right edge of the last note of each row, from the bottom one up
    for (const Span& s : spans) {
        const double base = m_plot->yAxis->coordToPixel(m_notes[s.note].y);
        // Rows up to the plot area's top; when all are taken the note goes where most room is.
        const size_t rows = size_t(std::max(1.0, std::floor((base - area.top()) / std::max(height, 1))));
        // If row 0 ends at 200, a note starting at 203 is within the gap of 4 and goes up to row
        // 1; one starting at 205 stays in row 0.
        size_t row = 0;
        while (row < rowEnd.size() && row < rows && s.left <= rowEnd[row] + gap) ++row;
        // Reached only when every permitted row is occupied, so rowEnd has at least that many
        // entries. The row whose last note ends furthest left is taken.
        if (row >= rows) row = size_t(std::min_element(rowEnd.begin(), rowEnd.begin() + long(rows)) - rowEnd.begin());
        if (row >= rowEnd.size()) rowEnd.resize(row + 1, std::numeric_limits<int>::min());
        rowEnd[row] = std::max(rowEnd[row], s.right);
        QCPItemText* t = m_annotations[s.note];
        t->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // Pixels grow downwards, so a higher row is subtracted. The result is stored in axis
        // coordinates, which the item's position expects.
        t->position->setCoords(m_plot->xAxis->pixelToCoord(s.left), m_plot->yAxis->pixelToCoord(base - double(row) * height));
    }
}

// When on, any style other than 2 draws a dot, while the style as given is what channelMarkers
// returns.
void ChartView::setChannelMarkers(int ch, bool on, int style) {
    Channel& k = channel(ch);
    k.marker = on ? style : 0;
    // Style 1 a round dot, style 2 a square.
    k.graph->setScatterStyle(on ? QCPScatterStyle(style == 2 ? QCPScatterStyle::ssSquare : QCPScatterStyle::ssDisc, 6)
                                : QCPScatterStyle());
    redraw();
}
int ChartView::channelMarkers(int ch) const { return channel(ch).marker; }

// Gives the text as last put into the legend, which may trail the newest value until a later
// replot. The first call only checks the index.
QString ChartView::legendText(int ch) const {
    channel(ch);
    const QVector<CachedLegendItem*> lines = legendLines(m_plot->legend);
    return ch < lines.size() ? lines[ch]->text() : QString();
}
