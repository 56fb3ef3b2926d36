#pragma once
// Load Project replaces the project's files one by one. While it copies, a marker file in the
// project folder names the project being loaded; a station killed meanwhile leaves it behind,
// and the next start tells the user that the files may be a mix of two projects.
#include <QString>

#include <optional>

class Services;

namespace loadmarker {
QString path(const Services& s);  // <projectFolder>/Load Project.unfinished
bool begin(const Services& s, const QString& sourceFolder);
void end(const Services& s);
// The folder of the load that did not finish, when a marker was left behind.
std::optional<QString> leftBehind(const Services& s);

// At start-up: a marker left behind is reported to the user and written to the audit trail,
// then removed.
void reportInterruptedLoad(Services& s);
}  // namespace loadmarker
