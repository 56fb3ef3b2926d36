#pragma once
// The ways a project file turns up broken: cut in half, random bytes, 200 MB, a folder in its
// place, a name that cannot be opened, a pipe in its place, a device (/dev/zero) or a socket in
// its place.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

enum class Damage { Half, Random, Huge, Folder, Unreadable, Pipe, Device, Socket };

inline std::vector<Damage> allDamages() {
    return {Damage::Half, Damage::Random, Damage::Huge, Damage::Folder, Damage::Unreadable, Damage::Pipe, Damage::Device, Damage::Socket};
}

// The damages where something other than a plain file stands in the file's place, and one far
// past any cap: what a reader must refuse without waiting on it.
inline std::vector<Damage> notPlainOrHuge() { return {Damage::Pipe, Damage::Folder, Damage::Device, Damage::Socket, Damage::Huge}; }

inline const char* damageName(Damage d) {
    switch (d) {
        case Damage::Half: return "half";
        case Damage::Random: return "random";
        case Damage::Huge: return "200 MB";
        case Damage::Folder: return "a folder";
        case Damage::Unreadable: return "unreadable";
        case Damage::Pipe: return "a pipe";
        case Damage::Device: return "/dev/zero";
        case Damage::Socket: return "a socket";
    }
    return "";
}

// Breaks the file at `path`, which holds a good file of several lines.
inline bool damageFile(const QString& path, Damage d) {
    QFile f(path);
    switch (d) {
        case Damage::Half: {
            if (!f.open(QIODevice::ReadWrite)) return false;
            return f.resize(f.size() / 2);
        }
        case Damage::Random: {
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
            // A fixed seed keeps a run repeatable; the first byte is never a line end, since a
            // file whose first line is blank is a valid empty list to several readers.
            QRandomGenerator gen(20261217);
            QByteArray bytes(4096, '\0');
            for (char& c : bytes) c = char(gen.bounded(256));
            while (bytes[0] == '\r' || bytes[0] == '\n') bytes[0] = char(gen.bounded(256));
            return f.write(bytes) == bytes.size();
        }
        case Damage::Huge:
            // Sparse: 200 MB to any reader, nothing on the disk.
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
            return f.resize(qint64(200) << 20);
        case Damage::Folder:
            return QFile::remove(path) && QDir().mkdir(path);
        case Damage::Unreadable:
            // Root reads a file without read rights, so there a link to itself stands in.
            if (::geteuid() != 0) return QFile::setPermissions(path, QFileDevice::Permissions());
            return QFile::remove(path) && ::symlink(QFile::encodeName(path).constData(), QFile::encodeName(path).constData()) == 0;
        case Damage::Pipe:
            return QFile::remove(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        case Damage::Device:
            if (!QFile::remove(path)) return false;
            // The superuser makes a node of its own, /dev/zero's twin: a writer that follows a link
            // as the superuser could replace the system's. Others link to /dev/zero itself.
            if (::geteuid() == 0) return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
            return QFile::link(QStringLiteral("/dev/zero"), path);
        case Damage::Socket: {
            if (!QFile::remove(path)) return false;
            const QByteArray name = QFile::encodeName(path);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            if (size_t(name.size()) >= sizeof a.sun_path) return false;
            std::memcpy(a.sun_path, name.constData(), size_t(name.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0) return false;
            // Bound and closed: the socket stays in the folder with nobody behind it.
            const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            return ok;
        }
    }
    return false;
}

// Makes a file at `path` whatever `d` says, from nothing: a good file of `good` bytes first.
inline bool makeDamaged(const QString& path, const QByteArray& good, Damage d) {
    QFile::remove(path);
    QDir(path).removeRecursively();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(good) != good.size()) return false;
    f.close();
    return damageFile(path, d);
}

// Puts a plain file back where a damage was: removes whatever stands at `path`.
inline void undamage(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir(path).removeRecursively();
    QFile::remove(path);
}

// A disk that fills up, for this process only: while it runs, `write` may make no file larger
// than `maxBytes`. A write past it is cut short, then refused with EFBIG, as a full disk cuts
// one short and refuses it with ENOSPC. False when the limit could not be set (nothing ran).
template <typename F>
bool withFileSizeLimit(qint64 maxBytes, F&& write) {
    struct rlimit was {};
    if (::getrlimit(RLIMIT_FSIZE, &was) != 0) return false;
    struct rlimit small = was;
    small.rlim_cur = rlim_t(maxBytes);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
        std::signal(SIGXFSZ, oldHandler);
        return false;
    }
    write();
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);
    return true;
}

// Frees a reader caught waiting on a FIFO, and says so. A second after it is made it keeps
// opening the FIFO for writing: that open succeeds only while some reader has the FIFO open
// (one blocked in open() then goes on and reads the end of the file at once), so a reader that
// never opens the FIFO never trips it, however slow the machine.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path, std::chrono::milliseconds after = std::chrono::seconds(1))
        : m_path(QFile::encodeName(path)), m_thread([this, after] { run(after); }) {}
    ~FifoWatch() {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    // Whether some reader had the FIFO open and had to be freed.
    bool tripped() const { return m_tripped; }

private:
    void run(std::chrono::milliseconds after) {
        std::unique_lock<std::mutex> l(m_mutex);
        if (m_wake.wait_for(l, after, [this] { return m_stop; })) return;
        while (!m_stop) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_tripped = true;
                ::close(fd);
            }
            m_wake.wait_for(l, std::chrono::milliseconds(20), [this] { return m_stop; });
        }
    }
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_tripped{false};
    std::thread m_thread;
};
