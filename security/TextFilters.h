#pragma once
// Entry filters: characters that would split a comma-separated record (or, for log-on
// names and passwords, a blank) are removed whether typed or pasted.
#include <QValidator>

class DropCharsValidator : public QValidator {
public:
    DropCharsValidator(QString drop, QObject* parent) : QValidator(parent), m_drop(std::move(drop)) {}
    State validate(QString& input, int& pos) const override;

    // Comma, CR and LF; with `space` also the blank.
    static DropCharsValidator* record(QObject* parent, bool space);

private:
    QString m_drop;
};
