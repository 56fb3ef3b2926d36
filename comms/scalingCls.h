#pragma once
// Scaling of raw register words to the texts the station shows and back.
// Keyed by the row's ScaleFactor (1, 0.1, 0.01, 0.001 → 0 to 3 decimals) and, for the
// single-loop families, by its DeviceType. Holds no state: every call reads tagDatabase and
// the device tables afresh. Nothing is reported; a cell that cannot be read or an index
// outside the tables leaves the result at its start: empty for the format members, 0 for the
// numeric lookups. A device's rows start at device × 60.
#include <QString>
#include <QVariant>

#include <cstdint>

class scalingCls {
public:
    // Fixed scales, always a text.
    static QString scaleNone(int16_t raw);  // raw × 0.1, 0 decimals
    static QString scaleTen(int16_t raw);   // raw × 0.1, 1 decimal
    static QString scaleHun(int16_t raw);   // raw × 0.01, 2 decimals

    // Factor rule: raw × factor with the factor's decimals; an invalid QVariant (empty) when the
    // row's factor is none of the four.
    static QVariant formatVals(int16_t raw, int row);
    static QVariant formatTLoopVals(int16_t raw, int row);
    // Single-loop families: raw is the word read as 0..65535 and carries an offset of 19999.
    static QVariant formatLoopVals(int32_t raw, int row);
    // 12-bit analog input: LowLimit at raw 0 to HighLimit at raw 4095; the factor only picks decimals.
    static QVariant formatAnalogCard(int32_t raw, int row);
    // Thermocouple and RTD input: raw × 0.1; never empty (2 decimals for any factor but 1 and 0.1).
    static QString formatTempCard(int32_t raw, int row);

    // Decimals of a factor compared bit for bit: 1 → 0, 0.1 → 1, 0.01 → 2, 0.001 → 3, else 0.
    static int16_t retLoopDecPos(double factor);
    // Single-loop device lookups from the device's first row.
    static double returnLoopScaleFactor(int16_t device);  // what a raw tuning value is multiplied by
    static double returnLoopWriteScale(int16_t device);   // typed value × this before writing
    static double returnTLoopWriteScale(int16_t device);  // the same for the T-Series
    static int16_t retAstrelDecPos(double factor);
    // The setpoint register of a tag, minus 1 (callers write to result + 1).
    static int16_t retSpReg(int16_t device, int row);
    // Astrel loop lookups (loop counted from 0) from the loop's PV row.
    static int16_t retAstrelLoopDpos(int16_t device, int16_t loop);
    static int16_t retAstrelLoopScaleFac(int16_t device, int16_t loop);  // decimals too, not a factor
    // The names run opposite to the columns: the "Hi" limit is LowLimit and the "Lo" limit is
    // HighLimit. The Astrel view's alarm setpoint entry takes the "Lo" one as its maximum.
    static double retAstrelLoopSpHiLimit(int16_t device, int16_t loop);
    static double retAstrelLoopSpLoLimit(int16_t device, int16_t loop);
};
