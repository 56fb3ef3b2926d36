#include "platform/charts/ChartView.h"

#include "platform/charts/ChartMeasure.h"
#include "platform/charts/ChartTicker.h"
#include "platform/charts/ChartTime.h"
#include "platform/charts/ColumnGraph.h"
#include "platform/widgets/WinColor.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPicture>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Points kept in arrival order; the oldest are dropped from the front.
class RingData : public QCPGraphDataContainer {
public:
    void dropOldest(int n) { mData.erase(mData.begin() + mPreallocSize, mData.begin() + mPreallocSize + n); }
};

// A legend line drawn from a picture that is only made again when its text or colours change:
// laying text out on every replot of many busy charts costs more than the lines themselves.
class CachedLegendItem : public QCPAbstractLegendItem {
public:
    CachedLegendItem(QCPLegend* legend, QCPGraph* graph) : QCPAbstractLegendItem(legend), m_graph(graph) {}
    void setText(const QString& t) {
        if (t != m_text) m_text = t, m_cache = QPixmap();
    }
    const QString& text() const { return m_text; }

protected:
    QSize iconSize() const { return mParentLegend->iconSize(); }
    QSize textSize() const {
        const QFontMetrics fm(mFont);
        return {fm.horizontalAdvance(m_text), fm.height()};
    }
    QSize minimumOuterSizeHint() const override {
        const QSize t = textSize(), i = iconSize();
        return QSize(i.width() + mParentLegend->iconTextPadding() + t.width(), std::max(i.height(), t.height())) +
               QSize(mMargins.left() + mMargins.right(), mMargins.top() + mMargins.bottom());
    }
    void draw(QCPPainter* painter) override {
        const QPen pen = m_graph->pen();
        const QSize size = mRect.size();
        if (m_cache.isNull() || m_cache.size() != size || m_pen != pen || m_color != mTextColor) {
            m_pen = pen;
            m_color = mTextColor;
            m_cache = QPixmap(size.expandedTo(QSize(1, 1)));
            m_cache.fill(Qt::transparent);
            QPainter p(&m_cache);
            const QSize i = iconSize();
            const int y = size.height() / 2;
            p.setPen(pen);
            p.drawLine(0, y, i.width(), y);
            p.setFont(mFont);
            p.setPen(mTextColor);
            p.drawText(QRect(i.width() + mParentLegend->iconTextPadding(), 0, size.width(), size.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, m_text);
        }
        painter->drawPixmap(mRect.topLeft(), m_cache);
    }

private:
    QCPGraph* m_graph;
    QString m_text;
    QPixmap m_cache;
    QPen m_pen;
    QColor m_color;
};

const int32_t kPalette[] = {wincolor::Red, wincolor::Lime, wincolor::Yellow, 0xFFFF00, 0xFF00FF, 0x0080FF,
                            wincolor::White, 0x808080, 0x0000C0, 0x00C000, 0xC0C000, 0xC000C0};

QCPAxis* axisOf(QCustomPlot* p, ChartView::Axis a) { return a == ChartView::X ? p->xAxis : p->yAxis; }
// Every channel's graph is one (addChannel).
ColumnGraph* columnGraph(QCPGraph* g) { return static_cast<ColumnGraph*>(g); }

// The library chooses an axis' ticks before it lays the chart out; these ask it again once the
// layout is known.
struct AxisTicks : QCPAxis {
    using QCPAxis::setupTickVectors;
};
void retick(QCPAxis* a) { (a->*(&AxisTicks::setupTickVectors))(); }
struct PlotLayout : QCustomPlot {
    using QCustomPlot::updateLayout;
};
void relayout(QCustomPlot* p) { (p->*(&PlotLayout::updateLayout))(); }
}  // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent), m_plot(new QCustomPlot(this)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_plot);
    m_plot->setNoAntialiasingOnDrag(true);
    // Trends redraw several times a second in many windows: plain lines draw far cheaper.
    m_plot->setNotAntialiasedElements(QCP::aeAll);
    m_plot->setPlottingHint(QCP::phFastPolylines, true);
    m_plot->setInteractions(QCP::iRangeDrag);
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
    m_plot->axisRect()->setRangeZoom(Qt::Orientations());
    // Above the plot area a header with the title and, beside it or below it, the legend: nothing
    // is drawn over the traces.
    m_header = new QCPLayoutGrid;
    m_plot->plotLayout()->insertRow(0);
    m_plot->plotLayout()->addElement(0, 0, m_header);
    m_plot->plotLayout()->setRowSpacing(0);
    m_plot->plotLayout()->setRowStretchFactor(0, 0.001);  // the plot area takes the height
    m_title = new QCPTextElement(m_plot, QString(), QFont(QStringLiteral("Sans"), 10, QFont::Bold));
    m_title->setMargins(QMargins(4, 1, 4, 0));
    m_header->addElement(0, 0, m_title);
    m_header->setColumnSpacing(8);
    m_header->setRowSpacing(1);
    m_plot->axisRect()->insetLayout()->take(m_plot->legend);
    m_plot->axisRect()->insetLayout()->simplify();
    m_plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    m_plot->legend->setMargins(QMargins(6, 0, 6, 0));
    m_plot->legend->setColumnSpacing(10);
    m_plot->legend->setRowSpacing(0);
    m_plot->legend->setIconSize(16, 8);
    m_plot->legend->setIconTextPadding(4);
    m_plot->legend->setSizeConstraintRect(QCPLayoutElement::scrOuterRect);
    // Traces over the axis lines, never under them.
    m_plot->moveLayer(m_plot->layer(QStringLiteral("axes")), m_plot->layer(QStringLiteral("main")), QCustomPlot::limBelow);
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
    m_plot->axisRect()->setMinimumMargins(QMargins(0, fm.height() / 2 + 2, 8, 0));
    m_plot->xAxis->setRange(0, 0.0069);
    m_plot->yAxis->setRange(0, 100);
    m_cursorLine = new QCPItemStraightLine(m_plot);
    m_cursorText = new QCPItemText(m_plot);
    m_cursorText->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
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
    m_plot->setAutoAddPlottableToLegend(false);
    m_plot->legend->setVisible(false);  // shown once the header has a place for it
    setLegendColor(m_legendColor);
    setLegendBackground(wincolor::Blue);
    connect(m_plot, &QCustomPlot::beforeReplot, this, &ChartView::beforeReplot);
    connect(m_plot, &QCustomPlot::afterLayout, this, &ChartView::afterLayout);
    connect(m_plot, &QCustomPlot::mousePress, this, [this](QMouseEvent*) { setTracking(false); });
    m_plot->installEventFilter(this);
    for (Axis a : {X, Y}) {
        connect(axisOf(m_plot, a), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this, a](const QCPRange& r) {
            // Only a change of size by other hands (dragging, fitting) replaces the span as set.
            if (std::abs(r.size() - m_span[a]) > 1e-9 * std::max(1.0, std::abs(m_span[a]))) m_span[a] = r.size();
        });
    }
}

ChartView::~ChartView() = default;

bool ChartView::eventFilter(QObject* o, QEvent* e) {
    const bool press = e->type() == QEvent::MouseButtonPress, move = e->type() == QEvent::MouseMove;
    if (o == m_plot && (press || move) && cursorVisible()) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (press && me->button() == Qt::RightButton) {
            cursorMenu(me->globalPosition().toPoint());
            return true;
        }
        if (me->buttons() & Qt::LeftButton) {
            const QRect r = m_plot->axisRect()->rect();
            if (r.width() > 0) setCursorPosition(100.0 * (me->position().x() - r.left()) / r.width());
            return true;  // no dragging of the chart while the cursor is placed
        }
    }
    return QWidget::eventFilter(o, e);
}

void ChartView::redraw() {
    if (!m_suspended) m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void ChartView::setMin(Axis a, double v) {
    axisOf(m_plot, a)->setRange(v, v + m_span[a]);
    redraw();
}
double ChartView::min(Axis a) const { return axisOf(m_plot, a)->range().lower; }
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

void ChartView::setDateTimeFormat(const QString& fmt) {
    m_xTicker->format = fmt;
    redraw();
}
QString ChartView::dateTimeFormat() const { return m_xTicker->format; }

void ChartView::setDateTimeLabels() {
    m_xTicker->dateTime = true;
    redraw();
}

void ChartView::setTracking(bool on) {
    if (m_tracking == on) return;
    m_tracking = on;
    emit trackingChanged(on);
}

void ChartView::fitToData() {
    m_plot->rescaleAxes(true);
    redraw();
}

void ChartView::setTitleText(const QString& t) {
    m_title->setText(t);
    redraw();
}
QString ChartView::titleText() const { return m_title->text(); }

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

void ChartView::suspendDrawing(bool on) {
    m_suspended = on;
    redraw();
}

void ChartView::clearData() {
    for (Channel& c : m_channels) {
        c.graph->data()->clear();
        columnGraph(c.graph)->setColumn(nullptr, 0);
        c.last = qQNaN();
    }
    redraw();
}

bool ChartView::saveJpeg(const QString& path) {
    m_plot->replot(QCustomPlot::rpImmediateRefresh);
    return m_plot->saveJpg(path, qMax(m_plot->width(), 320), qMax(m_plot->height(), 200), 1.0, 100);
}

bool ChartView::print(QPrinter& printer) {
    m_plot->replot(QCustomPlot::rpImmediateRefresh);  // the legend's place and texts as shown
    // Drawn at screen resolution first: fonts sized in points would otherwise take the
    // printer's resolution and come out many times too large once the page is scaled.
    const int w = qMax(m_plot->width(), 640), h = qMax(m_plot->height(), 400);
    QPicture picture;
    {
        QCPPainter p;
        if (!p.begin(&picture)) return false;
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

int ChartView::addChannel() {
    const int i = channelCount();
    QCPGraph* g = new ColumnGraph(m_plot->xAxis, m_plot->yAxis);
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

void ChartView::removeAllChannels() {
    m_plot->legend->clearItems();
    m_plot->clearGraphs();
    m_channels.clear();
    redraw();
}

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
void ChartView::setRingBufferSize(int ch, int n) { channel(ch).ring = qMax(1, n); }
int ChartView::ringBufferSize(int ch) const { return channel(ch).ring; }
int32_t ChartView::defaultPenColor(int ch) const { return kPalette[size_t(ch) % std::size(kPalette)]; }

void ChartView::addPoint(int ch, double x, double y) {
    Channel& k = channel(ch);
    auto* d = static_cast<RingData*>(k.graph->data().data());
    d->add(QCPGraphData(x, y));
    // Small rings stay exact; large ones drop in chunks so a point costs no full move.
    const int over = d->size() - k.ring;
    if (over > 0 && (k.ring <= 4096 || over > k.ring / 16)) d->dropOldest(over);
    if (!std::isnan(y)) k.last = y;
    trackTo(x);
    redraw();
}

void ChartView::addGap(int ch, double x) { addPoint(ch, x, qQNaN()); }

void ChartView::setChannelColumns(int ch, std::shared_ptr<const ChartColumns> columns, int column) {
    Channel& k = channel(ch);
    k.graph->data()->clear();
    columnGraph(k.graph)->setColumn(std::move(columns), column);
    k.last = columnGraph(k.graph)->lastValue();
    redraw();
}

int ChartView::pointCount(int ch) const { return columnGraph(channel(ch).graph)->pointCount(); }
QPointF ChartView::point(int ch, int k) const { return columnGraph(channel(ch).graph)->point(k); }

void ChartView::trackTo(double x) {
    if (!m_tracking) return;
    QCPAxis* ax = m_plot->xAxis;
    if (x > ax->range().upper) ax->setRange(x - m_span[X], x);
}

int ChartView::addAnnotation(int ch, double x, double y, int32_t color, const QString& text) {
    channel(ch);
    auto* t = new QCPItemText(m_plot);
    t->position->setCoords(x, y);
    t->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    t->setColor(wincolor::toQColor(color));
    t->setText(text);
    t->setClipToAxisRect(true);
    m_annotations.push_back(t);
    redraw();
    return int(m_annotations.size()) - 1;
}

void ChartView::removeAllAnnotations() {
    for (QCPItemText* t : m_annotations) m_plot->removeItem(t);
    m_annotations.clear();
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
        connect(a, &QAction::triggered, this, [this, m = mode] { setCursorMode(m); });
    }
    menu.exec(at);
}

void ChartView::setCursorVisible(bool on) {
    m_cursorLine->setVisible(on);
    m_cursorText->setVisible(on);
    redraw();
}
bool ChartView::cursorVisible() const { return m_cursorLine->visible(); }
void ChartView::setCursorPosition(double percent) {
    m_cursorPercent = qBound(0.0, percent, 100.0);
    redraw();
}

QString ChartView::cursorText() const {
    const double x = min(X) + span(X) * m_cursorPercent / 100.0;
    const QString xText = QStringLiteral("X: ") + charttime::format(x, m_xTicker->format);
    const auto number = [this](double v) { return QString::number(v, 'f', m_yTicker->decimals); };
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
        const qint64 secs = std::llround(*per * 86400);
        return QStringLiteral("Period: %1:%2:%3")
            .arg(secs / 3600)
            .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(secs % 60, 2, 10, QLatin1Char('0'));
    }
    QString yText;
    if (const auto p = g->pointAtOrBefore(x); p && !std::isnan(p->y())) yText = QStringLiteral("Y: ") + number(p->y());
    if (m_cursorMode == ValueX) return xText;
    if (m_cursorMode == ValueY) return yText;
    return yText.isEmpty() ? xText : xText + QStringLiteral("  ") + yText;
}

void ChartView::placeCursor() {
    if (!cursorVisible()) return;
    const double x = min(X) + span(X) * m_cursorPercent / 100.0;
    m_cursorLine->point1->setCoords(x, 0);
    m_cursorLine->point2->setCoords(x, 1);
    const QColor c = m_channels.empty() ? QColor(Qt::yellow) : wincolor::toQColor(m_channels.front().color);
    m_cursorLine->setPen(QPen(c, 1, Qt::DashLine));
    m_cursorText->setColor(c);
    m_cursorText->position->setCoords(qBound(0.0, m_cursorPercent / 100.0 + 0.01, 0.8), 0.02);
    m_cursorText->setText(cursorText());
}

void ChartView::beforeReplot() {
    // The legend shows each channel's title with its newest value, renewed at most once a second
    // (a later replot is asked for when a value is held back).
    const bool due = !m_legendClock.isValid() || m_legendClock.elapsed() >= 1000;
    bool held = false;
    for (int i = 0; i < channelCount(); ++i) {
        const Channel& c = m_channels[size_t(i)];
        QString name = c.title;
        if (!std::isnan(c.last)) {
            if (!name.isEmpty() && !name.endsWith(QLatin1Char(' '))) name += QStringLiteral("  ");
            name += QString::number(c.last, 'f', m_yTicker->decimals);
        }
        auto* item = static_cast<CachedLegendItem*>(m_plot->legend->item(i));
        if (!item || item->text() == name) continue;
        // A new title shows at once; a new value waits for the next renewal.
        if (due || !item->text().startsWith(c.title) || item->text().isEmpty()) item->setText(name);
        else held = true;
    }
    if (due) m_legendClock.start();
    if (held && !m_legendPending) {
        m_legendPending = true;
        QTimer::singleShot(1000 - int(std::min<qint64>(m_legendClock.elapsed(), 999)), this, [this] {
            m_legendPending = false;
            redraw();
        });
    }
    arrangeHeader();
    placeCursor();
    // A note that would run past the plot area's right edge ends at its point instead.
    const int right = m_plot->axisRect()->rect().right();
    for (QCPItemText* t : m_annotations) {
        const double at = m_plot->xAxis->coordToPixel(t->position->coords().x());
        const int width = QFontMetrics(t->font()).horizontalAdvance(t->text()) + t->padding().left() + t->padding().right();
        t->setPositionAlignment((at + width > right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
    }
}

void ChartView::arrangeHeader() {
    QCPLegend* lg = m_plot->legend;
    const int n = m_legendOn ? lg->itemCount() : 0;
    const int avail = m_plot->viewport().width();
    // Only a change of size, title or legend texts can move the legend.
    QString key = QString::number(avail) + QLatin1Char('|') + m_title->text();
    for (int i = 0; i < n; ++i) key += QLatin1Char('|') + static_cast<CachedLegendItem*>(lg->item(i))->text();
    if (key == m_headerKey && n == m_headerItems) return;
    m_headerKey = key;
    m_headerItems = n;
    Header want{n > 0 ? 1 : 0, 0};
    QVector<int> widths;
    for (int i = 0; i < n; ++i) widths << lg->item(i)->minimumOuterSizeHint().width();
    const auto rowWidth = [&](int perRow) {
        int w = lg->margins().left() + lg->margins().right() + lg->columnSpacing() * (perRow - 1);
        for (int c = 0; c < perRow; ++c) {
            int widest = 0;
            for (int i = c; i < n; i += perRow) widest = std::max(widest, widths[i]);
            w += widest;
        }
        return w;
    };
    if (n > 0) {
        const int titleWidth = m_title->text().isEmpty() ? 0 : static_cast<QCPLayoutElement*>(m_title)->minimumOuterSizeHint().width() + m_header->columnSpacing();
        if (titleWidth + rowWidth(n) <= avail) {
            want.place = 1;  // beside the title
            want.perRow = n;
        } else {
            want.place = 2;  // below it, as many to a row as fit
            want.perRow = 1;
            for (int k = n; k > 1; --k)
                if (rowWidth(k) <= avail) {
                    want.perRow = k;
                    break;
                }
        }
    }
    if (want.place == m_headerState.place && want.perRow == m_headerState.perRow) return;
    m_headerState = want;
    if (lg->layout() == m_header) {
        m_header->take(lg);
        m_header->simplify();
    }
    lg->setVisible(want.place != 0);  // out of the layout it would still draw where it was
    if (want.place == 0) return;
    lg->setWrap(want.perRow >= n ? 0 : want.perRow);
    lg->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    const int height = static_cast<QCPLayoutElement*>(lg)->minimumOuterSizeHint().height();
    lg->setMaximumSize(want.place == 1 ? rowWidth(n) : QWIDGETSIZE_MAX, height);
    if (want.place == 1) {
        m_header->addElement(0, 1, lg);
        m_header->setColumnStretchFactor(0, 1);
        m_header->setColumnStretchFactor(1, 0.001);
    } else {
        m_header->addElement(1, 0, lg);
    }
}

void ChartView::afterLayout() {
    // Ticks were chosen for the axis lengths of the layout before. The value axis' labels set the
    // margin beside it, so when its length changed the layout is made once more with ticks for
    // the new length; the time axis' labels only set the height below it, so its ticks are
    // simply chosen again.
    const QRect r = m_plot->axisRect()->rect();
    const QRect y = m_yTicker->chosenFor();
    if (!m_relayout && (y.top() != r.top() || y.height() != r.height())) {
        m_relayout = true;
        relayout(m_plot);
        m_relayout = false;
        return;
    }
    const QRect x = m_xTicker->chosenFor();
    if (x.left() != r.left() || x.width() != r.width()) retick(m_plot->xAxis);
}

void ChartView::setChannelMarkers(int ch, bool on, int style) {
    Channel& k = channel(ch);
    k.marker = on ? style : 0;
    // Style 1 a round dot, style 2 a square.
    k.graph->setScatterStyle(on ? QCPScatterStyle(style == 2 ? QCPScatterStyle::ssSquare : QCPScatterStyle::ssDisc, 6)
                                : QCPScatterStyle());
    redraw();
}
int ChartView::channelMarkers(int ch) const { return channel(ch).marker; }

QString ChartView::legendText(int ch) const {
    channel(ch);
    auto* item = static_cast<CachedLegendItem*>(m_plot->legend->item(ch));
    return item ? item->text() : QString();
}
