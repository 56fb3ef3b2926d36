#pragma once
// A lamp with a caption: lit or dark, clickable.
#include <QLabel>

class InstrLamp : public QLabel {
    Q_OBJECT
public:
    InstrLamp(const QString& caption, const QColor& darkColor, const QColor& litColor, QWidget* parent = nullptr);
    void setLit(bool on);
    bool lit() const { return m_lit; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent*) override { emit clicked(); }

private:
    QColor m_dark, m_litColor;
    bool m_lit = false;
};
