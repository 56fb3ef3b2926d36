#pragma once
// The drives an export may write to: the user's home first, then the writable volumes mounted
// for removable media and shares (under /media, /run/media or /mnt). Never the file system's
// root or a system mount, where an operator's copy has no place.
#include <QStringList>

namespace drivelist {
QStringList exportDrives();
}  // namespace drivelist
