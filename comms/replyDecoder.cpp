#include "comms/replyDecoder.h"

#include "comms/bitFuncCls.h"
#include "comms/commsCls.h"
#include "comms/ControllerType.h"
#include "comms/scalingCls.h"
#include "core/Services.h"

// Where each family's reply words land. Everything is taken from the type and group the request
// was sent for, so a type changed while the read was in flight cannot misplace the words.
// Only raw slots and LiveValue rows named here are written; every other slot and row keeps its
// value. The read-failure count of the list position is the polling engine's to clear.
namespace {
struct Target {
    commsCls& c;
    int device;
    const QVector<int16_t>& w;

    // Bounds are checked here as well as by the count test, so no table change can overrun.
    int16_t word(int k) const { return w.value(k); }
    void raw(int slot, int k) {
        if (slot >= 0 && slot < kRawWords && k >= 0 && k < w.size()) c.rawRegisterImage[device][slot] = w[k];
    }
    void raws(int firstSlot, int firstWord, int count) {
        for (int k = 0; k < count; ++k) raw(firstSlot + k, firstWord + k);
    }
    int row(int offset) const { return device * kTagsPerDevice + offset; }
    void live(int offset, const QVariant& v) { c.tag(tagcol::LiveValue, row(offset)) = v; }
    // A word formatted with the ScaleFactor of the row it goes to (formatVals, formatTLoopVals).
    void val(int offset, int k, QVariant (*format)(int16_t, int) = &scalingCls::formatVals) {
        const int16_t raw = word(k);
        c.setLiveFromWord(row(offset), raw, [&] { return format(raw, row(offset)); });
    }
    // The single-loop families send their values as unsigned words offset by 19999.
    void loopVal(int offset, int k, int scaleRow) {
        live(offset, scalingCls::formatLoopVals(bitFuncCls::intToLong(word(k)), row(scaleRow)));
    }
    // %OUT of the single-loop and T-Series families: hundredths as a number, not a text.
    void percentOut(int offset, int k) { live(offset, QVariant(word(k) / 100.0)); }
};
}  // namespace

void decodePollReply(int16_t device, int16_t controllerType, int16_t group, const QVector<int16_t>& words) {
    if (device < 0 || device >= kDevices || !Services::exists() || !svc().comms) return;
    const auto request = pollRequestFor(controllerType, group);
    // Only a reply holding exactly the registers asked for is decoded.
    if (!request || words.size() != request->registerCount) return;
    Target t{*svc().comms, device, words};

    switch (static_cast<ControllerType>(controllerType)) {
        case ControllerType::AstrelVx:
        case ControllerType::QuillonSM:  // registers 1..180 in three groups of 60; raw slot = register - 1
            t.raws(60 * group, 0, 60);
            if (group == 1)
                for (int k = 0; k < 60; ++k) t.val(k, k);
            break;
        case ControllerType::S530Temp:
        case ControllerType::S530Analog:  // 530 Series: registers 129..142
            t.raws(0, 0, 5);
            t.raw(5, 13);
            t.loopVal(0, 0, 0);
            t.loopVal(1, 1, 1);
            t.percentOut(2, 2);
            break;
        case ControllerType::S510Temp:
        case ControllerType::S510Analog:
        case ControllerType::MSeriesTemp:
        case ControllerType::MSeriesAnalog:  // 510 and M Series: registers 65..71
            t.raws(0, 0, 7);
            t.loopVal(0, 0, 0);
            t.loopVal(1, 1, 1);
            t.percentOut(2, 2);
            break;
        case ControllerType::TSeriesTemp:
        case ControllerType::TSeriesAnalog:  // T Series: registers 129..140, signed words without offset
            t.raws(0, 0, 12);
            t.val(0, 0, &scalingCls::formatTLoopVals);
            t.val(1, 1, &scalingCls::formatTLoopVals);
            t.percentOut(2, 2);
            break;
        case ControllerType::J72Temp:
        case ControllerType::J72Analog:  // J72/J35: registers 129..133; the output takes the SP row's decimals
            t.raws(0, 0, 3);
            t.raw(3, 4);
            t.loopVal(0, 0, 0);
            t.loopVal(1, 1, 1);
            t.loopVal(2, 2, 1);
            break;
        case ControllerType::DQ44:
        case ControllerType::DQ41:  // DQ-44 / DQ-41: registers 2..10, eight analog inputs
            t.raws(45, 0, 9);
            for (int k = 0; k < 8; ++k) t.live(45 + k, scalingCls::formatAnalogCard(t.word(k), t.row(45 + k)));
            break;
        case ControllerType::DQ42C:
        case ControllerType::DQ42F:  // DQ-42: registers 2..12, eight thermocouple inputs; register 11 to slot 53
            t.raws(45, 0, 8);
            t.raw(53, 9);
            for (int k = 0; k < 8; ++k) t.live(45 + k, scalingCls::formatTempCard(t.word(k), t.row(45 + k)));
            break;
        case ControllerType::DQ43C:
        case ControllerType::DQ43F:  // DQ-43: registers 2..8, six RTD inputs; register 8 to slot 53
            t.raws(45, 0, 6);
            t.raw(53, 6);
            for (int k = 0; k < 6; ++k) t.live(45 + k, scalingCls::formatTempCard(t.word(k), t.row(45 + k)));
            break;
        case ControllerType::QuillonSV:  // Quillon SV: registers 1..57; raw slot = register - 1
            t.raws(0, 0, 57);
            t.val(0, 35);
            t.val(1, 36);
            t.live(2, scalingCls::scaleHun(t.word(37)));
            t.val(3, 40);
            t.val(4, 41);
            t.live(5, scalingCls::scaleHun(t.word(42)));
            break;
        default:
            break;
    }
}
