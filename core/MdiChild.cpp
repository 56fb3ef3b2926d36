/*
 * Restores a child window's place and frees its menu item on closing. place reads the settings
 * section that closeEvent writes, so both go by m_section. A close that is not refused runs the
 * subclass's closing first, then saves the place, then enables the item.
 */
#include "core/MdiChild.h"

#include "core/Services.h"
#include "core/errorCls.h"
#include "core/StationShell.h"
#include "platform/files/Settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>

MdiChild::MdiChild(const QString& caption, const QString& section, const QString& menuItem, const QString& closeKey)
    : m_section(section), m_menuItem(menuItem), m_closeKey(closeKey) {
    setWindowTitle(caption);
    // The window is deleted once closed, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
}

void MdiChild::place(double defaultWidthTw, double defaultHeightTw) {
    QMdiArea* area = Services::exists() && svc().shell ? svc().shell->childArea() : nullptr;
    const QSize client = area ? area->viewport()->size() : QSize(1024, 768);
    const auto p = settings::readPlace(m_section, defaultWidthTw, defaultHeightTw, client);
    settings::applyPlace(*this, p);
}

void MdiChild::closeEvent(QCloseEvent* e) {
    if (isMinimized() || closeRefused()) {
        e->ignore();
        return;
    }
    try {
        closing();
        settings::writePlace(m_section, geometry());
        if (Services::exists() && svc().shell && !m_menuItem.isEmpty())
            if (QAction* a = svc().shell->menuItem(m_menuItem)) a->setEnabled(true);
    } catch (const KestovaError& err) {
        // The failure is logged and the window closes all the same.
        svc().error->writeErrorLog(m_closeKey, err.failure());
    }
    e->accept();
}
