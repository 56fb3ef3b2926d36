/*
 * Filters text as it is entered, changing the input in place instead of rejecting it, except where
 * a character outside Latin-1 is refused. The two factories differ only in that refusal.
 */
#include "security/TextFilters.h"

#include "platform/widgets/Latin1Guard.h"

#include <QWidget>

QValidator::State DropCharsValidator::validate(QString& input, int& pos) const {
    if (m_latin1Only) {
        const QString refused = latin1::firstOutsideChar(input);
        if (!refused.isEmpty()) {
            latin1::tellRefused(qobject_cast<QWidget*>(parent()), refused);
            return Invalid;
        }
    }
    QString kept;
    kept.reserve(input.size());
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        if (m_drop.contains(input.at(i))) {
            // Only characters dropped left of the cursor move it: "a,b" with the cursor at 3
            // becomes "ab" with it at 2.
            if (i < pos) --newPos;
            continue;
        }
        kept += input.at(i);
    }
    input = kept;
    pos = newPos;
    return Acceptable;
}

DropCharsValidator* DropCharsValidator::record(QObject* parent, bool space) {
    return new DropCharsValidator(space ? QStringLiteral(", \r\n") : QStringLiteral(",\r\n"), parent);
}

DropCharsValidator* DropCharsValidator::name(QObject* parent, bool space) {
    return new DropCharsValidator(space ? QStringLiteral(", \r\n") : QStringLiteral(",\r\n"), parent, true);
}
