/*
 * Fills the shared device and tag tables directly, without project files or controllers. Call
 * device() first: it blanks the names and live values of the device's rows, and tag() then fills
 * single rows. raw() sets register words for code that reads the raw image.
 */
#pragma once
// Device and tag set-up for the thumbnail tests: what a project's tables would hold.
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"

#include <QVariant>

namespace thumbfix {
inline void device(int d, int type, const QString& name, bool on = true) {
    ctrlDataCls& c = *svc().ctrlData;
    c.controllerOn[d] = on;
    c.controllerType[d] = int16_t(type);
    c.deviceNames[d] = name;
    // Device d owns the kTagsPerDevice rows that start here; an offset counts from this row.
    c.valPos[d] = int16_t(d * kTagsPerDevice);
    for (int o = 0; o < kTagsPerDevice; ++o) {
        commsCls& t = *svc().comms;
        const int r = d * kTagsPerDevice + o;
        t.tag(tagcol::DeviceOn, r) = on ? 1 : 0;
        t.tag(tagcol::DeviceType, r) = type;
        t.tag(tagcol::DeviceIndex, r) = d;
        // Scale, multiplier and limits keep their old values until tag() sets them.
        t.tag(tagcol::TagName, r) = QString();
        t.tag(tagcol::LiveValue, r) = QVariant();
    }
}

struct Tag {
    QString name;
    double scale = 1, multiplier = 1, low = -1000, high = 1000;
    QVariant live = {};
};

inline void tag(int d, int offset, const Tag& t) {
    commsCls& c = *svc().comms;
    const int r = d * kTagsPerDevice + offset;
    c.tag(tagcol::TagName, r) = t.name;
    c.tag(tagcol::ScaleFactor, r) = t.scale;
    c.tag(tagcol::WriteMultiplier, r) = t.multiplier;
    c.tag(tagcol::LowLimit, r) = t.low;
    c.tag(tagcol::HighLimit, r) = t.high;
    c.tag(tagcol::LiveValue, r) = t.live;
}

inline void raw(int d, std::initializer_list<std::pair<int, int>> words) {
    // Words not listed keep their value, so calls add up.
    for (auto [k, v] : words) svc().comms->rawRegisterImage[d][k] = int16_t(v);
}
}  // namespace thumbfix
