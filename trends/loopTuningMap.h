#pragma once
// The tuning registers of the single-loop controllers (types 2 to 9, three register layouts)
// and the conversions between what the entries show and the signed 16-bit register words.
#include <QVector>

#include <array>
#include <cstdint>
#include <optional>

namespace tuning {
enum class Group { S530, S510M, T };
std::optional<Group> groupOf(int16_t controllerType);

enum Value { PB = 0, Reset, Rate, CoolPB, DeadBand };
constexpr int kValues = 5;

struct Layout {
    int16_t readStart, readCount;
    std::array<int16_t, kValues> reg;   // counted from 1
    std::array<int16_t, kValues> word;  // place in the block read
    bool offset;                        // dead band and setpoint carry 19999
    int16_t autotuneRegister;
};
const Layout& layout(Group g);

constexpr int16_t kOffset = 19999;
constexpr int16_t kSetpointRegister = 1;
constexpr int16_t kAutotuneStart = 26664, kAutotuneStop = 26661;

// The scales of one device, from its first tag row.
struct Scales {
    double sf = 1;         // ScaleFactor of the first row
    double loopScale = 0;  // raw PB x this (types 2..7)
    double loopWrite = 0;  // PB, setpoint x this (types 2..7)
    double tWrite = 0;     // PB, setpoint x this (types 8, 9)
};
Scales scalesOf(int16_t device);

// The dead band's factor: the device's own write scale for read and write alike.
double deadBandFactor(Group g, const Scales& s);

// The decimals each entry shows: those of the scale its value is written with, so that a value
// read and written back unchanged goes out as the word it came in as.
std::array<int, kValues> entryDecimals(Group g, const Scales& s);

// Entry values from a block-read reply; a word that cannot be decoded gives nothing.
std::array<std::optional<double>, kValues> decode(Group g, const QVector<int16_t>& words, const Scales& s);
// Register words from entry values; nothing for a value that does not fit 16 bits.
std::array<std::optional<int16_t>, kValues> encode(Group g, const std::array<double, kValues>& v, const Scales& s);
std::optional<int16_t> encodeSetpoint(Group g, double value, const Scales& s);

// x to the nearest whole number, a tie to the even one, when it fits a signed 16-bit word.
std::optional<int16_t> nearest16(double x);

// From the polled words of the device (rawRegisterImage).
bool autotuneShownOn(Group g, const std::array<int16_t, 180>& raw);
bool autotuneClickStops(Group g, const std::array<int16_t, 180>& raw);
}  // namespace tuning
