#pragma once
// A colour sample of the trend set-up, holding its colour as a file colour value.
#include <QLabel>

#include <cstdint>

class ColorSample : public QLabel {
    Q_OBJECT
public:
    explicit ColorSample(int32_t color, QWidget* parent = nullptr);
    void setColor(int32_t c);
    int32_t color() const { return m_color; }
    // The colour dialog with this colour first; a cancelled dialog keeps it.
    void choose();

private:
    int32_t m_color = 0;
};
