#pragma once
// The controller families a node address can hold, the highest count each family allows in the
// device table, and the counts a fresh pick of the family starts with.
#include <QString>
#include <QStringList>

#include <array>

namespace devicetypes {
constexpr int kTypes = 20;
constexpr int kCounts = 6;  // control loops, monitor points, events, inputs, outputs, alarms
using Counts = std::array<int, kCounts>;

// The list texts, index = the controller type code written to tags.tgn.
const QStringList& names();
// Highest value of each count for a type; types outside the list have none.
bool limitsFor(int type, Counts& out);
// The counts set when the type is picked.
Counts defaultsFor(int type);
}  // namespace devicetypes
