/*
 * Reads and edits the options packed into the schedule model's words, and lists the loops and
 * points a device offers for them. Getters convert a stored value to a 16-bit word and pick bits
 * or bytes from it. Setters check their input before storing and return false when they refuse it.
 * Stage 0 is the header row, which holds the auto-start fields; stage options start at 1.
 */
#include "astrel/ScheduleOptions.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"

#include <cmath>

namespace astrel {

namespace {
// Number n sits at the device's first row + firstOffset + step x (n - 1). Loops take three rows
// each, so loop 2 is at +3 and loop 15 at +42; points take one each from +45, so point 3 is at
// +47. Skipped entries leave gaps, so use the stored n and row, not the position in the list.
// Services must exist when this is called.
QVector<ListedTag> listed(int16_t device, int firstOffset, int count, int step) {
    QVector<ListedTag> out;
    // Must come before valPos is indexed with the device.
    if (device < 0 || device >= kDevices) return out;
    const commsCls& c = *svc().comms;
    const int first = svc().ctrlData->valPos[device];
    for (int n = 1; n <= count; ++n) {
        const int row = first + firstOffset + step * (n - 1);
        if (row < 0 || row >= kTagRows) continue;
        const QString name = c.tag(tagcol::TagName, row).toString();
        if (c.tag(tagcol::DeviceOn, row).toInt() == 1 && !name.isEmpty()) out.push_back({n, name, row});
    }
    return out;
}
}  // namespace

QVector<ListedTag> listedLoops(int16_t device) { return listed(device, 0, 15, 3); }
QVector<ListedTag> listedPoints(int16_t device) { return listed(device, 45, 15, 1); }

std::optional<bool> wordBit(const profileCls& m, int word, int stage, int bit) {
    const auto w = asWord(m.profileDataArray(word, stage));
    if (!w || bit < 0 || bit > 15) return std::nullopt;
    // The unsigned cast makes bit 15 an ordinary bit: a stored -32768 has bit 15 on and the others
    // off.
    return (static_cast<uint16_t>(*w) >> bit & 1) != 0;
}

// Changes one bit and keeps the other fifteen. The result is stored as a signed word, so turning
// on bit 15 of 0 stores -32768. On false the model is unchanged.
bool setWordBit(profileCls& m, int word, int stage, int bit, bool on) {
    const auto w = asWord(m.profileDataArray(word, stage));
    if (!w || bit < 0 || bit > 15) return false;
    auto u = static_cast<uint16_t>(*w);
    u = on ? static_cast<uint16_t>(u | 1u << bit) : static_cast<uint16_t>(u & ~(1u << bit));
    m.setProfileDataArray(word, stage, static_cast<int16_t>(u));
    return true;
}

bool valueFits(double v, double low, double high, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::isfinite(v) && v >= low && v <= high && std::nearbyint(v * scale) == v * scale;
}

bool setStageSetpoint(profileCls& m, int word, int stage, double v) {
    if (stage < 1 || !valueFits(v, -kWaitSpLimit, kWaitSpLimit, 1)) return false;
    m.setProfileDataArray(word, stage, v);
    return true;
}

QStringList waitModeNames() {
    return {QStringLiteral("Auto (Edge Detect)"), QStringLiteral("Loop/Monitor PV Rising"), QStringLiteral("Loop/Monitor PV Falling")};
}

// The mode is the high byte of the word and the low byte is ignored: 517 (2 x 256 + 5) is mode 2.
// A high byte above 2 gives nullopt rather than a guess.
std::optional<int> waitMode(const profileCls& m, int stage) {
    const auto w = asWord(m.profileDataArray(stp::RecycleStep, stage));
    if (!w) return std::nullopt;
    const int mode = static_cast<uint16_t>(*w) >> 8;
    if (mode > 2) return std::nullopt;
    return mode;
}

bool setWaitMode(profileCls& m, int stage, int mode) {
    if (stage < 1 || mode < 0 || mode > 2) return false;
    // Writes bits 8..10 one by one, so the low byte that shares the word survives. Mode 2 sets bit
    // 9 and clears 8 and 10. A stored value that is no word fails at the first bit, before
    // anything has changed.
    for (int b = 0; b < 3; ++b)
        if (!setWordBit(m, stp::RecycleStep, stage, 8 + b, (mode >> b & 1) != 0)) return false;
    return true;
}

QStringList autoStartModeNames() {
    return {QStringLiteral("AutoStart Off"), QStringLiteral("AutoStart By Date"), QStringLiteral("AutoStart By Day")};
}

// The order here is the order of AutoStartValues: month, day, year, day of week, hour, minute.
// autoStart and setAutoStart pair the two by index, so reorder them together.
const std::array<AutoStartField, 6>& autoStartFields() {
    static const std::array<AutoStartField, 6> fields{{
        {QStringLiteral("Month For AutoStart (1-12)"), 1, 12, hdr::MonthYear, false},
        {QStringLiteral("Day For AutoStart (1-31)"), 1, 31, hdr::DayOfWeekDay, true},
        {QStringLiteral("Year For AutoStart (0-99)"), 0, 99, hdr::MonthYear, true},
        {QStringLiteral("DOW For AutoStart (0-6)"), 0, 6, hdr::DayOfWeekDay, false},
        {QStringLiteral("Hour For AutoStart (0-23)"), 0, 23, hdr::MinuteHour, true},
        {QStringLiteral("Minute For AutoStart (0-59)"), 0, 59, hdr::MinuteHour, false},
    }};
    return fields;
}

AutoStartValues autoStart(const profileCls& m) {
    AutoStartValues out{};
    for (size_t i = 0; i < out.size(); ++i) {
        const AutoStartField& f = autoStartFields()[i];
        const auto w = asWord(m.profileDataArray(f.word, 0));
        // A value that is no word reads as 0. For month and day that lies below the allowed range,
        // so setAutoStart refuses it if it is passed back unchanged.
        const auto u = w ? static_cast<uint16_t>(*w) : uint16_t(0);
        out[i] = f.highByte ? u >> 8 : u & 0xFF;
    }
    return out;
}

bool setAutoStart(profileCls& m, const AutoStartValues& v) {
    // All six values are checked before the first store, so a refused set leaves the header
    // untouched.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] < autoStartFields()[i].low || v[i] > autoStartFields()[i].high) return false;
    double words[4] = {};
    for (size_t i = 0; i < v.size(); ++i) {
        const AutoStartField& f = autoStartFields()[i];
        // Two fields add up to one word: hour 14 and minute 5 give 14 x 256 + 5 = 3589. The
        // largest sum, year 99 with month 12, is 25356 and still fits a signed word. The array is
        // indexed by header word number, so these words must stay within 0..3 and next to each
        // other for the loop below.
        words[f.word] += f.highByte ? v[i] * 256 : v[i];
    }
    for (int w = hdr::MonthYear; w <= hdr::MinuteHour; ++w) m.setProfileDataArray(w, 0, words[w]);
    return true;
}

}  // namespace astrel
