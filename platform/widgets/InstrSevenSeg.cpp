/*
 * Shows a number as text with fixed decimals, keeping the unrounded value so that a change of
 * decimals can format it again.
 */
#include "platform/widgets/InstrSevenSeg.h"

// The extra place holds the decimal point.
InstrSevenSeg::InstrSevenSeg(int digits, const QColor& color, QWidget* parent) : QLCDNumber(digits + 1, parent) {
    setSegmentStyle(QLCDNumber::Flat);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setValue(0);
}

void InstrSevenSeg::setDecimals(int d) {
    m_decimals = qBound(0, d, 6);
    setValue(m_value);
}

void InstrSevenSeg::setValue(double v) {
    m_value = v;
    display(QString::number(v, 'f', m_decimals));
}
