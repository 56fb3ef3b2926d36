#pragma once
// File names are matched without regard to letter case, as on the platform the projects come
// from: a project copied from there may hold "Defaults/UserAlarms.CFG" where the station asks
// for "Defaults/userAlarms.cfg".
#include <QString>

namespace filecase {
// root + "/" + relative, each part of `relative` spelt as the existing entry that differs from
// it only in letter case. A part found as written, or not found at all, stays as written (a
// writer then creates it so). `relative` uses "/" or "\" between its parts.
QString under(const QString& root, const QString& relative);
}  // namespace filecase
