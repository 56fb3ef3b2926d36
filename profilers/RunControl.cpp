/*
 * Turns a click on a run, hold or stop lamp into a RunCommand, without touching the device.
 * command passes the polled status to the builder of the family, which fills the command through
 * ask, or returns an empty one when the lamp has nothing to do in that state. The profiler window
 * then shows the question and checks the right, and only after both calls send, the one function
 * here that reaches the comms service.
 */
#include "profilers/RunControl.h"

#include "comms/commsCls.h"
#include "core/Services.h"
#include "profilers/profileRegisters.h"

#include <algorithm>
#include <cmath>

namespace runcontrol {
namespace {
RunCommand ask(const QString& q, const QString& title, int right, const QString& action,
               QVector<QPair<int, int16_t>> writes) {
    RunCommand c;
    c.offered = true;
    c.question = q;
    c.title = title;
    c.right = right;
    c.action = action;
    c.writes = std::move(writes);
    return c;
}

// Rounds to the nearest whole number, a half going to the even neighbour, and clamps to 16 bits so
// that the cast cannot overflow: 2.5 gives 2, 40000 gives 32767.
int16_t stageWord(double v) {
    const double r = std::nearbyint(v);
    return static_cast<int16_t>(std::clamp(r, -32768.0, 32767.0));
}

// The run word takes 0 to run or continue, 1 to hold and 2 to stop. Continue sends only the run
// word, so the held schedule is not given a new start stage.
RunCommand tseries(Lamp lamp, TSeriesRunStatus s, double startStage) {
    using namespace TSeriesRegisterMap;
    switch (lamp) {
        case Lamp::Run:
            if (s.running()) return {};
            if (s.held())
                return ask(QStringLiteral("Continue Running Schedule?"), QStringLiteral("Continue Schedule"), 11,
                           QStringLiteral("Cont schedule on T-Series profiler"), {{RunWord, 0}});
            // The start stage is queued ahead of the run word, so it is in place when the run
            // order arrives. Profile and stage share one word: were ProfileNumber 1, an entry of 3
            // would give 1 * 100 + 3 = 103.
            return ask(QStringLiteral("Start Schedule?"), QStringLiteral("Start Schedule"), 11,
                       QStringLiteral("Started schedule on T-Series profiler"),
                       {{StartProfileStage, stageWord(ProfileNumber * 100 + std::nearbyint(startStage))}, {RunWord, 0}});
        case Lamp::Hold:
            if (!s.running()) return {};
            return ask(QStringLiteral("Hold Running Schedule?"), QStringLiteral("Hold Schedule"), 13,
                       QStringLiteral("Hold schedule on T-Series"), {{RunWord, 1}});
        case Lamp::Stop:
            if (!s.active()) return {};
            return ask(QStringLiteral("Stop Running Schedule?"), QStringLiteral("Stop Schedule"), 12,
                       QStringLiteral("Stop schedule on T-Series"), {{RunWord, 2}});
    }
    return {};
}

RunCommand quillon(Lamp lamp, QuillonSVRunStatus s, int16_t offline, double startStage, const QString& name) {
    using namespace QuillonSVRegisterMap;
    switch (lamp) {
        case Lamp::Run:
            // Offline mode blocks only the run lamp, and it is tested before the state, so it also
            // refuses a continue. Hold and stop never look at it.
            if (offline != 0) {
                RunCommand c;
                c.refusal = QStringLiteral("Device is in offline mode or downloading profile locally.");
                return c;
            }
            // States 1 and 3 leave the run lamp without effect, 2 makes it a continue, and any
            // other state offers a start.
            if (s.state() == 1 || s.state() == 3) return {};
            if (s.state() == 2)
                return ask(QStringLiteral("Continue Schedule ") + name + QLatin1Char('?'), QStringLiteral("Continue Schedule"),
                           11, QStringLiteral("Cont schedule on controller"), {{RunWord, 0}});
            return ask(QStringLiteral("Start Schedule ") + name + QLatin1Char('?'), QStringLiteral("Start Schedule"), 11,
                       QStringLiteral("Started schedule on controller"),
                       {{StartStage, stageWord(startStage)}, {RunWord, 0}});
        case Lamp::Hold:
            if (s.state() != 1) return {};
            return ask(QStringLiteral("Hold Schedule ") + name + QLatin1Char('?'), QStringLiteral("Hold Schedule"), 13,
                       QStringLiteral("Hold schedule on controller"), {{RunWord, 1}});
        case Lamp::Stop:
            if (!s.active()) return {};
            return ask(QStringLiteral("Stop Schedule ") + name + QLatin1Char('?'), QStringLiteral("Stop Schedule"), 12,
                       QStringLiteral("Stop schedule on controller"), {{RunWord, 2}});
    }
    return {};
}
}  // namespace

void send(int node, const RunCommand& c, const QString& device) {
    commsCls& comms = *svc().comms;
    // A register and its value share one index in the two arrays, so the order in c.writes is the
    // order in the queue.
    for (int i = 0; i < c.writes.size() && i < kWriteQueue; ++i) {
        comms.writeRegister[i] = int16_t(c.writes[i].first);
        comms.writeValue[i] = c.writes[i].second;
    }
    comms.writeToController(int16_t(node), 0, int32_t(c.writes.size()), {device, c.action});
}

RunCommand command(ProfilerFamily f, Lamp lamp, int16_t status, int16_t offline, double startStage,
                   const QString& profileName) {
    if (f == ProfilerFamily::TSeries) return tseries(lamp, TSeriesRunStatus{status}, startStage);
    return quillon(lamp, QuillonSVRunStatus{status}, offline, startStage, profileName);
}
}  // namespace runcontrol
