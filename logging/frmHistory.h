#pragma once
// "Data File Viewer".
#include "core/MdiChild.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "core/guiCls.h"

class frmHistory : public MdiChild {
    Q_OBJECT
public:
    frmHistory()
        : MdiChild(QStringLiteral("Data File Viewer"), QStringLiteral("History\\digiView"), QStringLiteral("mnuHistory"),
                   QStringLiteral("frmHistory - Form_QueryUnload")) {}

protected:
    bool closeRefused() const override { return svc().fileIo->fileSearchActive || svc().gui->updateInProgress; }
    void closing() override { svc().fileIo->currentHistFileName.clear(); }
};
