/*
 * Picks the private files by name alone, then takes group and other access off those that are
 * plain files.
 */
#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace privatefiles {
bool isPrivate(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".sec"), Qt::CaseInsensitive) ||
           fileName.compare(QLatin1String("eUsers.cfg"), Qt::CaseInsensitive) == 0 ||
           fileName.compare(QLatin1String("eSmtp.cfg"), Qt::CaseInsensitive) == 0;
}

int tighten(const QString& folder) {
    int changed = 0;
    const QDir d(folder);
    // Hidden is in the filter because a name with a leading dot, even ".sec" itself, also counts
    // as private.
    for (const QString& n : d.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isPrivate(n)) continue;
        const QByteArray path = QFile::encodeName(d.filePath(n));
        struct stat st {};
        // Plain files only: a link is left alone, and so is what it points to.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) == 0) continue;
        // Mode 0644 gets here because 0644 & 077 is 044; 0600 gives 0 and was skipped. A refused
        // chmod is simply not counted.
        if (::chmod(path.constData(), S_IRUSR | S_IWUSR) == 0) ++changed;
    }
    return changed;
}
}  // namespace privatefiles
