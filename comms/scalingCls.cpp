#include "comms/scalingCls.h"

#include "comms/ControllerType.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/numberText.h"
#include "core/Services.h"

#include <cmath>
#include <optional>

namespace {
// A cell read as a number: nullopt when it cannot be read (no table, row outside it, not a
// number); an empty cell reads as `empty`.
struct Cell {
    bool empty = false;
    double value = 0;
};

std::optional<Cell> numberCell(int column, int row) {
    if (!Services::exists() || !svc().comms || row < 0 || row >= kTagRows) return std::nullopt;
    const QVariant& v = svc().comms->tag(column, row);
    if (!v.isValid()) return Cell{true, 0};
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return Cell{true, 0};
        d = s.toDouble(&ok);  // C locale, as the files are written
    } else {
        d = v.toDouble(&ok);
    }
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return Cell{false, d};
}

// Decimals of the row's ScaleFactor, compared as a number with 1, 0.1, 0.01 and 0.001 in order;
// nullopt when it is empty, unreadable or any other value.
std::optional<int> factorDecimals(int row) {
    const auto c = numberCell(tagcol::ScaleFactor, row);
    if (!c || c->empty) return std::nullopt;
    if (c->value == 1) return 0;
    if (c->value == 0.1) return 1;
    if (c->value == 0.01) return 2;
    if (c->value == 0.001) return 3;
    return std::nullopt;
}

// The type as a tag record holds it: a whole number 0..19, else no family.
Signal signalOf(double t) {
    if (!(t >= 0 && t <= 19) || t != static_cast<int>(t)) return Signal::None;
    return traitsOf(static_cast<int16_t>(t)).signal;
}
bool isTempType(double t) { return signalOf(t) == Signal::Temperature; }
bool isAnalogType(double t) { return signalOf(t) == Signal::Analog; }

bool validDevice(int device) { return device >= 0 && device < kDevices && Services::exists() && svc().comms; }

QVariant text(const QString& s) { return QVariant(s); }
}  // namespace

QString scalingCls::scaleNone(int16_t raw) { return numtext::fixedDecimal(raw, 1, 0); }
QString scalingCls::scaleTen(int16_t raw) { return numtext::fixedDecimal(raw, 1, 1); }
QString scalingCls::scaleHun(int16_t raw) { return numtext::fixedDecimal(raw, 2, 2); }

QVariant scalingCls::formatVals(int16_t raw, int row) {
    const auto d = factorDecimals(row);
    if (!d) return {};
    // raw × factor shown with the factor's own decimals: the word with the point moved.
    return text(numtext::fixedDecimal(raw, *d, *d));
}

QVariant scalingCls::formatTLoopVals(int16_t raw, int row) { return formatVals(raw, row); }

QVariant scalingCls::formatLoopVals(int32_t raw, int row) {
    const int64_t v = static_cast<int64_t>(raw) - 19999;
    const auto d = factorDecimals(row);
    if (!d) return {};
    if (*d > 0) return text(numtext::fixedDecimal(v, *d, *d));
    // Factor 1: temperature types send tenths and show whole degrees; analog types show v.
    const auto t = numberCell(tagcol::DeviceType, row);
    if (!t || t->empty) return {};
    if (isTempType(t->value)) return text(numtext::fixedDecimal(v, 1, 0));
    if (isAnalogType(t->value)) return text(numtext::fixedDecimal(v, 0, 0));
    return {};
}

QVariant scalingCls::formatAnalogCard(int32_t raw, int row) {
    const auto lo = numberCell(tagcol::LowLimit, row);
    const auto hi = numberCell(tagcol::HighLimit, row);
    if (!lo || !hi) return {};
    const double slope = (hi->value - lo->value) / (4095.0 - 0.0);
    const double offset = lo->value - slope * 0.0;
    const double value = slope * raw + offset;
    const auto d = factorDecimals(row);
    if (!d) return {};
    const auto s = numtext::fixed(value, *d);
    return s ? text(*s) : QVariant();
}

QString scalingCls::formatTempCard(int32_t raw, int row) {
    const auto d = factorDecimals(row);
    const int decimals = d && *d <= 1 ? *d : 2;
    return numtext::fixedDecimal(raw, 1, decimals);
}

int16_t scalingCls::retLoopDecPos(double factor) {
    if (factor == 1.0) return 0;
    if (factor == 0.1) return 1;
    if (factor == 0.01) return 2;
    if (factor == 0.001) return 3;
    return 0;
}

int16_t scalingCls::retAstrelDecPos(double factor) { return retLoopDecPos(factor); }

namespace {
// The three single-loop lookups share one table, read from the device's first row.
enum class LoopLookup { DisplayFactor, WriteScale, TWriteScale };

double loopLookup(int16_t device, LoopLookup which) {
    if (!validDevice(device)) return 0;
    const int row = device * kTagsPerDevice;
    const auto d = factorDecimals(row);
    if (!d) return 0;
    if (*d > 0) {
        static constexpr double factors[] = {1, 0.1, 0.01, 0.001};
        static constexpr double scales[] = {1, 10, 100, 1000};
        return which == LoopLookup::DisplayFactor ? factors[*d] : scales[*d];
    }
    if (which == LoopLookup::TWriteScale) return 1;
    const auto t = numberCell(tagcol::DeviceType, row);
    if (!t || t->empty) return 0;
    if (isTempType(t->value)) return which == LoopLookup::DisplayFactor ? 0.1 : 10;
    if (isAnalogType(t->value)) return 1;
    return 0;
}
}  // namespace

double scalingCls::returnLoopScaleFactor(int16_t device) { return loopLookup(device, LoopLookup::DisplayFactor); }
double scalingCls::returnLoopWriteScale(int16_t device) { return loopLookup(device, LoopLookup::WriteScale); }
double scalingCls::returnTLoopWriteScale(int16_t device) { return loopLookup(device, LoopLookup::TWriteScale); }

int16_t scalingCls::retSpReg(int16_t device, int row) {
    if (device < 0 || device >= kDevices || !Services::exists() || !svc().ctrlData) return 0;
    const int k = row - device * kTagsPerDevice;
    switch (familyOf(svc().ctrlData->controllerType[device])) {
        case Family::Astrel: return static_cast<int16_t>(k + 60);  // the tag's own register in the second group
        case Family::QuillonSV: return k == 1 ? 36 : k == 4 ? 41 : 0;
        default: return 0;  // one setpoint register for the single-loop families; none for the rest
    }
}

int16_t scalingCls::retAstrelLoopDpos(int16_t device, int16_t loop) {
    if (!validDevice(device)) return 0;
    const auto c = numberCell(tagcol::ScaleFactor, device * kTagsPerDevice + loop * 3);
    return c ? retAstrelDecPos(c->value) : 0;  // an empty cell reads as 0: no decimals
}

int16_t scalingCls::retAstrelLoopScaleFac(int16_t device, int16_t loop) { return retAstrelLoopDpos(device, loop); }

double scalingCls::retAstrelLoopSpHiLimit(int16_t device, int16_t loop) {
    if (!validDevice(device)) return 0;
    const auto c = numberCell(tagcol::LowLimit, device * kTagsPerDevice + loop * 3);
    return c ? c->value : 0;
}

double scalingCls::retAstrelLoopSpLoLimit(int16_t device, int16_t loop) {
    if (!validDevice(device)) return 0;
    const auto c = numberCell(tagcol::HighLimit, device * kTagsPerDevice + loop * 3);
    return c ? c->value : 0;
}
