#pragma once
// A vertical bar showing a position between a lower and an upper limit.
#include <QWidget>

class InstrLedBar : public QWidget {
    Q_OBJECT
public:
    explicit InstrLedBar(const QColor& color, QWidget* parent = nullptr);
    void setPositionMin(double v);
    void setPositionMax(double v);
    void setPosition(double v);
    double positionMin() const { return m_min; }
    double positionMax() const { return m_max; }
    double position() const { return m_pos; }
    QSize sizeHint() const override { return {16, 120}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_color;
    double m_min = 0, m_max = 100, m_pos = 0;
};
