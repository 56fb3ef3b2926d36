#include "comms/commsCls.h"

#include "core/Failure.h"

commsCls::commsCls() : m_tags(static_cast<size_t>(kTagRows) * kTagColumns) {}

QVariant& commsCls::tag(int column, int row) {
    if (column < 0 || column >= kTagColumns || row < 0 || row >= kTagRows)
        throw KestovaError(failure::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return m_tags[static_cast<size_t>(row) * kTagColumns + column];
}

const QVariant& commsCls::tag(int column, int row) const { return const_cast<commsCls*>(this)->tag(column, row); }
