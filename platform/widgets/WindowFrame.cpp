#include "platform/widgets/WindowFrame.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace frame {
namespace {
// Widens a top-level window whenever its caption would not show whole; grows a child window
// whenever its contents need more room than it has.
class KeepWhole : public QObject {
public:
    explicit KeepWhole(QWidget& w) : QObject(&w), m_window(w) {
        setObjectName(QStringLiteral("frameKeepWhole"));
        w.installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != &m_window) return false;
        if (m_window.isWindow()) {
            if (e->type() == QEvent::WindowTitleChange || e->type() == QEvent::Show) fitCaption();
        } else if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) {
            fitContents();
        }
        return false;
    }

private:
    void fitCaption() {
        // Wider only: the layout keeps its own say over the smallest size.
        const int need = captionWidth(m_window);
        if (m_window.width() < need && m_window.maximumWidth() >= need) m_window.resize(need, m_window.height());
    }
    void fitContents() {
        if (m_window.isMinimized() || m_window.isMaximized()) return;
        const QSize need = m_window.size().expandedTo(m_window.minimumSizeHint());
        if (need == m_window.size()) return;
        m_window.resize(need);
        // Grown past the area's right or bottom edge, it moves back inside as far as it can.
        if (const QWidget* area = m_window.parentWidget()) {
            const QPoint at(std::max(0, std::min(m_window.x(), area->width() - need.width())),
                            std::max(0, std::min(m_window.y(), area->height() - need.height())));
            if (at != m_window.pos()) m_window.move(at);
        }
    }
    QWidget& m_window;
};
}  // namespace

int captionWidth(const QWidget& w) {
    // Window managers often draw the caption in bold, beside an icon and the buttons.
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    const Qt::WindowFlags flags = w.windowFlags();
    const int buttons = 1 + bool(flags & Qt::WindowMinimizeButtonHint) + bool(flags & Qt::WindowMaximizeButtonHint);
    return QFontMetrics(f).horizontalAdvance(w.windowTitle()) + buttons * 24 + 48;
}

void set(QWidget& w, Buttons buttons, Border border) {
    // Customised: the window manager (or the MDI area) shows exactly the buttons asked for.
    Qt::WindowFlags f = (w.windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (buttons & Close) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (buttons & Minimise) f |= Qt::WindowMinimizeButtonHint;
    if (buttons & Maximise) f |= Qt::WindowMaximizeButtonHint;
    if (border == Border::Fixed) f |= Qt::MSWindowsFixedSizeDialogHint;
    const bool shown = w.isVisible();
    w.setWindowFlags(f);
    if (!w.findChild<QObject*>(QStringLiteral("frameKeepWhole"), Qt::FindDirectChildrenOnly)) new KeepWhole(w);
    if (shown) w.show();
}

void silenceChildren(QObject& window) {
    for (QObject* o : window.findChildren<QObject*>()) o->blockSignals(true);
}
}  // namespace frame
