#pragma once
// A lamp button: lit or dark (green when dark), acting on the mouse press and reporting the
// release; whether it is lit follows the device at the next refresh.
#include <QPushButton>

class LampButton : public QPushButton {
    Q_OBJECT
public:
    explicit LampButton(const QString& text, QWidget* parent = nullptr) : QPushButton(text, parent) {
        setMinimumHeight(28);
        setLit(false);
    }
    bool isLit() const { return m_lit; }
    void setLit(bool lit) {
        m_lit = lit;
        setStyleSheet(lit ? QStringLiteral("QPushButton{background:#00ff00;color:black;font-weight:bold}")
                          : QStringLiteral("QPushButton{background:#005a00;color:#c0ffc0;font-weight:bold}"));
    }

private:
    bool m_lit = false;
};
