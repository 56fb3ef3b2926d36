/*
 * Keeps a line edit to characters up to 0xFF by putting a validator in front of the box's own.
 * Each check looks for the first character outside the range; finding one shows the note and
 * refuses the input, otherwise the earlier rules decide.
 */
#include "platform/widgets/Latin1Guard.h"

#include "platform/widgets/BoxNote.h"

#include <QLineEdit>

namespace latin1 {
qsizetype firstOutside(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() > 0xFF) return i;
    return -1;
}

QString firstOutsideChar(const QString& text) {
    const qsizetype i = firstOutside(text);
    if (i < 0) return QString();
    // A character beyond the 16-bit range takes two code units, both above 0xFF; they are returned
    // together so that the note shows a whole character.
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    return text.mid(i, pair ? 2 : 1);
}

QString refusalText(const QString& character) {
    return QStringLiteral("\"%1\" cannot be used here: this text is kept in a file of Western European "
                          "(Latin-1) characters only.")
        .arg(character);
}

void tellRefused(QWidget* box, const QString& character) { boxnote::show(box, refusalText(character)); }

QString shownNote() { return boxnote::shown(); }

Validator::Validator(QWidget* box, const QValidator* rules) : QValidator(box), m_box(box), m_rules(rules) {}

QValidator::State Validator::validate(QString& input, int& pos) const {
    const QString refused = firstOutsideChar(input);
    if (!refused.isEmpty()) {
        tellRefused(m_box, refused);
        return Invalid;
    }
    return m_rules ? m_rules->validate(input, pos) : Acceptable;
}

void Validator::fixup(QString& input) const {
    if (m_rules) m_rules->fixup(input);
}

void guard(QLineEdit* box) {
    if (!box) return;
    // The box's own rules stay with it and are asked after the refusal.
    const QValidator* rules = box->validator();
    // The earlier validator is only pointed to, so it must live as long as this one.
    box->setValidator(new Validator(box, rules));
}
}  // namespace latin1
