/*
 * Opens the profiler window of either family through one shared path, which differs only in the
 * window class and in what traits() gives for the family. Refusals are settled before a window is
 * built, so a null result leaves nothing to undo.
 */
#include "profilers/profilerMenu.h"

#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/StationShell.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/Settings.h"
#include "profilers/frmSVseries.h"
#include "profilers/frmTseries.h"
#include "security/securityCls.h"
#include "security/RightWindows.h"

#include <QAction>
#include <QMdiArea>

namespace {
constexpr double kWidthTw = 9750, kHeightTw = 5880;

bool mayOpen(ProfilerFamily f) {
    if (!svc().security->CheckUserLevel(8, QString(), QString(), false)) return false;
    const commsCls& comms = *svc().comms;
    // The size is tested first because the first entry of an empty list must not be read.
    if (comms.activeDeviceList.isEmpty() || comms.activeDeviceList[0] < 1) {
        msg::box(QStringLiteral("There are no devices enabled in system!\r\nEnable devices from the Setup menu."),
                 msg::Information | msg::OKOnly);
        return false;
    }
    const ctrlDataCls& c = *svc().ctrlData;
    // One switched-on device of the family is enough, whatever types the others have.
    for (int d = 0; d < kDevices; ++d)
        if (c.controllerOn[d] && traits(f).isFamilyType(c.controllerType[d])) return true;
    msg::box(QString::fromLatin1(traits(f).noFamilyLine) + QStringLiteral("\r\nin system. Please check configuration."),
             msg::Information | msg::OKOnly);
    return false;
}

template <class W>
W* open(ProfilerFamily f, const ProfilerLink& link) {
    if (!mayOpen(f)) return nullptr;
    auto* w = new W(link);
    QMdiArea* area = svc().shell ? svc().shell->childArea() : nullptr;
    if (area) area->addSubWindow(w);
    // Without a shell the window stands alone and is placed as if its area were 1024 by 768.
    const QSize client = area ? area->viewport()->size() : QSize(1024, 768);
    const auto p = settings::readPlace(QString::fromLatin1(traits(f).settingsSection), kWidthTw, kHeightTw, client);
    settings::applyPlace(*w, p);
    w->show();
    // Must be the same right that mayOpen() checked, since an automatic log-out asks for it again
    // to decide whether the window stays.
    rightwindows::opened(w, 8);
    if (svc().shell)
        if (QAction* a = svc().shell->menuItem(QString::fromLatin1(traits(f).menuItem))) a->setEnabled(false);
    return w;
}
}  // namespace

frmTseries* openTseriesProfiler(const ProfilerLink& link) { return open<frmTseries>(ProfilerFamily::TSeries, link); }
frmSVseries* openSvProfiler(const ProfilerLink& link) { return open<frmSVseries>(ProfilerFamily::QuillonSV, link); }
