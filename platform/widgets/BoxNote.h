#pragma once
// A short note under a box about what it just refused, for a few seconds, in a tip window that
// takes no focus, so that typing goes on where it was. One note at a time.
#include <QString>

class QWidget;

namespace boxnote {
void show(QWidget* box, const QString& text);
// The note shown now, empty when none is.
QString shown();
}  // namespace boxnote
