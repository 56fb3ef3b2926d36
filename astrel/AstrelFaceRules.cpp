/*
 * Decides what a device face may do and show, from register words and counts handed in by the
 * caller. The guards return a refusal with its message, or nullopt when the command may go on.
 * Other functions convert between numbered events, inputs or outputs and their register bits, or
 * turn the schedule words into display lines and flags. Apart from ActiveEventCycle, which
 * remembers its place between calls, the results depend only on the arguments.
 */
#include "astrel/AstrelFaceRules.h"

#include "astrel/AstrelRegisterMap.h"
#include "platform/files/TextFile.h"

namespace astrel {

std::optional<Refusal> loopsGuard(int loopCount) {
    if (loopCount != 0) return std::nullopt;
    return Refusal{QStringLiteral("No loops are enabled for device!"), QStringLiteral("Device Loops")};
}

std::optional<Refusal> runModeGuard(const QString& deviceName, int16_t state16) {
    if (!inRunMode(state16)) return std::nullopt;
    return Refusal{deviceName + QStringLiteral(" is in profile run mode!\r\nPC function can not be initiated in this mode."),
                   QString()};
}

std::optional<Refusal> spLockGuard(int loopIndex, int16_t loops56, int16_t state16) {
    if (loopIndex < 0 || loopIndex > 15) return std::nullopt;  // a monitor point
    // A change is refused only when the loop's own bit is set and the state is not 4. With loop
    // index 2 and loops56 = 4, state 4 passes and other states are refused; with loops56 = 3 the
    // bit is clear and it passes.
    if (!(static_cast<uint16_t>(loops56) >> loopIndex & 1) || state16 == 4) return std::nullopt;
    return Refusal{QStringLiteral("Loop SP/events can not be changed when profile\r\nis running unless profile is in hold!"),
                   QString()};
}

std::optional<Refusal> eventsGuard(int eventCount) {
    if (eventCount != 0) return std::nullopt;
    return Refusal{QStringLiteral("No events are enabled for device!"), QStringLiteral("Device Events")};
}

std::pair<int16_t, int16_t> eventWords(const std::vector<bool>& ticked) {
    uint16_t low = 0, high = 0;
    // The first 16 ticks fill the low word and the next 16 the high word: index 16 is bit 0 of
    // high. Ticks past 32 are ignored.
    for (size_t i = 0; i < ticked.size() && i < 32; ++i) {
        if (!ticked[i]) continue;
        if (i < 16) low |= static_cast<uint16_t>(1u << i);
        else high |= static_cast<uint16_t>(1u << (i - 16));
    }
    return {static_cast<int16_t>(low), static_cast<int16_t>(high)};
}

bool eventOn(int k, int16_t w13, int16_t w14) {
    // Reads back what eventWords packs, but k counts from 1: event 17 is bit 0 of w14. The
    // unsigned cast keeps the sign bit, used by events 16 and 32, an ordinary bit.
    if (k >= 1 && k <= 16) return static_cast<uint16_t>(w13) >> (k - 1) & 1;
    if (k >= 17 && k <= 32) return static_cast<uint16_t>(w14) >> (k - 17) & 1;
    return false;
}

QString ActiveEventCycle::next(const QStringList& active) {
    // Eight places are shown at most; a name equal to the end marker ends the cycle there.
    static const QString marker = QStringLiteral("NA");
    // Places past the end of the list read as the end marker, so a short list needs no separate
    // test.
    auto place = [&](int i) { return i < active.size() ? active[i] : marker; };
    // Wraps after the eighth place or at the marker. With two names, calls give the first, the
    // second, then find the marker at place 2 and start again with the first.
    if (m_index > 7 || place(m_index) == marker) m_index = 0;
    const QString name = place(m_index);
    ++m_index;
    // The marker can only be left here when the first place holds it, as with an empty list; the
    // caller then gets an empty string each time.
    return name == marker ? QString() : name;
}

std::pair<int, int> inputLamp(int k) {
    // Inputs split after 8 per register, so input 9 is bit 0 of InputsHigh.
    return k <= 8 ? std::pair{reg::InputsLow, k - 1} : std::pair{reg::InputsHigh, k - 9};
}

std::pair<int, int> outputLamp(int k) {
    // Outputs split after 16, unlike the inputs: output 17 is bit 0 of OutputsHigh.
    return k <= 16 ? std::pair{reg::OutputsLow, k - 1} : std::pair{reg::OutputsHigh, k - 17};
}

int16_t toggledBit(int16_t word, int bit) {
    if (bit < 0 || bit > 15) return word;
    // XOR flips one bit and keeps the rest: word 5 with bit 0 gives 4. Working unsigned lets bit
    // 15 be flipped like the others.
    return static_cast<int16_t>(static_cast<uint16_t>(word) ^ static_cast<uint16_t>(1u << bit));
}

std::optional<ScheduleStatus> scheduleStatus(const ScheduleWords& w, const QString& name) {
    ScheduleStatus s;
    const QString stage = QString::number(w.stage);
    const QString time = timeRemaining(w.hours, w.minSec);
    const QString completion = completionText(w.w27, w.w28, w.w29);
    // Each case sets only the flags it turns on; the others keep the defaults of ScheduleStatus.
    switch (profileState(w.state)) {
        case ProfileState::NotRunning:
            s.title = QStringLiteral("Schedule Loaded Is: ") + name;
            s.stageLine = QStringLiteral("Device In Manual Mode.");
            s.infoLine = QStringLiteral("Sched Is Not Running:");
            s.stop = true;
            return s;
        case ProfileState::Held:
            s.title = QStringLiteral("Schedule Running Is: ") + name;
            s.stageLine = QStringLiteral("Running Stage #") + stage + QStringLiteral(" In Hold: Time Remaining: ") + time +
                          QStringLiteral(" (H:M:S)");
            s.infoLine = completion;
            // Held is the one state that sets hold and stepButtons.
            s.run = s.hold = s.stepButtons = true;
            return s;
        case ProfileState::Running:
            s.title = QStringLiteral("Schedule Running Is: ") + name;
            s.stageLine = QStringLiteral("Running Stage #") + stage + QStringLiteral(": Time Remaining: ") + time +
                          QStringLiteral(" (H:M:S)");
            s.infoLine = completion;
            s.run = true;
            return s;
        case ProfileState::AutoStart:
            s.title = QStringLiteral("Schedule Loaded Is: ") + name;
            s.stageLine = QStringLiteral("Stage #") + stage + QStringLiteral(": Auto Start Active");
            s.infoLine = completion;
            s.run = true;
            return s;
        case ProfileState::GuaranteedSoak:
            s.title = QStringLiteral("Schedule Running Is: ") + name;
            s.stageLine = QStringLiteral("Stage #") + stage + QStringLiteral(": Guaranteed Soak Active");
            s.infoLine = completion;
            s.run = true;
            return s;
        // An unrecognised state gives nullopt, so the caller receives no lines to show. Without a
        // default label, a compiler can warn when a new state is not handled.
        case ProfileState::Other:
            break;
    }
    return std::nullopt;
}

QString notSentText() {
    return QStringLiteral("The command was not sent to the device: the write path is busy, a schedule transfer runs "
                          "or simulation is on.\r\nPlease try again.");
}

// Trimmed last, so blanks at the ends of what textfile::recordField returns go too.
QString recordField(const QString& s) { return textfile::recordField(s).trimmed(); }

}  // namespace astrel
