// One 1.5 s alarm scan tick over 128 devices of mixed families and 200 enabled software alarms,
// in the steady state of a running plant (alarms standing, no new edges), against the same tick
// of a second station with every device's hardware alarms and every software alarm switched off
// (the tick's floor). Ratios over interleaved rounds.
#include "app/createServices.h"
#include "alarms/AlarmLog.h"
#include "alarms/alarmCls.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "core/Services.h"
#include "core/fileIoCls.h"
#include "logging/loggingCls.h"
#include "platform/peripherals/Beeper.h"
#include "platform/widgets/MsgBox.h"
#include "platform/peripherals/RelayCard.h"
#include "PairedRounds.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {
struct Station {
    QTemporaryDir dir;
    Services s;
    AlarmLog* window = nullptr;

    explicit Station(bool alarmsOn) {
        Services::setCurrent(&s);
        createServices(s);
        s.fileIo->defaultFilePath = dir.path();
        msg::setHandler([](const msg::Request& r) { return msg::defaultAnswer(r.style); });
        beeper::setHook([] {});
        relaycard::setWriteHook([](void*, const QByteArray&) { return false; });
        static const int16_t types[] = {0, 19, 18, 8, 2, 10, 12, 4};
        commsCls& c = *s.comms;
        c.activeDeviceList.clear();
        for (int d = 0; d < kDevices; ++d) {
            s.ctrlData->controllerOn[d] = true;
            s.ctrlData->controllerType[d] = types[d % 8];
            s.ctrlData->deviceNames[d] = QStringLiteral("Device %1").arg(d + 1);
            s.ctrlData->valPos[d] = int16_t(d * kTagsPerDevice);
            for (int o = 0; o < kTagsPerDevice; ++o) {
                const int r = d * kTagsPerDevice + o;
                c.tag(tagcol::TagName, r) = QStringLiteral("Tag %1").arg(o);
                c.tag(tagcol::LiveValue, r) = o % 2 ? QVariant(QStringLiteral("%1.5").arg(o)) : QVariant(o * 1.25);
            }
            auto& raw = c.rawRegisterImage[d];
            raw[141] = 0x0005, raw[137] = 0x0002, raw[4] = 0x0401, raw[5] = 1, raw[53] = 0x0010, raw[3] = 1;
            s.logging->deviceLogActive[d] = true;
            s.alarm->hardwareAlmDisable[d] = !alarmsOn;
            c.activeDeviceList << int16_t(d + 1);
        }
        c.activeDeviceList << 0;
        c.addressCount = kDevices;
        c.devicesScanComplete = true;
        for (int i = 0; i < kSoftAlarms; ++i)
            s.alarm->softAlarms[i] = SoftAlarm{int16_t(alarmsOn ? 1 : 0), int16_t(i * 37 % kTagRows), int16_t(i % 2), 20, 1,
                                               QStringLiteral("Alarm %1").arg(i), 0};
        window = new AlarmLog;
        s.alarmLog = window;
        window->scan().tick();  // the standing alarms rise once; later ticks find no edge
    }
    ~Station() {
        Services::setCurrent(&s);
        delete window;
        relaycard::setWriteHook({});
        beeper::setHook({});
        msg::setHandler({});
        Services::setCurrent(nullptr);
    }
};

void BM_AlarmScanTick(benchmark::State& state) {
    Station on(true), off(false);
    // Each side ticks its own station: the services are the current ones while it runs.
    const auto ticks = [](Station& st) {
        return paired::timed([&st] {
            Services::setCurrent(&st.s);
            st.window->scan().tick();
        }, 200);
    };
    for (auto _ : state) paired::report(state, paired::run(11, ticks(on), ticks(off)), "vs_alarms_off");
    state.SetLabel("128 devices, 200 software alarms");
}
BENCHMARK(BM_AlarmScanTick)->Unit(benchmark::kMicrosecond)->Iterations(1)->UseManualTime();
}  // namespace
