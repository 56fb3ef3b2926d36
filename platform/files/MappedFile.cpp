/*
 * Turns a SIGBUS met while reading a mapping into a false return. The first guarded call installs
 * one handler for the whole process; each guard then publishes its jump buffer through a
 * thread-local pointer, and the handler jumps there if that pointer is set. MappedFile owns a
 * descriptor and its mapping together, and leaves guarding the reads to its callers.
 */
#include "platform/files/MappedFile.h"

#include "platform/files/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct Guard {
    sigjmp_buf env;
};
// The innermost guarded read of this thread; the handler reads it, so it holds a plain pointer.
thread_local Guard* t_guard = nullptr;
struct sigaction g_previous;
std::once_flag g_installed;
std::function<void(const QString&)> g_mappedHook;

void onBus(int sig, siginfo_t* info, void* uc) {
    // A faulting read raises the signal on its own thread, so the pointer seen here is that
    // thread's guard.
    if (Guard* g = t_guard) siglongjmp(g->env, 1);
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) return g_previous.sa_sigaction(sig, info, uc);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        return g_previous.sa_handler(sig);
    }
    // Not a guarded read: the faulting instruction runs again under the default action and the
    // process ends as it would have without this handler.
    signal(SIGBUS, SIG_DFL);
}

void install() {
    struct sigaction sa {};
    sa.sa_sigaction = onBus;
    // SA_NODEFER: the jump back leaves SIGBUS unblocked without saving the mask at every guard.
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, &g_previous);
}

struct Copy {
    char* to;
    const char* from;
    size_t n;
};
}  // namespace

namespace mapped {
bool runGuarded(void (*work)(void*), void* context) {
    std::call_once(g_installed, install);
    Guard guard;
    // Not changed after sigsetjmp, so its value still holds when the jump lands there. Putting it
    // back makes a fault in a nested call end that call alone, with the outer guard in force
    // again.
    Guard* const outer = t_guard;
    if (sigsetjmp(guard.env, 0) != 0) {
        t_guard = outer;
        return false;
    }
    t_guard = &guard;
    work(context);
    t_guard = outer;
    return true;
}

bool guardedCopy(char* to, const char* from, size_t n) {
    if (n == 0) return true;
    Copy c{to, from, n};
    // Captures nothing, so that it converts to the plain function pointer runGuarded takes; the
    // arguments travel through `c`.
    return runGuarded([](void* p) {
        auto* c = static_cast<Copy*>(p);
        std::memcpy(c->to, c->from, c->n);
    }, &c);
}
}  // namespace mapped

std::unique_ptr<MappedFile> MappedFile::open(const QString& path) {
    const int fd = regularfile::openFd(path);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    // From here the object owns both; the descriptor stays open beside the mapping because
    // currentSize asks it for the length.
    std::unique_ptr<MappedFile> m(new MappedFile(fd, static_cast<const char*>(p), st.st_size));
    if (g_mappedHook) g_mappedHook(path);
    return m;
}

MappedFile::~MappedFile() {
    munmap(const_cast<char*>(m_data), size_t(m_size));
    ::close(m_fd);
}

qint64 MappedFile::currentSize() const {
    struct stat st {};
    return fstat(m_fd, &st) == 0 ? qint64(st.st_size) : -1;
}

void MappedFile::release(qint64 from, qint64 to) const {
    static const qint64 page = sysconf(_SC_PAGESIZE);
    // Both ends round down to a page: with 4096-byte pages, 5000 to 10000 becomes 4096 to 8192.
    // The page holding `from` therefore goes whole, including its bytes before `from`.
    from = std::max<qint64>(0, from / page * page);
    to = std::min(to, m_size) / page * page;
    if (to > from) madvise(const_cast<char*>(m_data) + from, size_t(to - from), MADV_DONTNEED);
}

void MappedFile::setMappedHook(std::function<void(const QString&)> hook) { g_mappedHook = std::move(hook); }
