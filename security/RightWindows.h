#pragma once
// Windows opened under the rights of the user logged on. When the automatic log-out takes that
// user away, every one of them that the identity left logged on may not open is closed as its
// Close does (a dialog as by Cancel): nothing a person does there afterwards reaches the audit
// trail in a name that did not do it. A window that stays checks each action as before, with
// the rights of whoever is logged on when the action is taken.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class RightWindows {
public:
    // `w` was opened after right `right` (1 to 93) was granted to the user logged on now.
    void add(QWidget* w, int right);
    // The automatic log-out took a person away; `mayOpen` answers for the identity now logged on.
    // Dialogs close at once, the newest first; other windows once no question or dialog is
    // open over the station (one of their own handlers may be waiting on it).
    void userTakenAway(const std::function<bool(int right)>& mayOpen);
    // Closed by the log-out: a handler of it that was waiting on a question must not go on.
    static bool closedByLogOut(const QWidget* w);
    // Windows still open that a log-out would look at.
    int openCount() const;

private:
    struct Entry {
        QPointer<QWidget> window;
        int right;
    };
    std::vector<Entry> m_windows;
};

namespace rightwindows {
// RightWindows::add on the station's security service.
void opened(QWidget* w, int right);
}  // namespace rightwindows
