/*
 * Tells a user's edit from a value set in code: textEdited comes only from the user, and the flag
 * lets through just the first change until Enter or loss of focus ends the edit.
 */
#include "platform/widgets/InstrNumberBox.h"

#include <QKeyEvent>
#include <QLineEdit>

InstrNumberBox::InstrNumberBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setKeyboardTracking(false);
    setLocale(QLocale::c());
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!m_editing) {
            m_editing = true;
            emit beginEdit(value());
        }
    });
}

void InstrNumberBox::keyPressEvent(QKeyEvent* e) {
    emit keyPressed(e->key());
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Without keyboard tracking, value() lags behind the typed text until it is interpreted.
        interpretText();
        m_editing = false;
        emit commit(value());
        e->accept();
        return;
    }
    QDoubleSpinBox::keyPressEvent(e);
}

void InstrNumberBox::focusOutEvent(QFocusEvent* e) {
    m_editing = false;
    QDoubleSpinBox::focusOutEvent(e);
    emit focusLost();
}
