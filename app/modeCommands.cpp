/*
 * Switches the station between real devices and simulation. Each command passes the logging check
 * and then the rights check before it touches commsCls, and ends with pollingChanged once the new
 * state is complete.
 */
#include "app/modeCommands.h"

#include "comms/commsCls.h"
#include "core/Services.h"
#include "app/frmMain.h"
#include "logging/loggingCls.h"
#include "platform/widgets/MsgBox.h"
#include "security/securityCls.h"

#include <QAction>

namespace {
// A mode change is refused while any data log runs.
bool loggingRefuses() {
    const loggingCls& l = *svc().logging;
    // The bound is inclusive, so the slot numbered kSystemLogSlot is tested too.
    for (int slot = 0; slot <= kSystemLogSlot; ++slot) {
        if (l.deviceLogActive[slot]) {
            msg::box(QStringLiteral("Application interface modes can not\r\nbe modified while logging data!"),
                     msg::Information | msg::OKOnly);
            return true;
        }
    }
    return false;
}

// Keeps the two marks opposite; an item the menu does not have is skipped.
void check(frmMain& w, bool sim) {
    if (QAction* a = w.item(QStringLiteral("mnuSimMode"))) a->setChecked(sim);
    if (QAction* a = w.item(QStringLiteral("mnuRtMode"))) a->setChecked(!sim);
}
}  // namespace

namespace modes {

void realTimeMode(frmMain& w) {
    check(w, svc().comms->simActive);  // a refused command leaves the marks as they were
    if (loggingRefuses()) return;
    if (!svc().security->validateUser(77, QStringLiteral("System"), QStringLiteral("System set to real time mode."))) return;
    check(w, false);
    commsCls& c = *svc().comms;
    c.simActive = false;
    c.deviceReadCount = 0;
    // Real devices have to be scanned afresh, whereas simulation has none to wait for and sets
    // this to true.
    c.devicesScanComplete = false;
    emit c.pollingChanged();
}

void simulationMode(frmMain& w) {
    check(w, svc().comms->simActive);
    if (loggingRefuses()) return;
    if (!svc().security->validateUser(77, QStringLiteral("System"), QStringLiteral("System set to simulation mode"))) return;
    check(w, true);
    commsCls& c = *svc().comms;
    c.simActive = true;
    c.deviceReadCount = 0;
    w.setStatusText(QStringLiteral("Simulation Mode."));
    c.devicesScanComplete = true;
    emit c.pollingChanged();
}

}  // namespace modes
