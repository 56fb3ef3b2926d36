#pragma once
// A file mapped read-only, and reads of it that survive another program cutting the file short.
// A read of a mapped page past the file's new end raises SIGBUS, which would end the process;
// reads made inside `runGuarded` catch that fault on their own thread and report it instead.
// Every other SIGBUS goes on to the handler that was there before (by default: the process ends).
#include <QString>

#include <functional>
#include <memory>

namespace mapped {
// Runs work(context); false when a read of a mapped file inside it faulted. The fault leaves
// `work` part way without unwinding: it must hold nothing that needs destroying, take no lock and
// write only to memory the caller throws away on false. Any thread may call it; calls may nest.
bool runGuarded(void (*work)(void*), void* context);
// Copies n bytes from a mapping; false when some are gone (the file was cut short).
bool guardedCopy(char* to, const char* from, size_t n);
}  // namespace mapped

class MappedFile {
public:
    // The whole file as it is now; null when it cannot be mapped (missing, empty, not a regular
    // file): the caller reads it instead.
    static std::unique_ptr<MappedFile> open(const QString& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Read these bytes only through mapped::runGuarded or mapped::guardedCopy.
    const char* data() const { return m_data; }
    qint64 size() const { return m_size; }
    // The file's length now (it may have grown or shrunk since it was mapped); -1 when unknown.
    qint64 currentSize() const;
    // The pages of bytes [from, to), less one that runs on past `to`, leave this process's memory:
    // the system keeps them in its file cache and a later read brings them back (a read of them
    // meanwhile is only slower). A reader of the whole of a large file so holds what it makes of
    // the file, not the file as well.
    void release(qint64 from, qint64 to) const;

    // Tests: runs right after a file is mapped, to change the file at that moment.
    static void setMappedHook(std::function<void(const QString& path)> hook);

private:
    MappedFile(int fd, const char* data, qint64 size) : m_fd(fd), m_data(data), m_size(size) {}
    int m_fd;
    const char* m_data;
    qint64 m_size;
};
