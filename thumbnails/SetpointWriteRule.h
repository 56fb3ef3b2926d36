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
    // `owner`; a lookup outside the tables ends it without a message. `audit`, when given, is the
    // audit text in place of the one made from the numbers (a grid audits its texts as shown).
    static bool write(int16_t d, int r, double v, double old, QWidget* owner, const QString& audit = QString());

    static QString refusalText(Refusal why);
    static QString auditText(const QString& tagName, double old, double v);
    // The same from the texts a grid shows: the tag's name, the value it showed, the value typed.
    static QString auditText(const QString& tagName, const QString& shown, const QString& typed);
    // The integer nearest to x; an exact half goes to the even neighbour.
    static double nearest(double x);
};
