#pragma once
// Number texts as the station shows, stores in LiveValue and logs them: a fixed number of
// decimals, a leading zero below 1, no digit grouping, a leading minus sign, halves away
// from zero, and always the C locale's point whatever the user's locale.
#include <QString>

#include <cstdint>
#include <optional>

namespace numtext {
// mantissa × 10^-scale taken exactly (the raw word 125 at scale 1 is 12.5), with `decimals` digits.
QString fixedDecimal(int64_t mantissa, int scale, int decimals);
// A computed value. It is rounded from its shortest round-trip decimal form, so a value that
// prints as a half (2.5, 1.005) is rounded as a half and not by its binary neighbour.
// nullopt for infinity and NaN, which have no such text.
std::optional<QString> fixed(double value, int decimals);
}  // namespace numtext
