/*
 * Filters the window's resize events and resizes it again when either side is below the smallest
 * size.
 */
#include "platform/SnapBackSize.h"

#include <QEvent>
#include <QWidget>

SnapBackSize::SnapBackSize(QWidget* window, QSize smallest) : QObject(window), m_window(window), m_smallest(smallest) {
    window->installEventFilter(this);
}

bool SnapBackSize::eventFilter(QObject* watched, QEvent* e) {
    // A maximised window is left alone too.
    if (watched == m_window && e->type() == QEvent::Resize && !m_window->isMinimized() && !m_window->isMaximized()) {
        const QSize s = m_window->size();
        if (s.width() < m_smallest.width() || s.height() < m_smallest.height()) m_window->resize(m_smallest);
    }
    // The event is passed on, so the window still handles its own resize.
    return QObject::eventFilter(watched, e);
}
