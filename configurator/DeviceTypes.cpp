/*
 * Answers by type code what a family is called, how high its counts may go and which counts it
 * starts with. The position of a text in the list is its code, and the ranges in both count
 * functions rest on that order, so a family inserted in the middle would shift them.
 */
#include "configurator/DeviceTypes.h"

namespace devicetypes {
const QStringList& names() {
    static const QStringList list = {
        QStringLiteral("Astrel-Vx"),        QStringLiteral("Not Used"),          QStringLiteral("530 Series Temp"),
        QStringLiteral("530 Series Analog"), QStringLiteral("510 Series Temp"),   QStringLiteral("510 Series Analog"),
        QStringLiteral("M Series Temp"),    QStringLiteral("M Series Analog"),   QStringLiteral("T Series Temp"),
        QStringLiteral("T Series Analog"),  QStringLiteral("J72/J35 Temp"),      QStringLiteral("J72/J35 Analog"),
        QStringLiteral("DQ-44( mA)"),       QStringLiteral("DQ-41 (V)"),         QStringLiteral("DQ-42 (T/C-C)"),
        QStringLiteral("DQ-42 (T/C-F)"),    QStringLiteral("DQ-43 (RTD-C)"),     QStringLiteral("DQ-43 (RTD-F)"),
        QStringLiteral("Quillon SV"),       QStringLiteral("Quillon SM")};
    return list;
}

bool limitsFor(int type, Counts& out) {
    // On false, out keeps what the caller had in it.
    if (type < 0 || type >= kTypes) return false;
    // Each test relies on the ones before it: type 14 fails the first two and stops at 15, giving
    // 8 monitor points.
    if (type <= 1) out = {15, 15, 32, 16, 32, 30};
    else if (type <= 11) out = {1, 0, 0, 0, 0, 0};
    else if (type <= 15) out = {0, 8, 0, 0, 0, 0};
    else if (type <= 17) out = {0, 6, 0, 0, 0, 0};
    else if (type == 18) out = {2, 0, 6, 0, 0, 6};
    else out = {3, 3, 16, 16, 16, 30};
    return true;
}

Counts defaultsFor(int type) {
    if (type >= 2 && type <= 11) return {1, 0, 0, 0, 0, 0};
    if (type >= 12 && type <= 15) return {0, 8, 0, 0, 0, 0};
    if (type == 16 || type == 17) return {0, 6, 0, 0, 0, 0};
    // Types 0, 1, 18 and 19 start at zero although their limits are higher, as does a code outside
    // the list.
    return {0, 0, 0, 0, 0, 0};
}
}  // namespace devicetypes
