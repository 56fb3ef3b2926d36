/*
 * Builds the tables of watched alarm bits at start-up and picks one by controller type. The
 * builder functions fill one constant table per family, and alarmFamilyOf() hands out pointers to
 * these, so callers must not free them. Several controller types can share one table, and an edit
 * to it changes the alarms of all of them.
 */
#include "alarms/HardwareAlarmMap.h"
#include "comms/ControllerType.h"

namespace {
AlarmFamily astrel() {
    AlarmFamily f{"updateAstrelAlarms", {}, {137, 139, 140, 141, 142, 143}};
    for (int8_t b = 0; b < 16; ++b) {
        const int16_t b16 = b;
        // Each loop takes three tag rows, so bit 4 names row 12 and bit 14 row 42. Bit 15 has a
        // fixed text instead of a row.
        if (b < 15)
            f.bits.push_back({137, b, false, AlarmText::TagRow, int16_t(3 * b16), " Comms Error"});
        else
            f.bits.push_back({137, b, false, AlarmText::Fixed, 0, "Monitor card comms failure"});
        f.bits.push_back({139, b, false, AlarmText::TagRow, int16_t(3 * b16), " Sensor Break"});
        // Monitor points 1 to 15 sit on rows 45 to 59; a 16th would lie past the device's rows.
        if (b < 15)
            f.bits.push_back({140, b, false, AlarmText::TagRow, int16_t(45 + b16), " Sensor Break"});
        else
            f.bits.push_back({140, b, false, AlarmText::Fixed, 0, "Monitor point 16 Sensor Break"});
        // Word 141 uses alarm names 0 to 15 and word 142 goes on from 16. Its bit 13 gives name
        // 29, the last one bitText() accepts. Bit 14 is shown without window or sound, and bit 15
        // is not watched.
        f.bits.push_back({141, b, false, AlarmText::AlarmName, b16, ""});
        if (b < 14)
            f.bits.push_back({142, b, false, AlarmText::AlarmName, int16_t(16 + b16), ""});
        else if (b == 14)
            f.bits.push_back({142, b, false, AlarmText::Fixed, 0, "Maints Alert. Check Counters.", false});
        f.bits.push_back({143, b, false, AlarmText::InputName, b16, ""});
    }
    return f;
}

// The bits of such a family share one word and one sense, and their text starts with the name in
// the device's first tag row.
AlarmFamily single(const char* detector, int16_t word, std::initializer_list<std::pair<int8_t, const char*>> alarms,
                   bool activeLow = false) {
    AlarmFamily f{detector, {}, {}};
    for (auto [bit, text] : alarms) f.bits.push_back({word, bit, activeLow, AlarmText::TagRow, 0, text});
    return f;
}

AlarmFamily ioModule() {
    AlarmFamily f{"updateMonCardAlarms", {}, {53}};
    // Only the even bits are watched, one per input: bit 0 names row 45, bit 2 row 46 and bit 14
    // row 52.
    for (int8_t b = 0; b < 16; b += 2) f.bits.push_back({53, b, false, AlarmText::TagRow, int16_t(44 + b / 2 + 1), "- Input Error"});
    return f;
}

AlarmFamily quillonSV() {
    AlarmFamily f{"updateQuillonSVAlarms", {}, {4, 5}};
    for (int8_t b = 0; b < 6; ++b) {
        // The log line has the device name in a field of its own, so the text for the alarm's end
        // leaves it out.
        f.bits.push_back({4, b, false, AlarmText::DeviceName, 0, " - Loop Control Error", true, "Loop Control Error"});
        f.bits.push_back({5, b, false, AlarmText::AlarmName, b, ""});
    }
    return f;
}

const AlarmFamily kAstrel = astrel();
const AlarmFamily k530 = single("update530Alarms", 4, {{0, " - 530 Series Alarm 1 Active"}, {1, " - 530 Series Alarm 2 Active"}});
const AlarmFamily k510 = single("update510Alarms", 6, {{0, " - 510 Series Alarm 1 Active"}});
const AlarmFamily kM = single("updateM_Alarms", 3, {{0, " - M Series Alarm 1 Active"}});
const AlarmFamily kT = single("updateT_Alarms", 4, {{10, " - T Series Alarm 1 Active"}, {11, " - T Series Alarm 2 Active"}});
const AlarmFamily kLimit = single("updateLimitAlarms", 3, {{0, " - Hi-Limit Alarm Active"}}, true);
const AlarmFamily kIo = ioModule();
const AlarmFamily kQuillon = quillonSV();
}  // namespace

const AlarmFamily* alarmFamilyOf(int type) {
    using T = ControllerType;
    switch (static_cast<T>(type)) {
        case T::AstrelVx: case T::QuillonSM: return &kAstrel;
        case T::S530Temp: case T::S530Analog: return &k530;
        case T::S510Temp: case T::S510Analog: return &k510;
        case T::MSeriesTemp: case T::MSeriesAnalog: return &kM;
        case T::TSeriesTemp: case T::TSeriesAnalog: return &kT;
        case T::J72Temp: case T::J72Analog: return &kLimit;
        case T::DQ44: case T::DQ41: case T::DQ42C: case T::DQ42F: case T::DQ43C: case T::DQ43F: return &kIo;
        case T::QuillonSV: return &kQuillon;
        case T::NotUsed: break;
    }
    return nullptr;
}

// The scan takes the sense from activeLow in the table, not from here, so the two must agree.
bool alarmActiveLow(int type) { return familyOf(static_cast<int16_t>(type)) == Family::J72; }
