/*
 * A caption label that shows on or off by its background, setLit rewriting the whole style sheet
 * from one of two colours.
 */
#include "platform/widgets/InstrLamp.h"

InstrLamp::InstrLamp(const QString& caption, const QColor& darkColor, const QColor& litColor, QWidget* parent)
    : QLabel(caption, parent), m_dark(darkColor), m_litColor(litColor) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(36, 22);
    // Gives the lamp its dark look before any caller sets it.
    setLit(false);
}

void InstrLamp::setLit(bool on) {
    m_lit = on;
    const QColor c = on ? m_litColor : m_dark;
    setStyleSheet(QStringLiteral("background:%1;color:black;border:1px solid #404040;font-weight:bold").arg(c.name()));
}
