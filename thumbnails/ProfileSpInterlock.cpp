/*
 * Decides from the last polled status words whether a running profile blocks a setpoint edit, with
 * refusal() choosing the message and allowed() showing it.
 */
#include "thumbnails/ProfileSpInterlock.h"

#include "comms/bitFuncCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Failure.h"
#include "core/MMsgBoxPos.h"
#include "core/Services.h"
#include "platform/widgets/MsgBox.h"
#include "thumbnails/familyRegisters.h"
#include "thumbnails/thumbTables.h"

namespace {
const QString firstLine = QStringLiteral("Loop SP can not be changed when profile\r\n");
// True when bit 0 or bit 1 is set: 1, 2 and 3 pass, 4 does not.
bool lowBits(int16_t w) { return bitFuncCls::ExamineBitInt(w, 0) || bitFuncCls::ExamineBitInt(w, 1); }
}  // namespace

QString ProfileSpInterlock::refusal(int16_t device, int16_t loopIndex) {
    const int16_t d = thumbtab::device(device);
    switch (family::of(svc().ctrlData->controllerType[d])) {
        case family::Kind::Astrel:
            // Both tests must hold to refuse: the loop's own bit, so bit 2 for loop 2, and a low
            // bit of the ProfileHold word.
            if (bitFuncCls::ExamineBitInt(thumbtab::rawWord(d, astrelWord::LoopsInProfile), loopIndex) &&
                lowBits(thumbtab::rawWord(d, astrelWord::ProfileHold)))
                return firstLine + QStringLiteral("is running unless profile is in hold!");
            return {};
        case family::Kind::TSeries:
            // Only a stopped profile leaves the setpoint free.
            if (!bitFuncCls::ExamineBitInt(thumbtab::rawWord(d, tseriesWord::RunStatus), 2))
                return firstLine + QStringLiteral("is running!");
            return {};
        case family::Kind::QuillonSV:
            if (lowBits(thumbtab::rawWord(d, quillonWord::RunStatus))) return firstLine + QStringLiteral("is running!");
            return {};
        default:
            return {};
    }
}

bool ProfileSpInterlock::allowed(int16_t device, int16_t loopIndex, QWidget* owner) {
    QString why;
    try {
        why = refusal(device, loopIndex);
    } catch (const KestovaError&) {
        // If the status is unknown the edit is refused, as a running profile cannot be ruled out.
        return false;
    }
    if (why.isEmpty()) return true;
    msgBoxPos(why, msg::Information | msg::OKOnly, QString(), owner);
    return false;
}
