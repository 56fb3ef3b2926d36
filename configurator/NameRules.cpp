/*
 * Strips separators, path characters and line breaks from names, with the one test, refused,
 * behind both ways in. clean works on a finished text, NameValidator on a box's text at each edit.
 * The validator either repairs and accepts a text or, for a character outside Latin-1, rejects it.
 */
#include "configurator/NameRules.h"

#include "platform/widgets/Latin1Guard.h"

#include <QWidget>

namespace names {
bool isRestrictedKey(int keyAscii) {
    switch (keyAscii) {
        case '*': case ',': case '.': case '/': case ':': case '<': case '>': case '\\': case '|':
            return true;
        default:
            return false;
    }
}

namespace {
bool refused(QChar c) { return isRestrictedKey(c.unicode()) || c == QLatin1Char('\r') || c == QLatin1Char('\n'); }
}  // namespace

QString clean(const QString& text, int maxLength) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!refused(c)) out += c;
    // Cut last, so dropped characters use up none of the limit: "a,b" with limit 2 gives "ab".
    if (maxLength > 0 && out.size() > maxLength) out.truncate(maxLength);
    return out;
}

QValidator::State NameValidator::validate(QString& input, int& pos) const {
    // The station reads the names as Latin-1.
    const QString outside = latin1::firstOutsideChar(input);
    if (!outside.isEmpty()) {
        latin1::tellRefused(qobject_cast<QWidget*>(parent()), outside);
        return Invalid;
    }
    int removedBefore = 0;
    QString out;
    out.reserve(input.size());
    for (int i = 0; i < input.size(); ++i) {
        if (refused(input[i])) {
            // Keeps the cursor in its place: "ab,c" with pos 3 becomes "abc" with pos 2.
            if (i < pos) ++removedBefore;
        } else {
            out += input[i];
        }
    }
    input = out;
    pos -= removedBefore;
    return Acceptable;
}

void NameValidator::fixup(QString& input) const { input = clean(input); }
}  // namespace names
