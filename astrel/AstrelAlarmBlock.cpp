/*
 * Translates between the register words of an alarm configuration and the values shown in its
 * controls. unpackAlarmBlock turns a block read into a view and packAlarmBlock turns the controls
 * into the words of a save, both using the same type table and bit layout. The read block starts
 * one register earlier than the written one, so a value at index i of the read stands at i - 1 of
 * the write. Nothing here talks to the device or keeps state between calls.
 */
#include "astrel/AstrelAlarmBlock.h"

#include "astrel/AstrelRegisterMap.h"

#include <algorithm>

namespace astrel {

const std::array<AlarmType, kAlarmTypes>& alarmTypes() {
    // The position in this table is also the bit number in the type word, so reordering rows would
    // change what is read and written.
    static const std::array<AlarmType, kAlarmTypes> t = {{
        {"NO ALARM", false, false, false},
        {"PROCESS HIGH", false, false, false},
        {"PROCESS LOW", false, false, false},
        {"PROCESS BOTH", false, false, false},
        {"%OUT HIGH", true, true, false},
        {"%OUT LOW", true, true, false},
        {"% OUT BOTH", true, true, false},
        {"DEVIATION HIGH", true, false, false},
        {"DEVIATION LOW", true, false, false},
        {"DEVIATION BOTH", true, false, false},
        {"ROC HIGH ALARM", false, false, true},
        {"ROC LOW ALARM", false, false, true},
        {"ROC BOTH", false, false, true},
    }};
    return t;
}

int alarmTypeOf(int16_t w) {
    // With bits 1 and 2 both set the result is 1. Bits 13 to 15 are ignored.
    for (int t = 0; t < kAlarmTypes; ++t)
        if (w >> t & 1) return t;
    return 0;
}

QString lowSpCaption(int t) {
    // The range test comes first, so a type outside the table gets the ordinary caption and never
    // indexes the array.
    return t >= 0 && t < kAlarmTypes && alarmTypes()[t].rateOfChange ? QStringLiteral("Delta SP:") : QStringLiteral("Low Alm SP:");
}

QString hiSpCaption(int t) {
    return t >= 0 && t < kAlarmTypes && alarmTypes()[t].rateOfChange ? QStringLiteral("Time(min):") : QStringLiteral("Hi Alm SP:");
}

const std::array<std::array<const char*, 2>, 4>& alarmModeChoices() {
    static const std::array<std::array<const char*, 2>, 4> c = {{
        {"SELF CLEARS", "LATCHING"},
        {"CLOSE ON ALM", "OPEN ON ALM"},
        {"SILENT OFF", "SILENT ON"},
        {"INHIBIT OFF", "INHIBIT ON"},
    }};
    return c;
}

namespace {
int lowestBit(int16_t w) {
    for (int b = 0; b < 16; ++b)
        if (static_cast<uint16_t>(w) >> b & 1) return b;
    // -1 keeps "no bit set" apart from bit 0.
    return -1;
}
// A short read counts as zeros for the words it lacks.
int16_t wordOf(const QVector<int16_t>& w, int i) { return i < w.size() ? w[i] : 0; }
}  // namespace

AlarmReadView unpackAlarmBlock(const QVector<int16_t>& w, int outputs) {
    AlarmReadView v;
    v.alarmNumber = wordOf(w, 0) + 1;
    v.input = wordOf(w, 1);
    v.type = alarmTypeOf(wordOf(w, 2));
    for (int i = 0; i < 4; ++i) v.modes[i] = wordOf(w, 3) >> i & 1;
    int a = 0;
    if (const int b = lowestBit(wordOf(w, 10)); b >= 0) a = b + 1;
    // The assigned output is a single bit spread over two words: bit 0 of word 10 is output 1, and
    // bit 2 of word 12 is output 2 + 17 = 19.
    if (const int b = lowestBit(wordOf(w, 12)); b >= 0) a = b + 17;  // outputs 17..32 win
    // An output the device does not have is shown as "Not Used": 19 becomes 0 on a device with 16.
    v.outputAssign = a > outputs ? 0 : a;
    // std::max matters because a negative count would turn into a huge size_t.
    v.defeat.assign(static_cast<size_t>(std::max(outputs, 0)), false);
    for (int k = 1; k <= outputs; ++k) {
        const int16_t word = k <= 16 ? wordOf(w, 9) : wordOf(w, 11);
        const int bit = k <= 16 ? k - 1 : k - 17;
        // From output 33 on, bit is 16 or more and the entry stays false.
        v.defeat[static_cast<size_t>(k - 1)] = bit < 16 && (static_cast<uint16_t>(word) >> bit & 1);
    }
    return v;
}

std::optional<std::array<int16_t, 13>> packAlarmBlock(const AlarmControls& c, double spMultiplier) {
    std::array<int16_t, 13> out{};
    const auto onDelay = rawWord(c.onDelay, 1), inhibit = rawWord(c.inhibit, 1);
    const auto hi = rawWord(c.hiSp, spMultiplier), low = rawWord(c.lowSp, spMultiplier),
               dead = rawWord(c.deadband, spMultiplier);
    // All values are tested before any word is filled, so one that does not fit rejects the whole
    // save and no partial block gets out.
    if (!onDelay || !inhibit || !hi || !low || !dead || c.input < -32768 || c.input > 32767) return std::nullopt;
    out[0] = static_cast<int16_t>(c.input);
    // A type outside the table is written as type 0, which is the word 1.
    out[1] = alarmTypeWord(c.type < 0 || c.type >= kAlarmTypes ? 0 : c.type);
    int mode = 0;
    for (int i = 0; i < 4; ++i)
        if (c.modes[i]) mode |= 1 << i;
    out[2] = static_cast<int16_t>(mode);
    out[3] = *onDelay;
    out[4] = *inhibit;
    out[5] = *hi;
    out[6] = *low;
    out[7] = *dead;
    uint16_t defeatLow = 0, defeatHigh = 0;
    // Entry 17, which is output 18, sets bit 1 of the high word. Entries past 32 are dropped.
    for (size_t i = 0; i < c.defeat.size() && i < 32; ++i) {
        if (!c.defeat[i]) continue;
        if (i < 16) defeatLow |= static_cast<uint16_t>(1u << i);
        else defeatHigh |= static_cast<uint16_t>(1u << (i - 16));
    }
    out[8] = static_cast<int16_t>(defeatLow);
    // At most one of words 9 and 11 is nonzero: output 19 leaves this one 0 and puts 4 in word 11,
    // and 0 clears both. The shift is done unsigned because output 16 uses the sign bit.
    out[9] = c.outputAssign >= 1 && c.outputAssign <= 16 ? static_cast<int16_t>(static_cast<uint16_t>(1u << (c.outputAssign - 1))) : 0;
    out[10] = static_cast<int16_t>(defeatHigh);
    out[11] = c.outputAssign >= 17 && c.outputAssign <= 32 ? static_cast<int16_t>(static_cast<uint16_t>(1u << (c.outputAssign - 17))) : 0;
    out[12] = 1;
    return out;
}

}  // namespace astrel
