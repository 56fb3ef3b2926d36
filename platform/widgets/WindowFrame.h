#pragma once
// The buttons a window's title bar shows, as each window's description gives them: a window
// without a control box shows none (not even close), one without minimise and maximise buttons
// only the close box. Works for top-level windows and for child windows of the main window's
// MDI area alike; call it before the window is shown. The window also stays whole: a top-level
// window opens as wide as its caption needs, whatever caption it was given, and a child window
// grows when its contents come to need more room than it has.
//
// Window managers differ in what they make of the buttons asked for (openbox, for one, keeps
// minimise and close on every window and offers maximise on any window it may resize), so the
// window also keeps to its frame whatever the window manager lets the user ask:
// - a fixed border gives the window one size (smallest = largest), which every window manager
//   reads as "neither resize nor maximise";
// - a separate window without a minimise button undoes a minimise at once (a modal dialog
//   minimised would take the main window with it and leave nothing to bring either back), and
//   one without a maximise button undoes a maximise or full screen;
// - a window without a control box ignores a close request of the window manager.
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

// Makes every separate window of the application (the station's own, message boxes, file and
// print dialogs) keep to the buttons of its window flags, as described above. Once per
// application; `set` and the message and file dialogs call it too.
void keepSeparateWindows();

// What a title bar needs to show the window's caption whole beside its buttons.
int captionWidth(const QWidget& w);

// For a window's destructor, before its base classes go: they move the focus out of the window's
// widgets, and an entry that had it would report its last edit to a window no longer whole (and
// to what it had already destroyed). Its widgets and objects report nothing more.
void silenceChildren(QObject& window);
}  // namespace frame
