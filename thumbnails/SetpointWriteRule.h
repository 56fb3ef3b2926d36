#pragma once
// The write of one loop setpoint: the register and raw 16-bit value per family, the rights test
// with its audit text, and one writeQueue entry sent to the device's node.
//
// A setpoint that cannot be sent (no write rule for the type, a register the family does not
// take setpoints at, no usable write scale, a raw value outside 16 bits) is refused with a
// message before the rights test, so nothing is audited that is not sent.
#include "comms/SetpointTarget.h"

#include <QString>

#include <cstdint>

class QWidget;

class SetpointWriteRule {
public:
    using Refusal = SetpointRefusal;
    using Plan = SetpointTarget;

    // setpointTarget(): register and raw value of writing v to setpoint row r of device d.
    static Plan plan(int16_t d, int r, double v);
    // The whole rule; true when the write was handed to the write path. Refusals are shown over
    // `owner`; a lookup outside the tables ends it without a message.
    static bool write(int16_t d, int r, double v, double old, QWidget* owner);

    static QString refusalText(Refusal why);
    static QString auditText(const QString& tagName, double old, double v);
    // The integer nearest to x; an exact half goes to the even neighbour.
    static double nearest(double x);
};
