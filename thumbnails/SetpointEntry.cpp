#include "thumbnails/SetpointEntry.h"

#include <QKeyEvent>
#include <QLineEdit>

SetpointEntry::SetpointEntry(QWidget* parent) : QDoubleSpinBox(parent) {
    setAlignment(Qt::AlignCenter);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setDecimals(0);
    setRange(-1000, 1000);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { begin(); });
}

void SetpointEntry::open(double value) {
    m_editing = false;
    setValue(value);
    m_before = this->value();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void SetpointEntry::begin() {
    if (m_editing) return;
    m_editing = true;
    emit beginEdit(m_before);
}

void SetpointEntry::commitNow() {
    interpretText();
    m_editing = false;
    m_before = value();
    emit commit(m_before);
}

void SetpointEntry::stepBy(int steps) {
    begin();
    QDoubleSpinBox::stepBy(steps);
    commitNow();
}

void SetpointEntry::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (m_editing) commitNow();
        hide();
        return;
    }
    QDoubleSpinBox::keyPressEvent(e);
}

void SetpointEntry::focusOutEvent(QFocusEvent* e) {
    QDoubleSpinBox::focusOutEvent(e);
    m_editing = false;
    hide();
}
