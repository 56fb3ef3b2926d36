#include "platform/widgets/SnapBackSize.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

SnapBackSize::SnapBackSize(QWidget* window, QSize smallest) : QObject(window), m_window(window), m_smallest(smallest) {
    window->installEventFilter(this);
}

bool SnapBackSize::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_window && e->type() == QEvent::Resize && !m_window->isMinimized() && !m_window->isMaximized()) {
        const auto* r = static_cast<QResizeEvent*>(e);
        const QSize s = r->size(), old = r->oldSize();
        const QSize smallest = m_smallest.expandedTo(m_window->minimumSizeHint());
        // A side made smaller than the window's own minimum stops at that minimum: a side that
        // shrank onto it was asked to go below it as well.
        const auto below = [](int now, int was, int least, int minimum) { return now < least || (now == minimum && now == least && was > now); };
        if (below(s.width(), old.width(), smallest.width(), m_window->minimumWidth()) ||
            below(s.height(), old.height(), smallest.height(), m_window->minimumHeight()))
            if (s != smallest) m_window->resize(smallest);
    }
    return QObject::eventFilter(watched, e);
}
