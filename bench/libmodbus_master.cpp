// The reference master of the poll-cost benchmark, a process of its own: libmodbus reading holding
// registers in a loop on a serial line, sleeping the protocol's silent interval t3.5 after each
// reply, optionally paced to a request rate. Plain C++ and libmodbus, nothing of the station.
//
//   kestova_libmodbus_master DEVICE BAUD SECONDS RATE NODE:ADDR:COUNT [NODE:ADDR:COUNT ...]
//
// ADDR is the protocol address (register - 1); the requests are asked in turn. RATE 0 runs as
// fast as the line and t3.5 allow; otherwise a request starts no sooner than 1/RATE s after the one
// before. Prints "requests N failed F wall S cpu C switches W user U" (cpu: user + system of the
// whole process; W: its context switches, the wake-ups it cost; U: the user part of C).
#include <modbus.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {
struct Ask {
    int node, addr, count;
};

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleepUntil(double t) {
    timespec ts{};
    ts.tv_sec = time_t(t);
    ts.tv_nsec = long((t - double(ts.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

double processCpu(long* switches, double* user) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    *switches = u.ru_nvcsw + u.ru_nivcsw;
    *user = double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6;
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s DEVICE BAUD SECONDS RATE NODE:ADDR:COUNT...\n", argv[0]);
        return 2;
    }
    const int baud = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    const double rate = std::atof(argv[4]);
    std::vector<Ask> asks;
    for (int i = 5; i < argc; ++i) {
        Ask a{};
        if (std::sscanf(argv[i], "%d:%d:%d", &a.node, &a.addr, &a.count) != 3 || a.count < 1 || a.count > 125) return 2;
        asks.push_back(a);
    }
    modbus_t* ctx = modbus_new_rtu(argv[1], baud, 'N', 8, 1);
    if (!ctx) return 1;
    modbus_set_response_timeout(ctx, 1, 0);
    // After a failure libmodbus would read the rest of a late reply as the next answer.
    modbus_set_error_recovery(ctx, MODBUS_ERROR_RECOVERY_PROTOCOL);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return 1;
    }
    modbus_flush(ctx);
    // t3.5: 3.5 characters of 11 bits, 1750 us above 19200 baud.
    const double t35 = baud > 19200 ? 0.00175 : 3.5 * 11.0 / baud;
    const double gap = rate > 0 ? 1.0 / rate : 0;
    uint16_t regs[125];
    long done = 0, failed = 0;
    const double start = now();
    double next = start;
    for (size_t k = 0; now() - start < seconds; k = (k + 1) % asks.size()) {
        if (gap > 0) {
            sleepUntil(next);
            next = std::max(next + gap, now());
        }
        const Ask& a = asks[k];
        modbus_set_slave(ctx, a.node);
        (modbus_read_registers(ctx, a.addr, a.count, regs) == a.count ? done : failed) += 1;
        sleepUntil(now() + t35);
    }
    const double wall = now() - start;
    modbus_close(ctx);
    modbus_free(ctx);
    long switches = 0;
    double user = 0;
    const double cpu = processCpu(&switches, &user);
    std::printf("requests %ld failed %ld wall %.6f cpu %.6f switches %ld user %.6f\n", done, failed, wall, cpu, switches, user);
    return 0;
}
