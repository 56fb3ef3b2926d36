#pragma once
// The controller families on the network: one number per device in ctrlNum.cfg and tags.tgn,
// and one table of what each family is, how it is polled and what it offers.
#include <QString>

#include <cstdint>
#include <optional>

enum class ControllerType : int16_t {
    AstrelVx = 0,
    NotUsed = 1,
    S530Temp = 2,
    S530Analog = 3,
    S510Temp = 4,
    S510Analog = 5,
    MSeriesTemp = 6,
    MSeriesAnalog = 7,
    TSeriesTemp = 8,
    TSeriesAnalog = 9,
    J72Temp = 10,
    J72Analog = 11,
    DQ44 = 12,
    DQ41 = 13,
    DQ42C = 14,
    DQ42F = 15,
    DQ43C = 16,
    DQ43F = 17,
    QuillonSV = 18,
    QuillonSM = 19,
};

// Families that share a register map and rules.
enum class Family {
    Astrel,      // Astrel-Vx and Quillon SM: the Astrel view, schedules of 99 steps
    SingleLoop,  // 530, 510 and M Series
    TSeries,     // one loop, stage profiles
    QuillonSV,   // two loops, stage profiles
    J72,         // J72/J35
    DQ,          // I/O modules: inputs only
    NotUsed,
};

enum class Signal { None, Temperature, Analog };

struct FamilyTraits {
    const char* name;  // as the device lists show it
    Family family;
    Signal signal;
    int16_t pollStart;  // first register of the read (of group 0), counted from 1
    int16_t pollCount;  // registers per read; 0: not polled
    int pollGroups;     // reads of pollCount registers, each pollCount further on
    bool thumbnailSetpoint;  // a setpoint can be entered on a thumbnail
    int schedNameFirst, schedNameLast;  // words of the running schedule's name (-1: none)
};

// The traits of a type number as stored; an unknown number is "Not Used".
const FamilyTraits& traitsOf(int16_t type);
inline Family familyOf(int16_t type) { return traitsOf(type).family; }
inline bool astrelFamily(int16_t type) { return familyOf(type) == Family::Astrel; }

struct PollRequest {
    int16_t startRegister;
    int16_t registerCount;
};
// The read of one group of a type; none for a group the type does not have or "Not Used".
std::optional<PollRequest> pollRequestFor(int16_t type, int16_t group);
inline int pollGroupsFor(int16_t type) { return traitsOf(type).pollGroups; }
