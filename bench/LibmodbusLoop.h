#pragma once
// The reference master of the poll benchmarks: a read loop on libmodbus over registers 129..142
// of node 1, back to back; with keepT35 it sleeps the protocol's silent interval after each
// reply, as the station must (one more wake-up per request).
#include "platform/modbus/ModservIni.h"
#include "platform/modbus/RtuFrame.h"

#include <modbus.h>

#include <QElapsedTimer>

#include <ctime>

struct LoopFigures {
    double msPerRequest = 0, cpuMsPerRequest = 0;  // 0 when the loop completed nothing or failed
};

inline double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline LoopFigures libmodbusLoop(const SerialSettings& st, int windowMs, bool keepT35) {
    modbus_t* ctx = modbus_new_rtu(st.device().toLocal8Bit().constData(), st.baud, 'N', 8, 1);
    if (!ctx) return {};
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 1, 0);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return {};
    }
    uint16_t regs[14];
    for (int i = 0; i < 20; ++i) modbus_read_registers(ctx, 128, 14, regs);  // warm up
    int n = 0, bad = 0;
    const double cpu0 = processCpuSeconds();
    QElapsedTimer t;
    t.start();
    const long t35Ns = long(rtu::silentIntervalUs(st.baud)) * 1000L;
    while (t.elapsed() < windowMs) {
        (modbus_read_registers(ctx, 128, 14, regs) == 14 ? n : bad) += 1;
        if (keepT35) {
            const timespec pause{0, t35Ns};
            nanosleep(&pause, nullptr);
        }
    }
    const double ms = double(t.elapsed());
    const double cpuMs = (processCpuSeconds() - cpu0) * 1000.0;
    modbus_close(ctx);
    modbus_free(ctx);
    if (n <= 0 || bad != 0) return {};
    return {ms / n, cpuMs / n};
}
