#pragma once
// Entry filters: characters that would split a comma-separated record (or, for log-on
// names and passwords, a blank) are removed whether typed or pasted.
#include <QValidator>

class DropCharsValidator : public QValidator {
public:
    DropCharsValidator(QString drop, QObject* parent, bool latin1Only = false)
        : QValidator(parent), m_drop(std::move(drop)), m_latin1Only(latin1Only) {}
    State validate(QString& input, int& pos) const override;

    // Comma, CR and LF; with `space` also the blank.
    static DropCharsValidator* record(QObject* parent, bool space);
    // A name: as record(), and only characters the 8-bit user files can hold, or its user
    // could never log on again: another character is refused with a note beside the box.
    static DropCharsValidator* name(QObject* parent, bool space);

private:
    QString m_drop;
    bool m_latin1Only = false;
};
