#pragma once
// Colours as the project files store them: a signed 32-bit number with red in the low byte,
// then green, then blue (255 is red, 16777215 white).
#include <QColor>

#include <cstdint>

namespace wincolor {
inline QColor toQColor(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}
inline int32_t fromQColor(const QColor& c) {
    return static_cast<int32_t>(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}
constexpr int32_t Red = 255, Lime = 0x00FF00, Yellow = 0x00FFFF, White = 16777215, Black = 0, Blue = 0xFF0000;
}  // namespace wincolor
