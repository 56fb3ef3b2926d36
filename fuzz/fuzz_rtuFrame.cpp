// Modbus RTU frames received from the serial line, taken from the head of the buffer one after
// the other as the bus does, each checked against a request.
// Input: flags (bit 0: end the bytes with their right CRC, which mutation alone seldom finds),
// the request (node, write, address, count, one value), then the received bytes.
#include "platform/modbus/RtuFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const uint8_t flags = data[0];
    rtu::Request r;
    r.node = data[1];
    r.write = data[2] & 1;
    r.address = static_cast<uint16_t>(data[3] | data[4] << 8);
    r.count = static_cast<uint16_t>(data[5] | (data[6] & 0x7F) << 8);
    if (r.write) {
        for (int k = 0; k < (data[2] & 2 ? 2 : 1); ++k) r.values << static_cast<uint16_t>(data[7] + k);
        r.count = static_cast<uint16_t>(r.values.size());
    }
    (void)rtu::encode(r);
    QByteArray rx(reinterpret_cast<const char*>(data + 8), static_cast<qsizetype>(size - 8));
    if (flags & 1) {
        const uint16_t crc = rtu::crc16(rx.constData(), rx.size());
        rx.append(static_cast<char>(crc & 0xFF)).append(static_cast<char>(crc >> 8));
    }
    while (!rx.isEmpty()) {
        const rtu::Frame f = rtu::parse(rx);
        if (f.kind == rtu::Frame::Incomplete || f.kind == rtu::Frame::Corrupt) break;
        // A recognised frame lies wholly inside what was received.
        if (f.length <= 0 || f.length > rx.size()) std::abort();
        (void)rtu::answers(f, r);
        rx.remove(0, f.length);
    }
    return 0;
}
