/*
 * Turns a device's raw words into the three schedule lines of a panel. ScheduleLines::of picks the
 * reader for the controller family; that reader looks at a status word first and then fetches,
 * through the word callback, just the further words its case needs. The name callback runs only
 * where a schedule is shown. A family or state without a case gives three empty optionals, and an
 * error raised by a callback passes through to the caller.
 */
#include "thumbnails/ScheduleLines.h"

#include "comms/bitFuncCls.h"
#include "thumbnails/familyRegisters.h"
#include "thumbnails/thumbTables.h"

namespace {
const QString manual = QStringLiteral("Device In Manual Mode");
// The last two lines are empty strings, not nullopt, so they clear the old stage and time instead
// of keeping them.
ScheduleLines inManual() { return {manual, QString(), QString()}; }
QString schedIs(const std::function<QString()>& name) { return QStringLiteral("Sched is: ") + name(); }
QString hundredths(int16_t w) { return thumbtab::plainNumber(w * 0.01); }

ScheduleLines astrel(const std::function<int16_t(int)>& word, const std::function<QString()>& name) {
    const int16_t state = word(astrelWord::ProfileState);
    auto step = [&] { return QString::number(word(astrelWord::StepNumber)); };
    auto timeLeft = [&] {
        // Nothing is padded: 2 hours with 5 in the high byte of the minutes word reads "2:5 H:M".
        return QString::number(word(astrelWord::HoursLeft)) + QLatin1Char(':') +
               QString::number(bitFuncCls::ByteHi(word(astrelWord::MinutesLeft))) + QStringLiteral(" H:M");
    };
    // The whole word is compared, not its bits, so a mix such as 12 (8 + 4) ends in the default.
    switch (state) {
        case 0: case 1: case 2: return inManual();
        case 4: return {schedIs(name), QStringLiteral("Hold Stage #") + step(), timeLeft()};
        case 8: case 32: case 64: case 128: return {schedIs(name), QStringLiteral("Run Stage #") + step(), timeLeft()};
        case 16: return {schedIs(name), QStringLiteral("AutoStart"), QStringLiteral("Stage ") + step()};
        case 256: return {schedIs(name), QStringLiteral("Gaur Soak"), QStringLiteral("Stage ") + step()};
        default: return {};
    }
}

ScheduleLines tseries(const std::function<int16_t(int)>& word) {
    const int16_t status = word(tseriesWord::RunStatus);
    if (!bitFuncCls::ExamineBitInt(status, 0) && !bitFuncCls::ExamineBitInt(status, 1)) return inManual();
    // The remainder keeps the sign of the word.
    return {QStringLiteral("Running Stage# ") + QString::number(word(tseriesWord::ProfileStage) % 100),
            QStringLiteral("Time Remaing:"), hundredths(word(tseriesWord::StageTimeLeft))};
}

ScheduleLines quillon(const std::function<int16_t(int)>& word, const std::function<QString()>& name) {
    // Only bits 0 and 1 count: a status of 5 is taken as 1, while 3, with both bits set, goes to
    // the default.
    switch (word(quillonWord::RunStatus) & 3) {
        case 0: return inManual();
        case 1:
            return {schedIs(name), QStringLiteral("Run Stage #") + QString::number(word(quillonWord::StageNumber)),
                    hundredths(word(quillonWord::StageTimeLeft))};
        case 2:
            return {schedIs(name), QStringLiteral("Hold Stage #") + QString::number(word(quillonWord::StageNumber)),
                    hundredths(word(quillonWord::StageTimeLeft))};
        default: return {};
    }
}
}  // namespace

ScheduleLines ScheduleLines::of(int16_t type, const std::function<int16_t(int)>& word, const std::function<QString()>& name) {
    switch (family::of(type)) {
        case family::Kind::Astrel: return astrel(word, name);
        case family::Kind::TSeries: return tseries(word);
        case family::Kind::QuillonSV: return quillon(word, name);
        default: return {};
    }
}
