/*
 * Filters the mounted volumes by state and mount path and appends the ones that pass to the home
 * folder, which is listed without a check.
 */
#include "platform/files/DriveList.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {
bool mediaMount(const QString& root) {
    for (const char* base : {"/media", "/run/media", "/mnt"}) {
        const QString b = QLatin1String(base);
        // The added "/" keeps a root such as "/mnt2" from passing as "/mnt".
        if (root == b || root.startsWith(b + QLatin1Char('/'))) return true;
    }
    return false;
}
}  // namespace

namespace drivelist {
QStringList exportDrives() {
    QStringList out{QDir::cleanPath(QDir::homePath())};
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        const QString root = QDir::cleanPath(s.rootPath());
        if (!s.isValid() || !s.isReady() || s.isReadOnly() || s.isRoot() || !mediaMount(root)) continue;
        if (QFileInfo(root).isDir() && !out.contains(root)) out << root;
    }
    return out;
}
}  // namespace drivelist
