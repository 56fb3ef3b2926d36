#pragma once
// A seven-segment number display with a fixed number of decimals; it can be clicked.
#include <QLCDNumber>

class InstrSevenSeg : public QLCDNumber {
    Q_OBJECT
public:
    InstrSevenSeg(int digits, const QColor& color, QWidget* parent = nullptr);
    void setDecimals(int d);
    void setValue(double v);
    double value() const { return m_value; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent*) override { emit clicked(); }

private:
    int m_decimals = 1;
    double m_value = 0;
};
