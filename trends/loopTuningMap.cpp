/*
 * Converts tuning values between the numbers the entries show and the signed 16-bit words in the
 * controller's registers. The controller type picks a group, the group picks a register layout,
 * and the device supplies its scales; decode and encode combine these. Both directions need the
 * same group and scales, or a value read and written back comes out as another word. A value that
 * cannot be held yields nothing instead of a clipped word.
 */
#include "trends/loopTuningMap.h"
#include "comms/ControllerType.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Services.h"

#include <cmath>

namespace tuning {
std::optional<Group> groupOf(int16_t t) {
    using T = ControllerType;
    switch (static_cast<T>(t)) {
        case T::S530Temp: case T::S530Analog: return Group::S530;
        case T::S510Temp: case T::S510Analog: case T::MSeriesTemp: case T::MSeriesAnalog: return Group::S510M;
        case T::TSeriesTemp: case T::TSeriesAnalog: return Group::T;
        default: return std::nullopt;
    }
}

// A value's place in the block is its register minus readStart, so both lists change together:
// register 32, read from 15, is word 17. The block must also reach the last register, here 15 + 19
// - 1 = 33.
const Layout& layout(Group g) {
    static const Layout k530{11, 5, {11, 12, 13, 14, 15}, {0, 1, 2, 3, 4}, true, 143};
    static const Layout k510{15, 19, {15, 16, 17, 32, 33}, {0, 1, 2, 17, 18}, true, 73};
    static const Layout kT{25, 14, {25, 26, 27, 37, 38}, {0, 1, 2, 12, 13}, false, 143};
    switch (g) {
        case Group::S530: return k530;
        case Group::S510M: return k510;
        case Group::T: break;
    }
    return kT;
}

Scales scalesOf(int16_t device) {
    Scales s;
    // An unknown device keeps the struct's defaults, whose write scales are zero.
    if (device < 0 || device >= kDevices) return s;
    const int row = svc().ctrlData->valPos[size_t(device)];
    bool ok = false;
    const double sf = svc().comms->tag(tagcol::ScaleFactor, row).toDouble(&ok);
    s.sf = ok ? sf : 0;
    s.loopScale = scalingCls::returnLoopScaleFactor(device);
    s.loopWrite = scalingCls::returnLoopWriteScale(device);
    s.tWrite = scalingCls::returnTLoopWriteScale(device);
    return s;
}

double deadBandFactor(Group g, const Scales& s) {
    const double k = g == Group::T ? s.tWrite : s.loopWrite;
    // The fallback also keeps decode from dividing by zero.
    return k > 0 ? k : 10;
}

std::array<int, kValues> entryDecimals(Group g, const Scales& s) {
    const auto decimalsOf = [](double scale) {
        int d = 0;
        // Counts the powers of ten needed to reach the scale: 1 gives 0 decimals, 10 gives 1, 25
        // gives 2, with 6 as the limit. The small margin absorbs floating-point noise just above a
        // power of ten.
        for (double f = 1; d < 6 && std::abs(scale) > f * (1 + 1e-9); f *= 10) ++d;
        return d;
    };
    return {decimalsOf(g == Group::T ? s.tWrite : s.loopWrite), 0, 1, 0, decimalsOf(deadBandFactor(g, s))};
}

std::optional<int16_t> nearest16(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    const double r = std::nearbyint(x);
    // The range is tested after rounding: 32767.4 still fits, 32767.5 becomes 32768 and is
    // refused.
    if (r < -32768 || r > 32767) return std::nullopt;
    return int16_t(r);
}

std::array<std::optional<double>, kValues> decode(Group g, const QVector<int16_t>& words, const Scales& s) {
    const Layout& l = layout(g);
    std::array<std::optional<double>, kValues> out;
    const auto w = [&](int v) -> std::optional<int> {
        const int k = l.word[size_t(v)];
        if (k < 0 || k >= words.size()) return std::nullopt;
        return words[k];
    };
    if (const auto r = w(PB)) out[PB] = *r * (g == Group::T ? s.sf : s.loopScale);
    if (const auto r = w(Reset)) out[Reset] = *r;
    if (const auto r = w(Rate)) out[Rate] = *r * 0.1;
    if (const auto r = w(CoolPB)) out[CoolPB] = *r;
    // With the offset and a factor of 10, word 20049 gives (20049 - 19999) / 10 = 5.
    if (const auto r = w(DeadBand)) {
        const int d = l.offset ? *r - kOffset : *r;
        if (d >= -32768) out[DeadBand] = d / deadBandFactor(g, s);  // the 16-bit subtraction must not overflow
    }
    return out;
}

std::array<std::optional<int16_t>, kValues> encode(Group g, const std::array<double, kValues>& v, const Scales& s) {
    const Layout& l = layout(g);
    std::array<std::optional<int16_t>, kValues> out;
    out[PB] = nearest16(v[PB] * (g == Group::T ? s.tWrite : s.loopWrite));
    out[Reset] = nearest16(v[Reset]);
    out[Rate] = nearest16(v[Rate] * 10);
    out[CoolPB] = nearest16(v[CoolPB]);
    // The offset is added before the range check, so at a factor of 10 a dead band above about
    // 1276.8 gives nothing.
    out[DeadBand] = nearest16(v[DeadBand] * deadBandFactor(g, s) + (l.offset ? kOffset : 0));
    return out;
}

std::optional<int16_t> encodeSetpoint(Group g, double value, const Scales& s) {
    if (g == Group::T) return nearest16(value * s.tWrite);
    const auto r = nearest16(value * s.loopWrite);
    if (!r) return std::nullopt;
    // The sum is made in int, since a 16-bit one could overflow. Only the upper end needs a test,
    // as the offset is positive: 100 at scale 10 becomes 1000 + 19999 = 20999.
    const int w = *r + kOffset;
    if (w > 32767) return std::nullopt;
    return int16_t(w);
}

bool autotuneShownOn(Group g, const std::array<int16_t, 180>& raw) {
    switch (g) {
        case Group::S530: return raw[5] == 2;
        case Group::S510M: return raw[6] == 512;
        case Group::T: break;
    }
    return (raw[4] & 0x8) != 0;
}

bool autotuneClickStops(Group g, const std::array<int16_t, 180>& raw) {
    switch (g) {
        case Group::S530: return raw[5] == 2;
        // This tests one bit, while autotuneShownOn compares the whole word: 513 is not shown as
        // autotuning, yet a click on it stops.
        case Group::S510M: return (raw[6] & 0x200) != 0;
        case Group::T: break;
    }
    return (raw[4] & 0x8) != 0;
}
}  // namespace tuning
