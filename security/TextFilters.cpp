#include "security/TextFilters.h"

QValidator::State DropCharsValidator::validate(QString& input, int& pos) const {
    QString kept;
    kept.reserve(input.size());
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        if (m_drop.contains(input.at(i)) || (m_latin1Only && input.at(i).unicode() > 0xFF)) {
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
