#include "platform/widgets/WindowFrame.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace frame {
namespace {
// Widens a top-level window whenever its caption would not show whole; grows a child window
// whenever its contents need more room than it has. A window of fixed border keeps one size,
// set when it is shown and changed only when its caption or contents need more.
class KeepWhole : public QObject {
public:
    KeepWhole(QWidget& w, Border border) : QObject(&w), m_window(w), m_border(border) {
        setObjectName(QStringLiteral("frameKeepWhole"));
        w.installEventFilter(this);
    }
    void setBorder(Border border) { m_border = border; }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != &m_window) return false;
        if (m_window.isWindow()) {
            if (e->type() == QEvent::WindowTitleChange || e->type() == QEvent::Show) fitCaption();
            if (e->type() == QEvent::Show || (e->type() == QEvent::LayoutRequest && m_window.isVisible())) fixSize();
        } else if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) {
            fitContents();
            fixSize();
            if (e->type() == QEvent::Show) keepInside();
        } else if (e->type() == QEvent::Resize) {
            keepInside();
        }
        return false;
    }

private:
    bool fixed() const { return m_border == Border::Fixed; }
    void fitCaption() {
        // Wider only: the layout keeps its own say over the smallest size.
        const int need = captionWidth(m_window);
        if (m_window.width() >= need) return;
        if (fixed() && m_window.minimumWidth() == m_window.maximumWidth()) m_window.setFixedWidth(need);
        else if (m_window.maximumWidth() >= need) m_window.resize(need, m_window.height());
    }
    void fitContents() {
        if (m_window.isMinimized() || m_window.isMaximized()) return;
        const QSize need = m_window.size().expandedTo(m_window.minimumSizeHint());
        if (need == m_window.size()) return;
        if (fixed()) m_window.setFixedSize(need);
        else m_window.resize(need);
        keepInside();
    }
    // Grown past the area's right or bottom edge (for its contents, or by a rule of its own on
    // the least size it may have), a child window moves back inside as far as it can.
    void keepInside() {
        const QWidget* area = m_window.parentWidget();
        if (!area || m_window.isMinimized() || m_window.isMaximized()) return;
        const QPoint at(std::max(0, std::min(m_window.x(), area->width() - m_window.width())),
                        std::max(0, std::min(m_window.y(), area->height() - m_window.height())));
        if (at != m_window.pos()) m_window.move(at);
    }
    // Smallest = largest: no window manager then offers to resize or maximise the window.
    void fixSize() {
        if (!fixed() || m_window.isMinimized() || m_window.isMaximized()) return;
        const QSize size = m_window.size().expandedTo(m_window.minimumSizeHint());
        if (m_window.minimumSize() != size || m_window.maximumSize() != size) m_window.setFixedSize(size);
    }
    QWidget& m_window;
    Border m_border;
};

// Holds every separate window to the buttons of its flags, whatever the window manager let the
// user ask for. Child windows of the MDI area are left to the area, which shows only their
// own buttons.
class KeepSeparate : public QObject {
public:
    KeepSeparate() : QObject(qApp) { setObjectName(QStringLiteral("frameKeepSeparate")); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::WindowStateChange && e->type() != QEvent::Close) return false;
        if (!o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow() || qobject_cast<QMdiSubWindow*>(w)) return false;
        const Qt::WindowFlags f = w->windowFlags();
        if (e->type() == QEvent::Close) {
            // Only the window manager's request: the window's own buttons still close it.
            const bool ownFrame = f & (Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
            if (e->spontaneous() && ownFrame && !(f & Qt::WindowCloseButtonHint)) {
                e->ignore();
                return true;
            }
            return false;
        }
        if (w->windowState() & notAllowed(f))
            // After the state change has run its course, so the window system sees the undo.
            QTimer::singleShot(0, w, [w] {
                const Qt::WindowStates undo = notAllowed(w->windowFlags());
                if (!(w->windowState() & undo)) return;
                const bool wasMinimised = w->isMinimized();
                w->setWindowState(w->windowState() & ~undo);
                if (wasMinimised) {
                    w->raise();
                    w->activateWindow();
                }
            });
        return false;
    }

private:
    static Qt::WindowStates notAllowed(Qt::WindowFlags f) {
        Qt::WindowStates s;
        if (!(f & Qt::WindowMinimizeButtonHint)) s |= Qt::WindowMinimized;
        if (!(f & Qt::WindowMaximizeButtonHint)) s |= Qt::WindowMaximized | Qt::WindowFullScreen;
        return s;
    }
};
}  // namespace

void keepSeparateWindows() {
    if (!qApp || qApp->findChild<KeepSeparate*>(QStringLiteral("frameKeepSeparate"), Qt::FindDirectChildrenOnly)) return;
    qApp->installEventFilter(new KeepSeparate);
}

int captionWidth(const QWidget& w) {
    // Window managers often draw the caption in bold, beside an icon and the buttons.
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    const Qt::WindowFlags flags = w.windowFlags();
    const int buttons = 1 + bool(flags & Qt::WindowMinimizeButtonHint) + bool(flags & Qt::WindowMaximizeButtonHint);
    return QFontMetrics(f).horizontalAdvance(w.windowTitle()) + buttons * 24 + 48;
}

void set(QWidget& w, Buttons buttons, Border border) {
    keepSeparateWindows();
    // Customised: the window manager (or the MDI area) shows exactly the buttons asked for.
    Qt::WindowFlags f = (w.windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (buttons & Close) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (buttons & Minimise) f |= Qt::WindowMinimizeButtonHint;
    if (buttons & Maximise) f |= Qt::WindowMaximizeButtonHint;
    if (border == Border::Fixed) f |= Qt::MSWindowsFixedSizeDialogHint;
    const bool shown = w.isVisible();
    w.setWindowFlags(f);
    if (auto* k = w.findChild<KeepWhole*>(QStringLiteral("frameKeepWhole"), Qt::FindDirectChildrenOnly)) k->setBorder(border);
    else new KeepWhole(w, border);
    if (shown) w.show();
}

void silenceChildren(QObject& window) {
    for (QObject* o : window.findChildren<QObject*>()) o->blockSignals(true);
}
}  // namespace frame
