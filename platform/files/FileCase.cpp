/*
 * Resolves a relative path part by part against what is on disk, listing a folder only when the
 * spelling asked for is not in it.
 */
#include "platform/files/FileCase.h"

#include <QDir>
#include <QFileInfo>

namespace filecase {
QString under(const QString& root, const QString& relative) {
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = root;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    bool found = QFileInfo(root).isDir();
    for (const QString& part : parts) {
        const QString exact = path + QLatin1Char('/') + part;
        // Below a part that is missing nothing can be found either.
        if (!found || part == QLatin1String(".") || part == QLatin1String("..") || QFileInfo::exists(exact)) {
            found = found && QFileInfo::exists(exact);
            path = exact;
            continue;
        }
        QString match;
        const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Where several entries differ only in letter case, the first one listed wins.
        for (const QString& e : entries)
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                match = e;
                break;
            }
        found = !match.isEmpty();
        // With "Defaults" on disk, "defaults\new.cfg" becomes root + "/Defaults/new.cfg": the
        // first part takes the entry's spelling, the second matches nothing and is kept as
        // written.
        path += QLatin1Char('/') + (found ? match : part);
    }
    // A trailing separator the caller wrote stays.
    if (rel.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}
}  // namespace filecase
