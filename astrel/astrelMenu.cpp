/*
 * Opens the detail view: it checks the user's right, takes the area and menu item from the ports
 * or else from the shell, and builds the window. The window fills its device list first; after
 * that it is added to the area, set to the first device, placed and shown.
 */
#include "astrel/astrelMenu.h"

#include "astrel/AstrelLink.h"
#include "astrel/frm_MainFacePlate.h"
#include "core/Services.h"
#include "core/StationShell.h"
#include "security/securityCls.h"
#include "security/RightWindows.h"

#include <QAction>
#include <QMdiArea>
#include <QStatusBar>

namespace astrel {
frm_MainFacePlate* mnuChamberView_Click(const DetailViewPorts& ports) {
    if (!svc().security->CheckUserLevel(8)) return nullptr;
    StationShell* shell = svc().shell;
    QMdiArea* area = ports.area ? ports.area : shell ? shell->childArea() : nullptr;
    QAction* menuItem = ports.menuItem ? ports.menuItem : shell ? shell->menuItem(QStringLiteral("mnuChamberView")) : nullptr;
    ModbusChannel* read = nullptr;
    ModbusChannel* write = nullptr;
    if (ports.bus) std::tie(read, write) = AstrelLink::channelsOf(*ports.bus);
    auto* w = new frm_MainFacePlate(read, write);
    w->writeDeviceFile = ports.writeDeviceFile;
    const QSize client = area ? area->viewport()->size() : QSize(1024, 768);
    // Without a device to show, the window is placed and closed without being shown. The menu item
    // has not been touched yet, so it stays as it was.
    if (!w->fillDeviceList()) {
        w->placeFromSettings(client);
        w->close();  // its closing steps store the place it was given
        delete w;
        return nullptr;
    }
    if (area) area->addSubWindow(w);
    w->menuItem = menuItem;
    if (menuItem) menuItem->setEnabled(false);
    w->chooseDevice(0);
    w->f_AddActive = w->f_formnumber;
    w->StatusBar1->showMessage(QStringLiteral("Device Overview"));
    w->updateChangeAddress();
    w->placeFromSettings(client);
    w->show();
    rightwindows::opened(w, 8);
    return w;
}
}  // namespace astrel
