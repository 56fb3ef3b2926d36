#pragma once
// "Logging Overview": one row per switched-on device.
#include "core/MdiChild.h"

class frmLogOv : public MdiChild {
    Q_OBJECT
public:
    frmLogOv()
        : MdiChild(QStringLiteral("Logging Overview"), QStringLiteral("logOverview"), QStringLiteral("mnuLogOv"),
                   QStringLiteral("frmLogOv - Form_QueryUnload")) {}
};
