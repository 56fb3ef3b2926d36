/*
 * Turns a value typed for a tag row into a register and a raw word. setpointTarget checks the row
 * and picks the scale and offset by family, then scaled rounds and range-checks the result. A
 * value that cannot be sent comes back as a refusal with register and word 0.
 */
#include "comms/SetpointTarget.h"

#include "comms/ControllerType.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Failure.h"
#include "core/Services.h"

#include <cmath>

namespace {
constexpr int kLoopOffset = 19999;  // single-loop controllers hold their setpoint offset by this
// The Quillon SV takes setpoints only at its two loops' setpoint rows.
constexpr int kSvFirstSpOffset = 1, kSvSecondSpOffset = 4;

SetpointTarget refused(SetpointRefusal why) { return {why, 0, 0}; }

// raw = nearest(v × scale) + offset, both the product and the sum within 16 bits.
SetpointTarget scaled(int16_t reg, double v, double scale, int offset) {
    if (!(scale != 0) || !std::isfinite(scale)) return refused(SetpointRefusal::NoScale);
    // With scale 10 on a single-loop controller, 72.5 becomes 725 and then 20724; the offset
    // leaves 12768 as the largest product.
    const double n = nearestEven(v * scale);
    if (!std::isfinite(n) || n < -32768 || n > 32767 || n + offset < -32768 || n + offset > 32767)
        return refused(SetpointRefusal::OutOfRange);
    return {SetpointRefusal::None, reg, static_cast<int16_t>(n + offset)};
}

double numberIn(const QVariant& v) {
    bool ok = false;
    // Text that is no number gives 0, which scaled then refuses as NoScale.
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}
}  // namespace

double nearestEven(double x) {
    if (!std::isfinite(x)) return x;
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff < 0.5) return f;
    if (diff > 0.5) return f + 1;
    // 2.5 gives 2 and 3.5 gives 4; -2.5 has the floor -3, which is odd, so it gives -2.
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

SetpointTarget setpointTarget(int16_t d, int r, double v) {
    const int offset = r - d * kTagsPerDevice;
    // Must stay ahead of the table reads below, since d indexes controllerType directly.
    if (d < 0 || d >= kDevices || offset < 0 || offset >= kTagsPerDevice)
        throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    const int16_t type = svc().ctrlData->controllerType[d];
    const int16_t reg = static_cast<int16_t>(scalingCls::retSpReg(d, r) + 1);
    auto multiplier = [&] { return numberIn(svc().comms->tag(tagcol::WriteMultiplier, r)); };
    switch (familyOf(type)) {
        case Family::Astrel: return scaled(reg, v, multiplier(), 0);
        case Family::QuillonSV:
            if (offset != kSvFirstSpOffset && offset != kSvSecondSpOffset) return refused(SetpointRefusal::NotASetpoint);
            return scaled(reg, v, multiplier(), 0);
        case Family::SingleLoop: return scaled(reg, v, scalingCls::returnLoopWriteScale(d), kLoopOffset);
        case Family::TSeries: return scaled(reg, v, scalingCls::returnTLoopWriteScale(d), 0);
        default: return refused(SetpointRefusal::NoRule);
    }
}
