#pragma once
// "System Digital Values": the value grid of every enabled tag of the switched-on devices.
#include "core/MdiChild.h"

class DigitalValues : public MdiChild {
    Q_OBJECT
public:
    DigitalValues()
        : MdiChild(QStringLiteral("System Digital Values"), QStringLiteral("digitalValues"), QStringLiteral("mnuDigValues"),
                   QStringLiteral("DigtialValues - Form_QueryUnload")) {}
};
