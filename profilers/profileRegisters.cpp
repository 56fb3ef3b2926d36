/*
 * Turns the raw words the profilers poll into texts for their run views and into lamp states. The
 * runview functions keep no state: their result depends on the arguments alone, with word
 * positions taken from the register maps. RunLamps differs, as its lamps carry over from one call
 * to the next.
 */
#include "profilers/profileRegisters.h"

void RunLamps::follow(bool runBit, bool holdBit, bool stopBit) {
    // The last bit set wins: hold also lights run, and stop puts both out whatever came before.
    if (runBit) run = true, hold = false, stop = false;
    if (holdBit) run = true, hold = true, stop = false;
    if (stopBit) run = false, hold = false, stop = true;
}

namespace runview {
QString hundredths(int16_t word) { return QString::number(word * 0.01, 'f', 2); }

QString scaled(int16_t word, double f) {
    // Factors are compared exactly, and one that matches none of the three gives the bare integer.
    // A word of 253 gives 25.3 at 0.1 and 2.53 at 0.01.
    if (f == 0.1) return QString::number(word * 0.1, 'f', 1);
    if (f == 0.01) return QString::number(word * 0.01, 'f', 2);
    if (f == 0.001) return QString::number(word * 0.001, 'f', 3);
    return QString::number(word);
}

QStringList tseriesHeads() {
    return {QStringLiteral("Current Profile Running:"),         QStringLiteral("Current Stage Running in Profile:"),
            QStringLiteral("Total Number Of Stages In Profile:"), QStringLiteral("Total Time Running For Stage:"),
            QStringLiteral("Current Setpoint For Stage:"),      QStringLiteral("Time Remaining For Stage:"),
            QStringLiteral("Cycles Remaining For Current Loop:")};
}

QStringList tseriesRows(const int16_t* raw, double scaleFactor) {
    using namespace TSeriesRegisterMap;
    // A word of 302 means profile 3, stage 2.
    const int ps = raw[RawProfileStage];
    return {QString::number(ps / 100), QString::number(ps % 100), QString::number(raw[RawTotalStages]),
            hundredths(raw[RawStageTime]), scaled(raw[RawStageSp], scaleFactor), hundredths(raw[RawTimeLeft]),
            QString::number(raw[RawCyclesLeft])};
}

QString svProfileName(const int16_t* raw) {
    QByteArray bytes;
    for (int j = 0; j < QuillonSVRegisterMap::RawNameWords; ++j) {
        const auto w = static_cast<uint16_t>(raw[QuillonSVRegisterMap::RawNameFirst + j]);
        // Low byte first: 0x4241 reads "AB". Zero bytes become blanks, so padding at the end is
        // trimmed away.
        for (const uint8_t c : {uint8_t(w & 0xFF), uint8_t(w >> 8)}) bytes += c ? char(c) : ' ';
    }
    return QString::fromLatin1(bytes).trimmed();
}

QString svStageLine(const int16_t* raw) {
    using namespace QuillonSVRegisterMap;
    return QStringLiteral("Stage: ") + QString::number(raw[RawStage]) + QStringLiteral(" - Time Remaining = ") +
           hundredths(raw[RawTimeLeft]);
}

QString svCycleLine(const int16_t* raw) {
    return QStringLiteral("Cycles Remaining = ") + QString::number(raw[QuillonSVRegisterMap::RawCyclesLeft]);
}
}  // namespace runview
