/*
 * Reports an edit as a pair of signals: beginEdit with the value held before, then commit with the
 * new one. m_editing marks an edit in progress and m_before keeps the old value; open() and
 * commitNow() reset both, so the next change starts a new pair. Typing begins an edit through
 * textEdited, which text set in code does not emit.
 */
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
    // Read back, because setValue rounds and clamps: with no decimals and a maximum of 100, 120.4
    // is held as 100.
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
        // An emptied or unfinished entry ("-") holds no value: nothing is committed.
        QString t = text();
        int pos = 0;
        if (m_editing && validate(t, pos) == QValidator::Acceptable && !cleanText().trimmed().isEmpty()) commitNow();
        m_editing = false;
        hide();
        return;
    }
    QDoubleSpinBox::keyPressEvent(e);
}

// A wheel turning over the entry would send a write per notch: it never changes the value.
void SetpointEntry::wheelEvent(QWheelEvent* e) { e->ignore(); }

void SetpointEntry::focusOutEvent(QFocusEvent* e) {
    QDoubleSpinBox::focusOutEvent(e);
    // Leaving the entry drops an edit in progress without a commit.
    m_editing = false;
    hide();
}
