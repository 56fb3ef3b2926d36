#include "thumbnails/SetpointWriteRule.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/scalingCls.h"
#include "core/Failure.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "platform/MsgBox.h"
#include "security/securityCls.h"
#include "thumbnails/familyRegisters.h"
#include "thumbnails/thumbTables.h"

#include <cmath>

namespace {
constexpr int kLoopOffset = 19999;  // single-loop controllers hold their setpoint offset by this

SetpointWriteRule::Plan refused(SetpointWriteRule::Refusal why) { return {why, 0, 0}; }

// raw = nearest(v × scale) + offset, both the product and the sum within 16 bits.
SetpointWriteRule::Plan scaled(int16_t reg, double v, double scale, int offset) {
    if (!(scale != 0) || !std::isfinite(scale)) return refused(SetpointWriteRule::Refusal::NoScale);
    const double n = SetpointWriteRule::nearest(v * scale);
    if (!std::isfinite(n) || n < -32768 || n > 32767 || n + offset < -32768 || n + offset > 32767)
        return refused(SetpointWriteRule::Refusal::OutOfRange);
    return {SetpointWriteRule::Refusal::None, reg, static_cast<int16_t>(n + offset)};
}
}  // namespace

double SetpointWriteRule::nearest(double x) {
    if (!std::isfinite(x)) return x;
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff < 0.5) return f;
    if (diff > 0.5) return f + 1;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

SetpointWriteRule::Plan SetpointWriteRule::plan(int16_t d, int r, double v) {
    thumbtab::device(d);
    const int offset = r - d * kTagsPerDevice;
    if (offset < 0 || offset >= kTagsPerDevice)
        throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    const int16_t type = svc().ctrlData->controllerType[d];
    const int16_t reg = static_cast<int16_t>(scalingCls::retSpReg(d, r) + 1);
    auto multiplier = [&] { return thumbtab::number(thumbtab::cell(tagcol::WriteMultiplier, r)).value_or(0); };
    switch (family::of(type)) {
        case family::Kind::Astrel:
            return scaled(reg, v, multiplier(), 0);
        case family::Kind::QuillonSV:
            // Only its two loops' setpoint rows have a register.
            if (offset != quillonWord::FirstSpOffset && offset != quillonWord::SecondSpOffset)
                return refused(Refusal::NotASetpoint);
            return scaled(reg, v, multiplier(), 0);
        case family::Kind::SingleLoop:
            return scaled(reg, v, scalingCls::returnLoopWriteScale(d), kLoopOffset);
        case family::Kind::TSeries:
            return scaled(reg, v, scalingCls::returnTLoopWriteScale(d), 0);
        default:
            return refused(Refusal::NoRule);
    }
}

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
    return QStringLiteral("SP change to ") + tagName + QStringLiteral(" from ") + thumbtab::plainNumber(old) +
           QStringLiteral(" to ") + thumbtab::plainNumber(v);
}

bool SetpointWriteRule::write(int16_t d, int r, double v, double old, QWidget* owner) {
    Services& s = svc();
    Plan p;
    QString audit;
    try {
        p = plan(d, r, v);
        if (p.refusal == Refusal::None) audit = auditText(thumbtab::cell(tagcol::TagName, r).toString(), old, v);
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
    s.comms->writeRegister[0] = p.reg;
    s.comms->writeValue[0] = p.raw;
    s.comms->writeToController(static_cast<int16_t>(d + 1), 0, 1);
    return true;
}
