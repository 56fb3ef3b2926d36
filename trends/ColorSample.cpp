/*
 * Keeps the file colour value and the painted background in step by changing both only in
 * setColor, which the constructor and the colour dialog go through.
 */
#include "trends/ColorSample.h"

#include "platform/widgets/WinColor.h"

#include <QColorDialog>

ColorSample::ColorSample(int32_t color, QWidget* parent) : QLabel(parent) {
    setMinimumSize(36, 18);
    setFrameShape(QFrame::Box);
    setColor(color);
}

void ColorSample::setColor(int32_t c) {
    m_color = c;
    setStyleSheet(QStringLiteral("background:%1").arg(wincolor::toQColor(c).name()));
}

void ColorSample::choose() {
    const QColor c = QColorDialog::getColor(wincolor::toQColor(m_color), this);
    if (c.isValid()) setColor(wincolor::fromQColor(c));
}
