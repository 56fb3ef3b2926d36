/*
 * Keeps a one-line text file in the project folder while a project load is copying: begin writes
 * the source folder into it and end deletes it. If it still exists at the next start, leftBehind
 * reads the folder back and reportInterruptedLoad audits it, tells the user and deletes the file.
 * The file's existence is the only state, so begin belongs before the first copy and end after the
 * last.
 */
#include "app/projectLoadMarker.h"

#include "core/Services.h"
#include "core/fileIoCls.h"
#include "platform/widgets/MsgBox.h"
#include "platform/files/TextFile.h"
#include "security/securityCls.h"

#include <QDir>
#include <QFile>

namespace loadmarker {
QString path(const Services& s) { return s.fileIo->projectPath(QStringLiteral("\\Load Project.unfinished")); }

bool begin(const Services& s, const QString& sourceFolder) {
    return textfile::writeAll(path(s), sourceFolder.toUtf8() + "\r\n");
}

void end(const Services& s) { QFile::remove(path(s)); }

std::optional<QString> leftBehind(const Services& s) {
    if (!QFile::exists(path(s))) return std::nullopt;
    // One line naming a folder; a marker far larger is damaged and names no folder.
    const auto bytes = textfile::readAll(path(s), textfile::capFor(1, textfile::pathChars));
    // A marker that is empty or cannot be read gives an empty string, not nullopt, so the load
    // still counts as unfinished.
    return QString::fromUtf8(bytes.value_or(QByteArray()).left(4096)).trimmed();
}

void reportInterruptedLoad(Services& s) {
    const auto source = leftBehind(s);
    if (!source) return;
    const QString from = source->isEmpty() ? QStringLiteral("an unknown folder") : QDir::toNativeSeparators(*source);
    // Always audited: the interrupted load may have replaced users, rights and security options.
    s.security->sysWriteAtrail(QStringLiteral("System"), QStringLiteral("Project load from ") + from +
                                                             QStringLiteral(" was interrupted. Project files may be mixed."));
    msg::box(QStringLiteral("The last project load was interrupted before all files were copied.\r\n"
                            "The project files may be a mix of two projects.\r\n"
                            "Please load the project again.\r\n\r\nProject: ") +
                 from,
             msg::Exclamation | msg::OKOnly, QStringLiteral("Load Project"));
    // Removed last: a station killed while the box is open reports the load again at the next
    // start.
    end(s);
}
}  // namespace loadmarker
