#pragma once
// What the run, hold and stop lamps of a profiler window do for the controller's last polled
// status: nothing, a refusal, or a question, a right with its audit action, and the registers
// to write in order.
#include "profilers/profileFamily.h"

#include <QString>
#include <QVector>

#include <cstdint>

struct RunCommand {
    bool offered = false;  // false: the click does nothing and shows nothing
    QString refusal;       // shown instead when not empty (title "Save Profile")
    QString question, title;
    int right = 0;
    QString action;
    QVector<QPair<int, int16_t>> writes;  // register, value
};

namespace runcontrol {
enum class Lamp { Run, Hold, Stop };
// status: register 133 (T-Series) or 39 (Quillon SV); offline: Quillon SV register 1;
// startStage: the start-stage entry; profileName: the name the Quillon SV holds.
RunCommand command(ProfilerFamily f, Lamp lamp, int16_t status, int16_t offline, double startStage,
                   const QString& profileName);
// Hands the writes to the station's write queue for node address `node`, in order; the queue
// drops them without a message while it cannot send (simulation, a transfer, a write in flight).
// `device`: the name the command was audited under; should the writes not reach the device, the
// audit trail says so after the command's own line.
void send(int node, const RunCommand& c, const QString& device = QString());
}  // namespace runcontrol
