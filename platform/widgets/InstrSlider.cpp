/*
 * Sets up a slider and passes its moves on as signals of its own; the range and start value are
 * set before the connections, so construction announces nothing.
 */
#include "platform/widgets/InstrSlider.h"

#include <QKeyEvent>

InstrSlider::InstrSlider(Qt::Orientation o, QWidget* parent) : QSlider(o, parent) {
    setRange(-100, 100);
    setValue(0);
    setSingleStep(1);
    setPageStep(10);
    setTickInterval(20);  // 11 major ticks over -100..100
    setTickPosition(o == Qt::Horizontal ? QSlider::TicksBelow : QSlider::TicksLeft);
    connect(this, &QSlider::valueChanged, this, &InstrSlider::positionChange);
    connect(this, &QSlider::sliderReleased, this, &InstrSlider::positionChangeFinished);
}

void InstrSlider::keyReleaseEvent(QKeyEvent* e) {
    QSlider::keyReleaseEvent(e);
    // A held key sends repeated releases; only the real one ends the move.
    if (!e->isAutoRepeat()) emit positionChangeFinished();
}
