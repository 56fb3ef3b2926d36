#pragma once
// Number boxes and closed lists step their value on the wheel and on the arrow and page keys,
// which the user often meant for what lies around them: the page to scroll, the grid to move
// through. A guarded box steps only while it holds the focus the user gave it by a click, or
// once the user has typed in it; a wheel turned over it otherwise goes on to its parents, and
// the stepping keys do nothing. Typing and an opened list work as always.
class QAbstractSpinBox;
class QComboBox;

namespace stepguard {
void guard(QAbstractSpinBox* box);
void guard(QComboBox* box);
}  // namespace stepguard
