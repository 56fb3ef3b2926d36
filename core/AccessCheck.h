#pragma once
// The rights test that windows of the lower floors ask for; the security service answers it.
#include <QString>

#include <cstdint>

class AccessCheck {
public:
    virtual ~AccessCheck() = default;
    // True when the current user holds the right (after re-authentication where it is set);
    // writes the audit line of a granted action.
    virtual bool validateUser(int16_t secureLevel, const QString& theDevice, const QString& Action) = 0;
};
