#pragma once
// Window geometry is kept in twips (1440 per inch); at 96 dpi a pixel is 15 twips.
namespace twips {
constexpr int perPixel = 15;
constexpr int toPx(double t) { return static_cast<int>(t / perPixel + (t >= 0 ? 0.5 : -0.5)); }
constexpr double fromPx(int px) { return static_cast<double>(px) * perPixel; }
}  // namespace twips
