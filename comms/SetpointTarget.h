#pragma once
// The way from a typed setpoint to a register write: the register and raw 16-bit word of
// writing a value to a tag's setpoint row, per family, or why it cannot be sent. Every window
// that changes a setpoint (thumbnails, value grid, detail views) asks this one place.
#include <cstdint>

enum class SetpointRefusal { None, NoRule, NotASetpoint, NoScale, OutOfRange };

struct SetpointTarget {
    SetpointRefusal refusal = SetpointRefusal::NoRule;
    int16_t reg = 0;  // counted from 1
    int16_t raw = 0;
};

// From the tables as the last poll left them. Raises KestovaError 9 when d or r lies outside
// the tables or r is not one of d's rows.
SetpointTarget setpointTarget(int16_t d, int r, double v);

// The integer nearest to x; an exact half goes to the even neighbour.
double nearestEven(double x);
