#include "platform/widgets/SnapBackSize.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

SnapBackSize::SnapBackSize(QWidget* window, QSize smallest) : QObject(window), m_window(window), m_smallest(smallest) {
    window->installEventFilter(this);
}

bool SnapBackSize::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_window || m_window->isMinimized() || m_window->isMaximized()) return QObject::eventFilter(watched, e);
    const QSize smallest = m_smallest.expandedTo(m_window->minimumSizeHint());
    // A side dragged smaller than the window's own minimum (what its contents need, or the
    // minimum it was given) stops at that minimum: a side that shrank onto it was asked to go
    // below it as well.
    const QSize minimum = m_window->minimumSize().expandedTo(m_window->minimumSizeHint());
    const auto below = [](int now, int was, int least, int minimum) { return now < least || (now == minimum && now == least && was > now); };
    const auto tooSmall = [&](QSize now, QSize was) {
        return below(now.width(), was.width(), smallest.width(), minimum.width()) ||
               below(now.height(), was.height(), smallest.height(), minimum.height());
    };
    switch (e->type()) {
        case QEvent::Resize: {
            const auto* r = static_cast<QResizeEvent*>(e);
            if (tooSmall(r->size(), r->oldSize()) && r->size() != smallest) m_window->resize(smallest);
            break;
        }
        // A drag by the frame sets the size afresh at every move from where it started: a side
        // held at its minimum comes back to the size it had while the other side follows the
        // pointer. The drag as a whole is judged when it ends.
        case QEvent::MouseButtonPress: m_pressSize = m_window->size(); break;
        case QEvent::MouseButtonRelease:
            if (m_pressSize.isValid() && tooSmall(m_window->size(), m_pressSize) && m_window->size() != smallest) m_window->resize(smallest);
            m_pressSize = QSize();
            break;
        default: break;
    }
    return QObject::eventFilter(watched, e);
}
