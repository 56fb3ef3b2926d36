/*
 * Draws a vertical bar of small segments: the setters store a value and ask for a repaint, and the
 * paint derives the lit height from all three values.
 */
#include "platform/widgets/InstrLedBar.h"

#include <QPainter>

#include <algorithm>

#include <cmath>

InstrLedBar::InstrLedBar(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {}

void InstrLedBar::setPositionMin(double v) { m_min = v; update(); }
void InstrLedBar::setPositionMax(double v) { m_max = v; update(); }
void InstrLedBar::setPosition(double v) { m_pos = v; update(); }

void InstrLedBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const double range = m_max - m_min;
    // An empty or reversed range, or a position that is not finite, lights nothing.
    double f = range > 0 && std::isfinite(m_pos) ? (m_pos - m_min) / range : 0;
    f = std::clamp(f, 0.0, 1.0);
    const int h = int(std::lround(f * (height() - 2)));
    QColor dim = m_color;
    dim.setAlpha(50);
    // Segments like a LED column: lit up to the position, dim above it.
    for (int y = height() - 1; y > 0; y -= 4) {
        // Halfway up a bar 120 high, h is 59, so 15 segments are lit.
        const bool lit = height() - y <= h;
        p.fillRect(QRect(1, y - 2, width() - 2, 3), lit ? m_color : dim);
    }
}
