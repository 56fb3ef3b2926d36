/*
 * Steps a copied poll position forward and lists up to maxReads reads. Each round finds the next
 * device that has a read request, records the read, then moves the position as its success would.
 * With a type 0 device first and a type 2 device second, the list runs groups 0, 1 and 2 of the
 * first, one read of the second, then starts over.
 */
#include "comms/PollPlan.h"

#include "comms/ControllerType.h"

std::vector<PlannedRead> planReads(PollPosition p, const QVector<int16_t>& list, int addressCount,
                                   const std::array<int16_t, 128>& controllerType, int maxReads) {
    std::vector<PlannedRead> out;
    if (addressCount <= 0 || list.value(0) < 1) return out;
    const auto typeAt = [&](int pos, int16_t* node) {
        *node = list.value(pos);
        return *node >= 1 && *node <= 128 ? controllerType[size_t(*node - 1)] : int16_t(-1);
    };
    while (int(out.size()) < maxReads) {
        // The tick: devices without a read request are passed over (pollingEngine::skipUnpolledDevices).
        int16_t node = 0, type = -1;
        bool found = false;
        // The bound ends the search after a full round of the list when no device can be polled.
        for (int tries = 0; tries <= addressCount; ++tries) {
            if (p.readCount < 0 || p.readCount >= addressCount) p.readCount = 0;
            type = typeAt(p.readCount, &node);
            if (node < 1 || node > 128) return out;
            if (pollRequestFor(type, 0)) {
                found = true;
                break;
            }
            ++p.readCount;
            p.readGroup = 0;
        }
        if (!found) return out;
        if (astrelFamily(type) && (p.readGroup < 0 || p.readGroup > 2)) p.readGroup = 0;
        const int16_t group = astrelFamily(type) ? p.readGroup : 0;
        const auto req = pollRequestFor(type, group);
        if (!req) return out;
        out.push_back({node, req->startRegister, req->registerCount, int16_t(node - 1), type, group});
        // Its completion (pollingEngine::onReadComplete).
        if (astrelFamily(type)) {
            const int16_t g = p.readGroup > 2 ? 0 : p.readGroup;
            if (g < 2) {
                p.readGroup = int16_t(g + 1);
            } else {
                p.readGroup = 0;
                ++p.readCount;
            }
        } else {
            ++p.readCount;
        }
        // The jump replaces the normal step after the first planned read and happens once, as the
        // flag is cleared in the copy; a position past the list is set to 0 by the next search.
        if (p.resetReadAdd) {
            p.resetReadAdd = false;
            p.readCount = p.lastAryPosWritten;
            p.readGroup = 0;
        } else if (p.readCount >= addressCount || p.readCount < 0) {
            p.readCount = 0;
        }
    }
    return out;
}
