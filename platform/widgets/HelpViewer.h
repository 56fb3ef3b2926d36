#pragma once
// Shows a help file in a viewer program, in place of the platform help API that answered
// whether a help window came up. The viewer is $KESTOVA_HELP_VIEWER (a command line; the file
// is added as its last argument), or xdg-open.
//
// A viewer that cannot start, or that ends with a failure within `graceMs` (a browser that
// refuses to run, a file it cannot show), brought no window up: `noWindow` runs then, once, on
// the GUI thread. A viewer still running after the grace time, or one that handed the file to
// a viewer already open and ended without failure, counts as shown.
#include <QString>

#include <functional>

class QObject;

namespace helpviewer {
void open(const QString& file, QObject* owner, std::function<void()> noWindow, int graceMs = 3000);
}  // namespace helpviewer
