/*
 * Looks for a byte string in the .csv files of a list of folders, on one worker thread. The worker
 * lists the files of all folders first, so that the total is known before the first search, then
 * takes them in order and reports through signals, with finished as the last one. The window's
 * thread and the worker share two atomic flags: one asks for a stop, the other tells that a search
 * runs.
 */
#include "logging/fileSearch.h"

#include "platform/files/MappedFile.h"
#include "platform/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstring>

namespace filesearch {
QStringList knownFolders(const QStringList& slotFolders, const QString& defaultFolder) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& f : slotFolders) {
        QString folder = f.isEmpty() || f == QStringLiteral("Log Files") ? defaultFolder : f;
        if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
        // One folder under two spellings ("a/b" and "a/./b/", a link) is searched once; letter case
        // names different folders here.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        // A folder that does not exist has no canonical path, so its spelling serves as the key.
        const QString key = canonical.isEmpty() ? folder : canonical;
        if (seen.contains(key)) continue;
        seen.insert(key);
        out.append(folder);
    }
    return out;
}

QStringList dataFiles(const QString& folder) {
    QDir d(folder);
    // An empty path would make QDir list the current directory.
    if (folder.isEmpty() || !d.exists()) return {};
    QStringList out;
    const QStringList names = d.entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& n : names) out.append(d.filePath(n));
    return out;
}

bool fileContains(const QString& path, const QByteArray& needle) {
    // An empty text would otherwise match every file.
    if (needle.isEmpty()) return false;
    QFile f(path);
    if (!regularfile::open(f, path)) return false;
    const qint64 size = f.size();
    if (size < needle.size()) return false;
    if (const auto map = MappedFile::open(path)) {
        struct Find {
            const MappedFile* map;
            const QByteArray* needle;
            bool found;
        } find{map.get(), &needle, false};
        const bool whole = mapped::runGuarded([](void* p) {
            auto& f = *static_cast<Find*>(p);
            f.found = memmem(f.map->data(), size_t(f.map->size()), f.needle->constData(), size_t(f.needle->size())) != nullptr;
        }, &find);
        if (whole) return find.found;
        // Cut short by another program while it was searched: what is left of it is read instead.
    }
    // Not mappable (a pipe, a special file): blocks with an overlap of the text's length.
    QByteArray carry;
    QByteArray block(1 << 20, '\0');
    for (;;) {
        const qint64 n = f.read(block.data(), block.size());
        if (n <= 0) return false;
        const QByteArray window = carry + QByteArray::fromRawData(block.constData(), int(n));
        if (window.contains(needle)) return true;
        // Carries one byte less than the text: for "ABCD" three bytes stay, so "AB" at the end of
        // one block and "CD" at the start of the next are still found together.
        carry = window.right(needle.size() - 1);
    }
}
}  // namespace filesearch

// The worker emits through this object, and destroying a joinable std::thread ends the program: it
// is joined first.
FileSearcher::~FileSearcher() {
    cancel();
    wait();
}

void FileSearcher::wait() {
    if (m_worker.joinable()) m_worker.join();
}

bool FileSearcher::start(const QStringList& folders, const QByteArray& needle) {
    if (m_running) return false;
    // The last worker may have ended without being joined, and assigning over a joinable thread
    // would end the program.
    wait();
    m_cancel = false;
    m_running = true;
    m_worker = std::thread([this, folders, needle] {
        int searched = 0;
        bool failed = false;
        try {
            QList<QStringList> files;
            int total = 0;
            for (const QString& folder : folders) {
                files.append(filesearch::dataFiles(folder));
                total += int(files.last().size());
            }
            emit counted(total);
            for (qsizetype i = 0; i < folders.size() && !m_cancel; ++i) {
                for (const QString& file : files[i]) {
                    if (m_cancel) break;
                    ++searched;
                    if (filesearch::fileContains(file, needle)) {
                        const int slash = int(file.lastIndexOf(QLatin1Char('/')));
                        emit hit(searched, file.mid(slash + 1), file.left(slash + 1));
                    }
                    emit progress(searched);
                }
            }
        } catch (...) {
            // An exception that left the thread function would end the program; it is reported
            // through finished instead.
            failed = true;
        }
        const bool cancelled = m_cancel;
        // Cleared before finished is emitted, so that a slot answering that signal can start the
        // next search.
        m_running = false;
        emit finished(searched, cancelled, failed);
    });
    return true;
}
