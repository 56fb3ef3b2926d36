#pragma once
// The buttons a window's title bar shows, as each window's description gives them: a window
// without a control box shows none (not even close), one without minimise and maximise buttons
// only the close box. Works for top-level windows and for child windows of the main window's
// MDI area alike; call it before the window is shown. The window also stays whole: a top-level
// window opens as wide as its caption needs, whatever caption it was given, and a child window
// grows when its contents come to need more room than it has.
#include <QFlags>

class QObject;
class QWidget;

namespace frame {
enum Button { Close = 0x1, Minimise = 0x2, Maximise = 0x4 };
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

// No control box at all: a caption only.
constexpr Buttons none() { return {}; }

// A fixed border: the user cannot resize the window by its edges.
enum class Border { Sizable, Fixed };

// Keeps the window's type (dialog, child window, ...) and sets its title-bar buttons.
void set(QWidget& w, Buttons buttons, Border border = Border::Sizable);

// What a title bar needs to show the window's caption whole beside its buttons.
int captionWidth(const QWidget& w);

// For a window's destructor, before its base classes go: they move the focus out of the window's
// widgets, and an entry that had it would report its last edit to a window no longer whole (and
// to what it had already destroyed). Its widgets and objects report nothing more.
void silenceChildren(QObject& window);
}  // namespace frame
