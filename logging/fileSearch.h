#pragma once
// The search of data files for a text: on a worker thread, one file after the other, stopping
// at the first hit in each; hits and progress reach the window as queued signals and a cancel
// is noticed before the next file.
#include <QObject>
#include <QStringList>

#include <atomic>
#include <thread>

namespace filesearch {
// Folders in slot order, each once; an empty slot
// folder or "Log Files" means the default folder.
QStringList knownFolders(const QStringList& slotFolders, const QString& defaultFolder);
// The data files directly in a folder, by name; none for a missing folder.
QStringList dataFiles(const QString& folder);
// True when the file holds the bytes exactly; a file that cannot be read holds nothing.
bool fileContains(const QString& path, const QByteArray& needle);
}  // namespace filesearch

class FileSearcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FileSearcher() override;

    // Starts a search unless one runs; false when one runs.
    bool start(const QStringList& folders, const QByteArray& needle);
    void cancel() { m_cancel = true; }
    bool running() const { return m_running; }
    // Waits for the worker (tests, shut-down).
    void wait();

signals:
    void counted(int total);
    void progress(int searched);
    // number: the count of files searched when this one was reached.
    void hit(int number, const QString& fileName, const QString& folder);
    void finished(int searched, bool cancelled, bool failed);

private:
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
};
