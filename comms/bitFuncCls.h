#pragma once
// Bytes, words, double words and bits of the 16-bit Modbus registers; hex text to and from bytes.
// Words are signed 16-bit as rawRegisterImage and writeQueue keep them; bits count from 0.
#include <QByteArray>
#include <QString>
#include <cstdint>

class bitFuncCls {
public:
    static QString BinaryToHex(const QByteArray& bytes);
    static QByteArray HexToBinary(const QString& hexText);
    static uint8_t ByteLo(int16_t w) { return static_cast<uint8_t>(w & 0xFF); }
    static uint8_t ByteHi(int16_t w) { return static_cast<uint8_t>((static_cast<int32_t>(w) & 0xFF00) >> 8); }
    static int16_t MakeWord(uint8_t lo, uint8_t hi) { return static_cast<int16_t>(static_cast<uint16_t>(hi << 8 | lo)); }
    static int16_t LoWord(int32_t d) { return static_cast<int16_t>(static_cast<uint16_t>(d & 0xFFFF)); }
    static int16_t HiWord(int32_t d) { return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(d) >> 16) & 0xFFFF)); }
    static int32_t LoWordAsLong(int32_t d) { return d & 0xFFFF; }
    static int32_t HiWordAsLong(int32_t d) { return static_cast<int32_t>((static_cast<uint32_t>(d) >> 16) & 0xFFFF); }
    static int32_t MakeDWord(int16_t lo, int16_t hi) {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16 | static_cast<uint16_t>(lo));
    }
    static bool ExamineBitInt(int16_t w, int16_t bit) { return bit >= 0 && bit < 16 && (static_cast<int32_t>(w) >> bit & 1); }
    static bool ExamineBitIntLong(int32_t d, int16_t bit) {
        return bit >= 0 && bit < 32 && (static_cast<uint32_t>(d) >> bit & 1u);
    }
    static int32_t intToLong(int16_t w) { return static_cast<uint16_t>(w); }
    static int16_t longToInt(int32_t d) { return static_cast<int16_t>(static_cast<uint16_t>(d & 0xFFFF)); }
    static int16_t ClearBitInt(int16_t w, int16_t bit) {
        return bit < 0 || bit > 15 ? w : static_cast<int16_t>(static_cast<uint16_t>(w) & ~(1u << bit));
    }
    static int16_t SetBitInt(int16_t w, int16_t bit) {
        return bit < 0 || bit > 15 ? w : static_cast<int16_t>(static_cast<uint16_t>(w) | (1u << bit));
    }
    static int32_t ClearBitLong(int32_t d, int16_t bit) {
        return bit < 0 || bit > 31 ? d : static_cast<int32_t>(static_cast<uint32_t>(d) & ~(1u << bit));
    }
    static int32_t SetBitLong(int32_t d, int16_t bit) {
        return bit < 0 || bit > 31 ? d : static_cast<int32_t>(static_cast<uint32_t>(d) | (1u << bit));
    }
    // Two characters, low byte first; a 0 byte becomes a blank.
    static QString wordToChrs(int16_t w);
    // The schedule name the controller keeps in its registers ("" for families without one).
    QString getSchedName(int16_t device) const;
};
