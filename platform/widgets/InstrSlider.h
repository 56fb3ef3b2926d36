#pragma once
// A zoom slider: positions -100 to 100 starting at 0, eleven major ticks, arrow step 1 and page
// step 10. positionChange follows every move; positionChangeFinished the release of the handle.
#include <QSlider>

class InstrSlider : public QSlider {
    Q_OBJECT
public:
    explicit InstrSlider(Qt::Orientation o, QWidget* parent = nullptr);
    int position() const { return value(); }
    void setPosition(int p) { setValue(p); }

signals:
    void positionChange(int p);
    void positionChangeFinished();

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
};
