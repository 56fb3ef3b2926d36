/*
 * Connects the bank items of the menu to one handler, which checks the user's right, opens the
 * bank and then greys the item so that it is not opened twice from the menu.
 */
#include "app/thumbnailMenu.h"

#include "app/frmMain.h"
#include "core/Failure.h"
#include "core/Services.h"
#include "core/errorCls.h"
#include "security/securityCls.h"
#include "security/RightWindows.h"
#include "thumbnails/frmMainDisplay.h"

#include <QAction>

namespace {
// Menu item N: right 66, then bank N opened and its item disabled.
void mnuAddBank_Click(frmMain& main, int n) {
    Services& s = svc();
    const QString key = QStringLiteral("mnuAddBank%1").arg(n);
    try {
        // A refused right returns before the item is greyed, so another user can still choose it.
        if (!s.security->CheckUserLevel(66)) return;
    } catch (const KestovaError& e) {
        s.error->errorToUser(key, e.failure());
        return;
    }
    try {
        // Four devices per bank: item 1 passes 0, item 2 passes 4 and item 32 passes 124.
        rightwindows::opened(main.addControlBank(static_cast<int16_t>(4 * (n - 1)), QString::number(n)), 66);
    } catch (const KestovaError& e) {
        s.error->errorToUser(key, e.failure());
    }
    if (QAction* a = main.item(key)) a->setEnabled(false);
}
}  // namespace

void connectThumbnailMenu(frmMain& main) {
    for (int n = 1; n <= 32; ++n)
        if (QAction* a = main.item(QStringLiteral("mnuAddBank%1").arg(n)))
            QObject::connect(a, &QAction::triggered, &main, [&main, n] { mnuAddBank_Click(main, n); });
}

