#pragma once
// "Software Device Alarms".
#include "core/MdiChild.h"

class frmUserAlms : public MdiChild {
    Q_OBJECT
public:
    frmUserAlms()
        : MdiChild(QStringLiteral("Software Device Alarms"), QStringLiteral("userAlarms"), QStringLiteral("mnuDeviceAlarms"),
                   QStringLiteral("frmUserAlms - Form_QueryUnload")) {}
};
