/*
 * Puts range checks in front of the shared register image and tag table: rawWord passes its device
 * through device(), and number() turns a cell into a finite double or nothing.
 */
#include "thumbnails/thumbTables.h"

#include "comms/commsCls.h"
#include "core/Failure.h"
#include "core/Services.h"

#include <QLocale>

#include <cmath>

namespace thumbtab {
namespace {
[[noreturn]] void outOfRange() { throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range")); }
}  // namespace

int16_t device(int d) {
    if (d < 0 || d >= kDevices) outOfRange();
    return static_cast<int16_t>(d);
}

int16_t rawWord(int d, int word) {
    if (word < 0 || word >= kRawWords) outOfRange();
    return svc().comms->rawRegisterImage[device(d)][word];
}

const QVariant& cell(int column, int row) { return svc().comms->tag(column, row); }

std::optional<double> number(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    // Text is trimmed first, so " 12.5 " reads as 12.5, while "abc", blank text and "nan" give
    // nullopt.
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}
}  // namespace thumbtab
