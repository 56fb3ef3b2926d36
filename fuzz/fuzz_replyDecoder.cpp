// Decoding a poll reply into rawRegisterImage and the live values, with the scaling rows of the
// device taken from the input as well (a damaged tag file can hold any number there).
// Input: type, group, device, factor choice, device type, low and high limit (8 bytes each,
// a raw double), then the reply's words, low byte first.
#include "comms/ControllerType.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/replyDecoder.h"
#include "fuzz/FuzzStation.h"

#include <cstring>

namespace {
struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    double number() {
        double d = 0;
        unsigned char b[sizeof d];
        for (unsigned char& c : b) c = byte();
        std::memcpy(&d, b, sizeof d);
        return d;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services& s = fuzz::station();
    commsCls& c = *s.comms;
    Reader in{data, size};
    const auto type = static_cast<int16_t>(static_cast<int8_t>(in.byte()));
    const auto group = static_cast<int16_t>(static_cast<int8_t>(in.byte()));
    const int16_t device = in.byte();  // 128 and above are outside the tables
    const uint8_t factorChoice = in.byte();
    const int deviceType = static_cast<int8_t>(in.byte());
    static constexpr double factors[] = {1, 0.1, 0.01, 0.001};
    const double factor = factorChoice < 4 ? factors[factorChoice] : in.number();
    const double lo = in.number(), hi = in.number();
    // Only this device's rows and words are read and written: they start afresh (making the
    // whole tables anew per input would be most of the run time).
    if (device < kDevices) {
        s.ctrlData->controllerType[device] = type;
        c.rawRegisterImage[device].fill(0);
        for (int k = 0; k < kTagsPerDevice; ++k) {
            const int row = device * kTagsPerDevice + k;
            for (int col = 0; col < kTagColumns; ++col) c.tag(col, row) = QVariant();
            c.tag(tagcol::ScaleFactor, row) = factor;
            c.tag(tagcol::DeviceType, row) = deviceType;
            c.tag(tagcol::LowLimit, row) = lo;
            c.tag(tagcol::HighLimit, row) = hi;
        }
    }
    QVector<int16_t> words;
    while (in.n) words.append(static_cast<int16_t>(in.byte() | in.byte() << 8));
    // Mostly the count the caller has checked; now and then a wrong one, which must be refused.
    const auto request = pollRequestFor(type, group);
    if (request && factorChoice % 8 != 7) words.resize(request->registerCount);
    decodePollReply(device, type, group, words);
    return 0;
}
