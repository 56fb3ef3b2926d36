#pragma once
// The reference master of the poll benchmarks: a read loop on libmodbus, back to back, over a
// list of reads asked in turn (by default registers 129..142 of node 1); with keepT35 it sleeps
// the protocol's silent interval after each reply, as the station must (one more wake-up per
// request).
#include "platform/modbus/ModservIni.h"
#include "platform/modbus/RtuFrame.h"

#include <modbus.h>

#include <QElapsedTimer>

#include <ctime>
#include <vector>

struct LoopFigures {
    double msPerRequest = 0, cpuMsPerRequest = 0;  // 0 when the loop completed nothing or failed
};

struct LoopRead {
    int node, addr, count;  // addr: the protocol address (register - 1)
};

inline double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline LoopFigures libmodbusLoop(const SerialSettings& st, int windowMs, bool keepT35,
                                 const std::vector<LoopRead>& reads = {{1, 128, 14}}) {
    if (reads.empty()) return {};
    modbus_t* ctx = modbus_new_rtu(st.device().toLocal8Bit().constData(), st.baud, 'N', 8, 1);
    if (!ctx) return {};
    modbus_set_response_timeout(ctx, 1, 0);
    // After a failure libmodbus would read the rest of a late reply as the next answer.
    modbus_set_error_recovery(ctx, MODBUS_ERROR_RECOVERY_PROTOCOL);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return {};
    }
    uint16_t regs[125];
    const long t35Ns = long(rtu::silentIntervalUs(st.baud)) * 1000L;
    const auto ask = [&](size_t k) {
        const LoopRead& r = reads[k % reads.size()];
        modbus_set_slave(ctx, r.node);
        const bool ok = modbus_read_registers(ctx, r.addr, r.count, regs) == r.count;
        if (keepT35) {
            const timespec pause{0, t35Ns};
            nanosleep(&pause, nullptr);
        }
        return ok;
    };
    for (size_t k = 0; k < 20; ++k) ask(k);  // warm up
    int n = 0, bad = 0;
    const double cpu0 = processCpuSeconds();
    QElapsedTimer t;
    t.start();
    for (size_t k = 0; t.elapsed() < windowMs; ++k) (ask(k) ? n : bad) += 1;
    const double ms = double(t.elapsed());
    const double cpuMs = (processCpuSeconds() - cpu0) * 1000.0;
    modbus_close(ctx);
    modbus_free(ctx);
    if (n <= 0 || bad != 0) return {};
    return {ms / n, cpuMs / n};
}
