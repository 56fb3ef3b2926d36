#include "platform/WindowFrame.h"

#include <QWidget>

namespace frame {
void set(QWidget& w, Buttons buttons) {
    // Customised: the window manager (or the MDI area) shows exactly the buttons asked for.
    Qt::WindowFlags f = (w.windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (buttons & Close) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (buttons & Minimise) f |= Qt::WindowMinimizeButtonHint;
    if (buttons & Maximise) f |= Qt::WindowMaximizeButtonHint;
    const bool shown = w.isVisible();
    w.setWindowFlags(f);
    if (shown) w.show();
}
}  // namespace frame
