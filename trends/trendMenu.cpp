/*
 * Opens the trend and tuning windows from the station's menu. A click passes a rights check, then
 * the window is built, placed in the MDI area and shown. The menu item is disabled while its
 * window is open and enabled again by the window's closed signal, which keeps it to one window per
 * item.
 */
#include "trends/trendMenu.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Failure.h"
#include "core/Services.h"
#include "core/StationShell.h"
#include "core/errorCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/Settings.h"
#include "trends/Ctrend1.h"
#include "trends/frmTuneSettings.h"
#include "trends/loopTuningMap.h"
#include "trends/trendDialogs.h"
#include "security/RightWindows.h"

#include <QAction>
#include <QMdiArea>
#include <QPointer>

namespace trendmenu {
Ctrend1* mnuTrend_Click(QMdiArea& area, QAction* item, int n) {
    if (!trenddlg::allowed(46)) return nullptr;
    if (item) item->setEnabled(false);
    Ctrend1* w = showTrend(area, QStringLiteral("Trend%1").arg(n), n);
    rightwindows::opened(w, 46);
    // The item is the connection's context, so the connection goes away with it and the lambda
    // cannot touch a deleted action.
    if (w && item) QObject::connect(w, &Ctrend1::closed, item, [item] { item->setEnabled(true); });
    return w;
}

Ctrend1* showTrend(QMdiArea& area, const QString& name, int n) {
    auto* w = new Ctrend1(int16_t(n));
    w->tag = name;
    try {
        area.addSubWindow(w);
        // The place is read and applied before show, so the window does not first appear
        // elsewhere.
        const auto p = settings::readPlace(w->section(), 7380, 3930, area.viewport()->size());
        settings::applyPlace(*w, p);
        w->show();
        w->setWindowTitle(QStringLiteral("Loading trend data, Please Wait...."));
    } catch (const KestovaError& e) {
        svc().error->errorToUser(QStringLiteral("showTrend"), e.failure());
    }
    // This runs even after a failure caught above: the user is told, and the caller still gets a
    // window.
    w->loadSettings();
    return w;
}

frmTuneSettings* onMnuTuneClick(QMdiArea& area, ModbusBus& bus, QAction* item) {
    Services& s = svc();
    if (!trenddlg::allowed(87)) return nullptr;
    // A first entry of zero or less counts as an empty list.
    if (s.comms->activeDeviceList.isEmpty() || s.comms->activeDeviceList.front() <= 0) {
        msg::box(QStringLiteral("There are no devices enabled in system!\r\nEnable devices from the Setup menu."),
                 msg::Information | msg::OKOnly);
        return nullptr;
    }
    // Enabled devices are not enough: at least one must have its controller on and a type that
    // groupOf knows. The search stops at the first match.
    bool any = false;
    for (int d = 0; d < kDevices && !any; ++d)
        any = s.ctrlData->controllerOn[size_t(d)] && tuning::groupOf(s.ctrlData->controllerType[size_t(d)]).has_value();
    if (!any) {
        msg::box(QStringLiteral("There are no single loop controllers enabled\r\nin system. Enable Device controls from the Setup menu."),
                 msg::Information | msg::OKOnly);
        return nullptr;
    }
    auto* w = new frmTuneSettings(bus);
    area.addSubWindow(w);
    // The device list must be filled before the remembered settings are applied, and both happen
    // while the window is still hidden.
    w->loadWindow();
    w->applySettings();
    w->show();
    rightwindows::opened(w, 87);
    if (item) {
        item->setEnabled(false);
        QObject::connect(w, &frmTuneSettings::closed, item, [item] { item->setEnabled(true); });
    }
    return w;
}

void connectTrendMenu(StationShell& shell, std::function<ModbusBus*()> bus) {
    // The handlers keep this plain pointer, so the shell must outlive the menu actions.
    StationShell* sh = &shell;
    for (int n = 1; n <= 8; ++n)
        if (QAction* a = shell.menuItem(QStringLiteral("mnuTrend%1").arg(n)))
            QObject::connect(a, &QAction::triggered, a, [sh, a, n] {
                if (QMdiArea* area = sh->childArea()) mnuTrend_Click(*area, a, n);
            });
    if (QAction* a = shell.menuItem(QStringLiteral("mnuTune")))
        QObject::connect(a, &QAction::triggered, a, [sh, a, bus = std::move(bus)] {
            QMdiArea* area = sh->childArea();
            ModbusBus* b = bus ? bus() : nullptr;
            if (area && b) onMnuTuneClick(*area, *b, a);
        });
}
}  // namespace trendmenu
