#pragma once
// Names are written into comma-separated files and one-value-per-line records: they must never
// hold a separator, a path character or a line break.
#include <QString>
#include <QValidator>

namespace names {
// True for a character that a name may not hold (typed key code).
bool isRestrictedKey(int keyAscii);
// The text without refused characters and line breaks, cut to maxLength (0: no limit).
QString clean(const QString& text, int maxLength = 0);

// Drops refused characters from typed and pasted text alike; a character the Latin-1 files
// cannot hold is refused with a note beside the box.
class NameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};
}  // namespace names
