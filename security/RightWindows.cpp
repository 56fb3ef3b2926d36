#include "security/RightWindows.h"

#include "core/Services.h"
#include "security/securityCls.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <algorithm>

namespace {
const char* const kClosedByLogOut = "closedByLogOut";

// Closed from the event loop the window lives in, never from inside a question or a dialog that
// one of its own handlers is waiting on (that handler would go on in a window already gone).
void closeWhenFree(const QPointer<QWidget>& w) {
    QTimer::singleShot(200, w.data(), [w] {
        if (!w) return;
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            closeWhenFree(w);
            return;
        }
        if (w->isMinimized()) w->showNormal();  // a minimised window refuses its Close
        w->close();
    });
}
}  // namespace

void RightWindows::add(QWidget* w, int right) {
    if (!w) return;
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(), [w](const Entry& e) { return !e.window || e.window == w; }),
                    m_windows.end());
    w->setProperty(kClosedByLogOut, false);
    m_windows.push_back({w, right});
}

void RightWindows::userTakenAway(const std::function<bool(int)>& mayOpen) {
    std::vector<Entry> open;
    for (const Entry& e : m_windows)
        if (e.window) open.push_back(e);
    m_windows.clear();
    // Newest first: a dialog opened over another closes before it.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        QWidget* w = it->window;
        if (mayOpen(it->right)) {
            m_windows.insert(m_windows.begin(), *it);
            continue;
        }
        w->setProperty(kClosedByLogOut, true);
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->reject();
        else
            closeWhenFree(w);
    }
}

bool RightWindows::closedByLogOut(const QWidget* w) { return w && w->property(kClosedByLogOut).toBool(); }

int RightWindows::openCount() const {
    return static_cast<int>(std::count_if(m_windows.begin(), m_windows.end(), [](const Entry& e) { return !e.window.isNull(); }));
}

namespace rightwindows {
void opened(QWidget* w, int right) {
    if (Services::exists() && svc().security) svc().security->rightWindows().add(w, right);
}
}  // namespace rightwindows
