#pragma once
// Modbus RTU frames of the holding-register functions the station uses (FC03, FC06, FC16):
// building requests and recognising a reply at the head of the received bytes. Pure functions,
// no I/O, so the framing can be tested and fuzzed on its own.
#include <QByteArray>
#include <QVector>

#include <cstdint>

namespace rtu {
uint16_t crc16(const char* data, qsizetype size);

// One request: FC03 when write is false; FC06 for one word, FC16 for more.
struct Request {
    uint8_t node = 1;
    bool write = false;
    uint16_t address = 0;  // protocol address (register - 1)
    uint16_t count = 1;
    QVector<uint16_t> values;  // the words of a write
    uint8_t function() const { return !write ? 3 : (values.size() == 1 ? 6 : 16); }
};
QByteArray encode(const Request& r);
// The same into out, whose storage is kept from one request to the next.
void encode(const Request& r, QByteArray& out);

struct Frame {
    enum Kind { Incomplete, Reply, Exception, Corrupt };
    Kind kind = Incomplete;
    qsizetype length = 0;  // bytes the frame takes at the head of the buffer (Reply, Exception)
    uint8_t node = 0;
    uint8_t function = 0;  // without the exception bit
    uint8_t exceptionCode = 0;
    int wordCount = 0;           // FC03: registers in the reply; FC06/FC16: 2 (address, value or count)
    const char* data = nullptr;  // the first word, inside the buffer parsed: valid while it is
    uint16_t word(int i) const {
        return static_cast<uint16_t>((static_cast<uint8_t>(data[2 * i]) << 8) | static_cast<uint8_t>(data[2 * i + 1]));
    }
};
// Recognises the frame at the head of buf, without copying it. A frame whose function is not one
// of ours, or whose CRC does not match, is Corrupt: its length cannot be trusted.
Frame parse(const char* buf, qsizetype size);
inline Frame parse(const QByteArray& buf) { return parse(buf.constData(), buf.size()); }

// Whether a recognised frame answers the request (same node, function, sizes and echo).
bool answers(const Frame& f, const Request& r);

// The silent interval t3.5 between frames, in microseconds: 3.5 characters of 11 bits, fixed at
// 1750 us above 19200 baud as the protocol prescribes.
int silentIntervalUs(qint32 baud);
}  // namespace rtu
