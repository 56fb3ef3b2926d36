#pragma once
// Window geometry is kept in twips (1440 per inch; 15 per pixel at 96 dpi). The windows were laid
// out in twips for Tahoma 8.25, whose character cell at 96 dpi is 6 x 13 pixels. Where the
// application's font has a larger cell, every twip grows with it, so that a window opened at its
// size in twips still holds its texts; places stored in twips convert back the same way, so a
// window closed and opened again comes back where and as large as it was.
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include <algorithm>

namespace twips {
constexpr int perPixel = 15;
constexpr double designCharWidth = 6.0;    // Tahoma 8.25 at 96 dpi, pixels
constexpr double designCharHeight = 13.0;

// How many times larger the application font's character cell is than the design font's; never
// below 1, so a smaller font keeps the sizes as laid out.
inline double fontScale() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 1.0;
    // Measured again only when the application's font changes.
    static QFont measured;
    static double scale = 0;
    const QFont f = QGuiApplication::font();
    if (scale == 0 || !(f == measured)) {
        const QFontMetricsF fm(f);
        const double width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
        scale = std::max({1.0, width / designCharWidth, fm.height() / designCharHeight});
        measured = f;
    }
    return scale;
}

inline int toPx(double t) {
    const double px = t * fontScale() / perPixel;
    return static_cast<int>(px + (px >= 0 ? 0.5 : -0.5));
}
inline double fromPx(int px) { return static_cast<double>(px) * perPixel / fontScale(); }
// A place as stored: whole twips, which convert back to the same pixel at any font scale.
inline QString text(int px) { return QString::number(qRound64(fromPx(px))); }
}  // namespace twips
