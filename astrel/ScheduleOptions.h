#pragma once
// Rules of the schedule options (wait-for words of a stage, guaranteed-soak bands, loops not
// profiled, automatic start) on the schedule model, without a window.
//
// Loops and monitor points are indexed by their number, whatever is in use: loop L owns bit
// L - 1 of the loop bit words and header word 10 + L, point P bit P - 1 of stage word 6.
#include "astrel/profileCls.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

namespace astrel {

// A loop (its PV tag) or monitor point in use on a device, in number order.
struct ListedTag {
    int number;  // 1..15
    QString name;
    int row;  // its tagDatabase row
};
QVector<ListedTag> listedLoops(int16_t device);
QVector<ListedTag> listedPoints(int16_t device);

// Bit `bit` of a word; nullopt when the word is no 16-bit value.
std::optional<bool> wordBit(const profileCls& m, int word, int stage, int bit);
// Sets or clears one bit and stores the word as a signed 16-bit value; false (nothing changes)
// when the word is no 16-bit value or the bit lies outside 0..15.
bool setWordBit(profileCls& m, int word, int stage, int bit, bool on);

// Whether a typed value fits a cell: a number within the limits, with no more decimals.
bool valueFits(double v, double low, double high, int decimals);

// Wait SP and delta SP: engineering units with one decimal.
constexpr double kWaitSpLimit = 3276;
// False (nothing stored) outside -3276..3276 or with more than one decimal.
bool setStageSetpoint(profileCls& m, int word, int stage, double v);

// Wait modes: the index is the value of bits 8..10 of stage word 9.
QStringList waitModeNames();
// The high byte of stage word 9 when it names a mode (0..2).
std::optional<int> waitMode(const profileCls& m, int stage);
// Bits 8..10 of stage word 9 from the mode; the recycle-to stage in the low byte stays.
bool setWaitMode(profileCls& m, int stage, int mode);

// Automatic start: header word 0 is the mode, words 1..3 the date and time in byte halves.
QStringList autoStartModeNames();
struct AutoStartField {
    QString caption;
    int low, high;
    int word;
    bool highByte;
};
// In the order of the start grid's rows: month, day, year, day of week, hour, minute.
const std::array<AutoStartField, 6>& autoStartFields();
using AutoStartValues = std::array<int, 6>;
// The six bytes as the header holds them (0 for a word that is no 16-bit value).
AutoStartValues autoStart(const profileCls& m);
// Words 1..3 packed from the six values; false (nothing stored) when any lies outside its range.
bool setAutoStart(profileCls& m, const AutoStartValues& v);

}  // namespace astrel
