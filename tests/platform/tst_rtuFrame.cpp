// RTU framing on its own: every kind of reply wrong in exactly one CRC byte, and the silent
// interval around the baud rate where it stops following the character time.
#include "platform/modbus/RtuFrame.h"

#include <gtest/gtest.h>

namespace {
QByteArray withCrc(QByteArray b) {
    const uint16_t c = rtu::crc16(b.constData(), b.size());
    b.append(char(c & 0xFF));
    b.append(char(c >> 8));
    return b;
}
}  // namespace

TEST(RtuFrame, AFrameWrongInEitherCrcByteAloneIsCorrupt) {
    const char* frames[] = {
        "030304000AFFFF",        // FC03, two registers
        "03030200FF",            // FC03, one register
        "0306008000FF",          // FC06 echo
        "031000800004",          // FC16 echo
        "038302",                // exception
        "0303140000000000000000000000000000000000000000",  // ten registers of zero
    };
    for (const char* hex : frames) {
        QByteArray good = withCrc(QByteArray::fromHex(hex));
        // A 0x..00 body gives a CRC byte of any value: flip every bit of each byte in turn.
        for (int fromEnd : {2, 1}) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray bad = good;
                bad[bad.size() - fromEnd] = char(bad[bad.size() - fromEnd] ^ (1 << bit));
                SCOPED_TRACE(bad.toHex().toStdString());
                EXPECT_EQ(rtu::parse(bad).kind, rtu::Frame::Corrupt);
            }
        }
        EXPECT_NE(rtu::parse(good).kind, rtu::Frame::Corrupt) << hex;
    }
}

TEST(RtuFrame, SilentIntervalFollowsTheCharacterTimeUpTo19200BaudAndIsFixedAbove) {
    struct Case {
        qint32 baud;
        int us;
    } cases[] = {
        {1200, 32083}, {2400, 16042}, {4800, 8021}, {9600, 4010},
        {19199, 2005}, {19200, 2005}, {19201, 1750}, {38400, 1750}, {115200, 1750},
        {0, 1750}, {-9600, 1750},  // no rate known: the shortest gap the protocol allows
    };
    for (const Case& c : cases) EXPECT_EQ(rtu::silentIntervalUs(c.baud), c.us) << c.baud;
}

// A write is answered only by its own echo: the address and the value (FC06) or the count (FC16).
TEST(RtuFrame, AWriteIsAnsweredOnlyByItsOwnEcho) {
    rtu::Request one;
    one.node = 3;
    one.write = true;
    one.address = 0x80;
    one.values = {0x00FF};
    rtu::Request block = one;
    block.values = {1, 2, 3, 4};
    struct Case {
        const rtu::Request* request;
        const char* hex;
        bool answers;
    } cases[] = {
        {&one, "0306008000FF", true},
        {&one, "0306008000FE", false},   // another value
        {&one, "0306008100FF", false},   // another register
        {&one, "0406008000FF", false},   // another node
        {&one, "031000800001", false},   // a block echo
        {&block, "031000800004", true},
        {&block, "031000800003", false},  // another count
        {&block, "031000810004", false},  // another register
        {&block, "0306008000FF", false},  // a single write's echo
        {&block, "039002", true},         // an exception answers too
    };
    for (const Case& c : cases) {
        const QByteArray bytes = withCrc(QByteArray::fromHex(c.hex));  // the frame points into it
        const rtu::Frame f = rtu::parse(bytes);
        EXPECT_EQ(rtu::answers(f, *c.request), c.answers) << c.hex;
    }
}
