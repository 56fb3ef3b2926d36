#pragma once
// The one read request per controller type (register numbers counted from 1).
#include <cstdint>
#include <optional>

struct PollRequest {
    int16_t startRegister;
    int16_t registerCount;
};

// Types 0 and 19 are read in three groups of 60 registers, one group per tick.
inline std::optional<PollRequest> pollRequestFor(int16_t type, int16_t group) {
    switch (type) {
        case 0:
        case 19:
            if (group < 0 || group > 2) return std::nullopt;
            return PollRequest{static_cast<int16_t>(1 + 60 * group), 60};
        case 2: case 3: return PollRequest{129, 14};
        case 4: case 5: case 6: case 7: return PollRequest{65, 7};
        case 8: case 9: return PollRequest{129, 12};
        case 10: case 11: return PollRequest{129, 5};
        case 12: case 13: return PollRequest{2, 9};
        case 14: case 15: return PollRequest{2, 11};
        case 16: case 17: return PollRequest{2, 7};
        case 18: return PollRequest{1, 57};
        default: return std::nullopt;  // "Not Used" and unknown types are not polled
    }
}

inline int pollGroupsFor(int16_t type) { return type == 0 || type == 19 ? 3 : 1; }
