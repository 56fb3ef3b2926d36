#include "configurator/NameRules.h"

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
    if (maxLength > 0 && out.size() > maxLength) out.truncate(maxLength);
    return out;
}

QValidator::State NameValidator::validate(QString& input, int& pos) const {
    int removedBefore = 0;
    QString out;
    out.reserve(input.size());
    for (int i = 0; i < input.size(); ++i) {
        if (refused(input[i])) {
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
