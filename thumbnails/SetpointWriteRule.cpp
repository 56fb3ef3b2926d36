/*
 * Takes a setpoint from the value typed to a register write. write() gets the register and raw
 * value from plan(), prepares the audit text, shows a refusal if there is one, then tests the
 * comms and the user's right, and only then fills the shared write slots and starts the write.
 * Each test that fails returns false before the slots are touched.
 */
#include "thumbnails/SetpointWriteRule.h"

#include "comms/SetpointTarget.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Failure.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "platform/widgets/MsgBox.h"
#include "security/securityCls.h"
#include "thumbnails/familyRegisters.h"
#include "thumbnails/thumbTables.h"


SetpointWriteRule::Plan SetpointWriteRule::plan(int16_t d, int r, double v) { return setpointTarget(d, r, v); }

// For example 2.5 gives 2 and 3.5 gives 4.
double SetpointWriteRule::nearest(double x) { return nearestEven(x); }

QString SetpointWriteRule::refusalText(Refusal why) {
    switch (why) {
        case Refusal::NoRule: return QStringLiteral("Setpoints can not be written to this type of device.\r\nNothing was sent.");
        case Refusal::NotASetpoint: return QStringLiteral("This tag is not a setpoint of the device.\r\nNothing was sent.");
        case Refusal::NoScale:
            return QStringLiteral("The tag's scale factor is not valid, so the setpoint can not be scaled.\r\nNothing was sent.");
        case Refusal::OutOfRange:
            return QStringLiteral("The value is out of the range the device can hold.\r\nNothing was sent.");
        case Refusal::None: break;
    }
    return {};
}

QString SetpointWriteRule::auditText(const QString& tagName, double old, double v) {
    return auditText(tagName, thumbtab::plainNumber(old), thumbtab::plainNumber(v));
}

QString SetpointWriteRule::auditText(const QString& tagName, const QString& shown, const QString& typed) {
    return QStringLiteral("SP change to ") + tagName + QStringLiteral(" from ") + shown + QStringLiteral(" to ") + typed;
}

bool SetpointWriteRule::write(int16_t d, int r, double v, double old, QWidget* owner, const QString& given) {
    Services& s = svc();
    Plan p;
    QString audit;
    try {
        p = plan(d, r, v);
        // The tag's name is looked up only for a plan that stands and when the caller gave no text
        // of its own.
        if (p.refusal == Refusal::None) audit = given.isEmpty() ? auditText(thumbtab::cell(tagcol::TagName, r).toString(), old, v) : given;
    } catch (const KestovaError&) {
        return false;
    }
    if (p.refusal != Refusal::None) {
        msgBoxPos(refusalText(p.refusal), msg::Exclamation | msg::OKOnly, QString(), owner);
        return false;
    }
    // Nothing is audited that is not sent.
    if (!s.comms->canWriteNow()) return false;
    if (!s.security->validateUser(9, s.ctrlData->deviceNames[d], audit)) return false;
    // Slot 0 must be filled before writeToController runs, as the call itself carries neither the
    // register nor the value. The node passed to it is the device index plus one, so device 0 is
    // written as node 1.
    s.comms->writeRegister[0] = p.reg;
    s.comms->writeValue[0] = p.raw;
    // A write that then fails adds its own line after the audited change.
    s.comms->writeToController(static_cast<int16_t>(d + 1), 0, 1, {s.ctrlData->deviceNames[d], audit});
    return true;
}
