/*
 * Builds request bytes and recognises replies, with crc16() shared by both directions. parse()
 * judges the head of a buffer without knowing what was asked; answers() then compares the
 * resulting frame with one request. No state is kept between calls, but a Reply frame points into
 * the caller's buffer, so its words must be read before those bytes move.
 */
#include "platform/modbus/RtuFrame.h"

#include <array>

namespace rtu {

namespace {
// The CRC of every byte value, so that a byte costs one look-up instead of eight shifts.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
    std::array<uint16_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        uint16_t crc = static_cast<uint16_t>(v);
        // Bits leave at the low end, and each 1 that leaves folds in the polynomial: byte 0x01
        // goes 0xA001, 0xF001 and so on to 0xC0C1 after eight steps.
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        t[static_cast<size_t>(v)] = crc;
    }
    return t;
}();
}  // namespace

uint16_t crc16(const char* data, qsizetype size) {
    uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ static_cast<uint8_t>(data[i])) & 0xFF]);
    return crc;
}

namespace {
void put16(QByteArray& b, uint16_t v) {
    b.append(static_cast<char>(v >> 8));
    b.append(static_cast<char>(v & 0xFF));
}
// Needs len of at least 2; parse() passes 5 or more. The casts keep a byte above 0x7F from
// comparing as negative where char is signed.
bool crcOk(const char* b, qsizetype len) {
    const uint16_t c = crc16(b, len - 2);
    return static_cast<uint8_t>(b[len - 2]) == (c & 0xFF) && static_cast<uint8_t>(b[len - 1]) == (c >> 8);
}
}  // namespace

void encode(const Request& r, QByteArray& b) {
    b.resize(0);  // keeps its storage
    b.append(static_cast<char>(r.node));
    b.append(static_cast<char>(r.function()));
    put16(b, r.address);
    switch (r.function()) {
        case 3: put16(b, r.count); break;
        case 6: put16(b, r.values.value(0)); break;
        // A write takes its size from values, not from count. The byte count is a single byte, so
        // it holds at most 127 words.
        default:
            put16(b, static_cast<uint16_t>(r.values.size()));
            b.append(static_cast<char>(r.values.size() * 2));
            for (uint16_t v : r.values) put16(b, v);
            break;
    }
    const uint16_t c = crc16(b.constData(), b.size());
    b.append(static_cast<char>(c & 0xFF));
    b.append(static_cast<char>(c >> 8));
}

QByteArray encode(const Request& r) {
    QByteArray b;
    encode(r, b);
    return b;
}

Frame parse(const char* buf, qsizetype size) {
    Frame f;
    if (size < 2) return f;
    f.node = static_cast<uint8_t>(buf[0]);
    const uint8_t fc = static_cast<uint8_t>(buf[1]);
    f.function = fc & 0x7F;
    qsizetype len = 0;
    if (fc & 0x80) {
        if (f.function != 3 && f.function != 6 && f.function != 16) return f.kind = Frame::Corrupt, f;
        // Node, function, code and two CRC bytes.
        len = 5;
    } else if (fc == 3) {
        if (size < 3) return f;
        // Two registers give a byte count of 4 and a length of 3 + 4 + 2 = 9.
        len = 3 + static_cast<uint8_t>(buf[2]) + 2;
    } else if (fc == 6 || fc == 16) {
        len = 8;
    } else {
        return f.kind = Frame::Corrupt, f;
    }
    // Still Incomplete, so the caller can parse again from the same head once more bytes are in.
    if (size < len) return f;
    if (!crcOk(buf, len)) return f.kind = Frame::Corrupt, f;
    f.length = len;
    if (fc & 0x80) {
        f.kind = Frame::Exception;
        f.exceptionCode = static_cast<uint8_t>(buf[2]);  // unsigned: 255 stays 255
        return f;
    }
    f.kind = Frame::Reply;
    if (fc == 3) {
        const int n = static_cast<uint8_t>(buf[2]);
        // A matching CRC does not make half a register valid. The length is already set here, so
        // kind must be checked first.
        if (n % 2) return f.kind = Frame::Corrupt, f;
        f.wordCount = n / 2;
        f.data = buf + 3;
    } else {
        f.wordCount = 2;
        f.data = buf + 2;
    }
    return f;
}

bool answers(const Frame& f, const Request& r) {
    if (f.node != r.node || f.function != r.function()) return false;
    // An exception carries no address or size, so node and function are all there is to match.
    if (f.kind == Frame::Exception) return true;
    if (f.kind != Frame::Reply) return false;
    switch (r.function()) {
        case 3: return f.wordCount == r.count;
        case 6: return f.wordCount == 2 && f.word(0) == r.address && f.word(1) == r.values.value(0);
        // The echo confirms the address and number of registers, not the words written. Testing
        // wordCount first keeps word() off a null data pointer.
        default: return f.wordCount == 2 && f.word(0) == r.address && f.word(1) == r.values.size();
    }
}

int silentIntervalUs(qint32 baud) {
    // Also keeps a zero or negative rate out of the division. At 9600 baud the formula below gives
    // 4010 us, at 19200 it gives 2005.
    if (baud <= 0 || baud > 19200) return 1750;
    return static_cast<int>((3.5 * 11.0 * 1'000'000.0) / baud + 0.5);
}
}  // namespace rtu
