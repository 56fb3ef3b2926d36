#pragma once
// The project files that hold users, password hashes, rights, security options and mail
// settings: readable and writable by their owner alone (mode 0600). A copy of one is made at
// that mode from its first byte; a file that came in readable by others (a project copied with
// `cp -r` from a folder where it was 0644) is put back to 0600 when the station starts.
#include <QString>

namespace privatefiles {
// Whether a file of this name in Defaults/ is one of them: the *.sec files, eUsers.cfg and
// eSmtp.cfg, whatever their letter case.
bool isPrivate(const QString& fileName);
// Sets every such plain file in `folder` that its group or others may read or write to 0600.
// Returns how many it changed.
int tighten(const QString& folder);
}  // namespace privatefiles
