/*
 * Measures idle time by filtering the application's events and noting the clock at each key,
 * button, move or wheel event.
 */
#include "platform/widgets/IdleClock.h"

#include <QCoreApplication>
#include <QEvent>

IdleClock::IdleClock() { m_clock.start(); }

void IdleClock::install() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    touch();
}

// The offset counts in both methods: input at 1000 and a clock at 4000 give 3000, or 3500 once the
// offset grows by 500.
qint64 IdleClock::idleMs() const { return m_clock.elapsed() + m_testOffset - m_lastInput; }

void IdleClock::touch() { m_lastInput = m_clock.elapsed() + m_testOffset; }

bool IdleClock::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            touch();
            break;
        default:
            break;
    }
    return QObject::eventFilter(o, e);
}
