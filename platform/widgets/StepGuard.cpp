/*
 * Filters the events of a box and its line edit so that wheel and stepping keys work only while
 * the box is armed. A mouse press or typing arms it, and losing the focus disarms it. The state is
 * a property on the box itself; the filter object belongs to the box and goes with it.
 */
#include "platform/widgets/StepGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace stepguard {
namespace {
const char* const kArmed = "stepGuardArmed";

bool isStepKey(const QKeyEvent& k, bool list) {
    switch (k.key()) {
        case Qt::Key_Up: case Qt::Key_PageUp: case Qt::Key_PageDown:
            return true;
        case Qt::Key_Down:
            // Alt+Down opens a list.
            return !(list && (k.modifiers() & Qt::AltModifier));
        // Home and End jump to another entry in a list, but only move the cursor in a number box.
        case Qt::Key_Home: case Qt::Key_End:
            return list;
        default:
            return false;
    }
}

// What the user types into the box, as against keys that only move or leave.
bool isTyping(const QKeyEvent& k) {
    if (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // These two change the text but carry no printable character, so they are recognised by key.
    if (k.key() == Qt::Key_Backspace || k.key() == Qt::Key_Delete) return true;
    const QString t = k.text();
    return !t.isEmpty() && t.at(0).isPrint();
}

class Guard : public QObject {
public:
    Guard(QWidget* box, bool list) : QObject(box), m_box(box), m_list(list) {
        // The wheel alone never takes the focus to the box.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(this);
        // The line edit receives the clicks and keys inside the box. It is looked up once, so it
        // must exist when the guard is made.
        if (auto* edit = box->findChild<QLineEdit*>()) edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                arm(true);
                break;
            case QEvent::FocusOut:
                // Focus lost by the line edit does not disarm a box that still has it.
                if (!m_box->hasFocus()) arm(false);
                break;
            case QEvent::KeyPress: {
                const auto* k = static_cast<QKeyEvent*>(e);
                // Typing arms first, so the stepping keys work from then on; before that they are
                // swallowed here and never reach the box.
                if (isTyping(*k)) arm(true);
                else if (isStepKey(*k, m_list) && !armed()) return true;
                break;
            }
            case QEvent::Wheel:
                if (!armed()) {
                    // Ignored, it goes on to the parents: the page scrolls, or nothing happens.
                    e->ignore();
                    // True keeps the wheel from the box itself.
                    return true;
                }
                break;
            default: break;
        }
        return false;
    }

private:
    bool armed() const { return m_box->hasFocus() && m_box->property(kArmed).toBool(); }
    void arm(bool on) { m_box->setProperty(kArmed, on); }

    QWidget* m_box;
    bool m_list;
};
}  // namespace

void guard(QAbstractSpinBox* box) {
    if (box) new Guard(box, false);
}

void guard(QComboBox* box) {
    if (box) new Guard(box, true);
}
}  // namespace stepguard
