#pragma once
// What a chart shows an operator, read from what it draws: every text it paints with the place
// it paints it at (the chart is drawn once more into a paint device that records texts instead
// of pixels), its axes' tick labels among them, and the lines of its legend.
#include "platform/charts/ChartLegend.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QSet>
#include <QVector>
#include <qcustomplot.h>

namespace chartreading {

// The application's font at a scale while it lives, as a larger font setting shows the station
// (1.5: the texts of 144 dpi on a window laid out for 96).
class FontScale {
public:
    explicit FontScale(double scale) : m_old(QApplication::font()) {
        QFont f = m_old;
        f.setPointSizeF(m_old.pointSizeF() * scale);
        QApplication::setFont(f);
    }
    ~FontScale() { QApplication::setFont(m_old); }
    FontScale(const FontScale&) = delete;
    FontScale& operator=(const FontScale&) = delete;

private:
    QFont m_old;
};

struct Text {
    QRectF rect;  // in the chart's pixels
    QString text;
};

namespace detail {
class Engine : public QPaintEngine {
public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& s) override {
        if (s.state() & QPaintEngine::DirtyTransform) m_transform = s.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& ti) override {
        if (ti.text().trimmed().isEmpty()) return;
        const QFontMetricsF fm(ti.font());
        const QRectF r(p.x(), p.y() - fm.ascent(), ti.width(), fm.ascent() + fm.descent());
        texts.push_back({m_transform.mapRect(r), ti.text()});
    }
    QVector<Text> texts;

private:
    QTransform m_transform;
};

class Device : public QPaintDevice {
public:
    Device(QSize size, int dpiX, int dpiY) : m_size(size), m_dpiX(dpiX), m_dpiY(dpiY) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable Engine engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return m_size.width();
            case PdmHeight: return m_size.height();
            case PdmWidthMM: return m_size.width() * 254 / (10 * m_dpiX);
            case PdmHeightMM: return m_size.height() * 254 / (10 * m_dpiY);
            case PdmNumColors: return 1 << 24;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmPhysicalDpiX: return m_dpiX;
            case PdmDpiY:
            case PdmPhysicalDpiY: return m_dpiY;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    QSize m_size;
    int m_dpiX, m_dpiY;
};
}  // namespace detail

// Every text line the chart draws at its present size, as laid out for the screen.
inline QVector<Text> drawnTexts(QCustomPlot& plot) {
    detail::Device device(plot.size(), plot.logicalDpiX(), plot.logicalDpiY());
    {
        QCPPainter painter(&device);
        plot.toPainter(&painter, plot.width(), plot.height());
    }
    return device.engine.texts;
}

// The tick labels of an axis that were drawn, each as the rectangle of all its lines.
inline QVector<Text> axisLabels(const QCPAxis& axis, const QVector<Text>& drawn) {
    QVector<Text> out;
    const QRect area = axis.axisRect()->rect();
    const bool below = axis.orientation() == Qt::Horizontal;
    for (const QString& label : axis.tickVectorLabels()) {
        if (label.isEmpty()) continue;
        QRectF whole;
        int found = 0;
        const QStringList lines = label.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            for (const Text& t : drawn)
                if (t.text == line && (below ? t.rect.top() >= area.bottom() : t.rect.right() <= area.left())) {
                    whole = whole.isNull() ? t.rect : whole.united(t.rect);
                    ++found;
                    break;
                }
        if (found == lines.size()) out.push_back({whole, label});
    }
    return out;
}

// The legend's lines as it lays them out (a legend out of sight has none).
inline QVector<QCPAbstractLegendItem*> legendLines(QCustomPlot& plot) {
    QVector<QCPAbstractLegendItem*> out;
    if (!plot.legend->visible() || !plot.legend->layout()) return out;
    for (int i = 0; i < plot.legend->elementCount(); ++i)
        if (auto* item = qobject_cast<QCPAbstractLegendItem*>(plot.legend->elementAt(i))) out << item;
    return out;
}

// What an operator could not read on the chart: texts running into each other or past the
// chart's edge, legend lines cut, covering the plot area or each other, and a time axis with
// fewer than two labels. Empty when all can be read.
inline QStringList unreadable(QCustomPlot& plot, int wantLegendLines, bool timeAxis) {
    QStringList out;
    plot.replot(QCustomPlot::rpImmediateRefresh);
    const QVector<Text> drawn = drawnTexts(plot);
    const QRectF chart(0, 0, plot.width(), plot.height());
    for (int i = 0; i < drawn.size(); ++i) {
        if (!chart.contains(drawn[i].rect))
            out << QStringLiteral("\"%1\" runs past the chart's edge").arg(drawn[i].text);
        for (int j = i + 1; j < drawn.size(); ++j)
            if (drawn[i].rect.adjusted(0.5, 0.5, -0.5, -0.5).intersects(drawn[j].rect.adjusted(0.5, 0.5, -0.5, -0.5)))
                out << QStringLiteral("\"%1\" runs into \"%2\"").arg(drawn[i].text, drawn[j].text);
    }
    if (timeAxis) {
        const QVector<Text> x = axisLabels(*plot.xAxis, drawn);
        if (x.size() < 2) out << QStringLiteral("%1 time labels").arg(x.size());
    }
    const QVector<QCPAbstractLegendItem*> lines = legendLines(plot);
    if (lines.size() != wantLegendLines) out << QStringLiteral("%1 legend lines, not %2").arg(lines.size()).arg(wantLegendLines);
    const QRect area = plot.axisRect()->rect();
    for (int i = 0; i < lines.size(); ++i) {
        const QRect r = lines[i]->outerRect();
        if (!plot.viewport().contains(r)) out << QStringLiteral("legend line %1 runs past the chart's edge").arg(i);
        if (r.intersects(area)) out << QStringLiteral("legend line %1 covers the plot area").arg(i);
        if (r.width() < static_cast<QCPLayoutElement*>(lines[i])->minimumOuterSizeHint().width())
            out << QStringLiteral("legend line %1 is cut").arg(i);
        for (int j = i + 1; j < lines.size(); ++j)
            if (r.intersects(lines[j]->outerRect())) out << QStringLiteral("legend lines %1 and %2 overlap").arg(i).arg(j);
        for (const Text& t : drawn)
            if (t.rect.intersects(r) && !QRectF(r).contains(t.rect)) out << QStringLiteral("\"%1\" runs into legend line %2").arg(t.text).arg(i);
    }
    // More than one row of legend keeps to a third of the chart, so the traces keep their room.
    QSet<int> rowTops;
    int legendBottom = plot.viewport().top();
    for (QCPAbstractLegendItem* l : lines) {
        rowTops.insert(l->outerRect().top());
        legendBottom = std::max(legendBottom, l->outerRect().bottom());
    }
    // Unless its titles are already as short as they go.
    const int shortest = QFontMetrics(plot.legend->font()).horizontalAdvance(QStringLiteral("WWW\u2026"));
    bool atShortest = false;
    for (QCPAbstractLegendItem* l : lines)
        if (const auto* c = dynamic_cast<const CachedLegendItem*>(l))
            atShortest = atShortest || (c->shortened() && c->minimumOuterSizeHint().width() <= c->outerWidth(shortest) + 1);
    const int third = plot.viewport().height() / 3;
    if (!atShortest && rowTops.size() > 1 && legendBottom - plot.viewport().top() > third + plot.legend->margins().bottom())
        out << QStringLiteral("the legend takes %1 px of the chart's %2").arg(legendBottom - plot.viewport().top()).arg(plot.viewport().height());
    return out;
}

}  // namespace chartreading
