#pragma once
// Text that goes into the project's 8-bit (Latin-1) files, names above all: a character those
// files cannot hold is refused where it is typed or pasted, with a note beside the box, rather
// than dropped or turned into "?" when the file is written.
#include <QString>
#include <QValidator>

class QLineEdit;
class QWidget;

namespace latin1 {
// Where in the text the first character outside Latin-1 starts, or -1.
qsizetype firstOutside(const QString& text);
// That character (one or two code units), empty when there is none.
QString firstOutsideChar(const QString& text);
// The note for a refused character.
QString refusalText(const QString& character);
// Shows the note under a box for a few seconds, in a tip window that takes no focus, so that
// typing goes on where it was.
void tellRefused(QWidget* box, const QString& character);
// The note shown now, empty when none is.
QString shownNote();

// Refuses text that holds a character outside Latin-1, telling the user beside the box it
// belongs to (its parent), then applies the box's own rules, when it has any.
class Validator : public QValidator {
public:
    explicit Validator(QWidget* box, const QValidator* rules = nullptr);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    QWidget* m_box;
    const QValidator* m_rules;
};

// Puts the refusal on a box, in front of the validator it already has.
void guard(QLineEdit* box);
}  // namespace latin1
