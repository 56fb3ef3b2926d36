#pragma once
// The room a name needs whatever it holds: a name of up to n characters is as wide as n of the
// widest character the station's Latin-1 files can hold, in the font it is shown in.
#include <QFontMetrics>

#include <algorithm>

namespace namewidth {
inline int px(const QFontMetrics& fm, int chars) {
    int widest = 0;
    for (int u = 0x20; u <= 0xFF; ++u)
        if (u < 0x7F || u >= 0xA0) widest = std::max(widest, fm.horizontalAdvance(QChar(u)));
    return widest * chars;
}
}  // namespace namewidth
