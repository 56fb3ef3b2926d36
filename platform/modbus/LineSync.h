#pragma once
// Which requests of each node on the line may still be answered, so that a reply is taken only
// for the request it answers, however late the replies of the others come.
//
// RTU carries no transaction id: a reply is known by its node, function and size alone. A request
// that went unanswered (a timeout), was answered garbled, or was cut short by a frame that answers
// nothing asked, may still be answered at any later time. Such requests are kept per node, in the
// order they went out. A controller answers its requests in order, so a frame that can only be
// the reply of some kept requests (or of a later one) shows that every request before the first
// of them is done: those are forgotten. A request goes on the wire only when no kept request of
// its node could be answered by a frame that also answers it; otherwise a probe goes first, a
// short read of a size that no kept request up to the last such one has, so that its reply,
// whenever it comes, shows them all done. A probe that is not answered either is kept too, and
// the next probe takes its size again where it can, so a silent node keeps few sizes.
//
// This holds at any delay, with replies lost or not, as long as the controllers answer in order.
// Out-of-order limit: a controller that answers its requests out of order (or a second master on
// the line) can still have an older reply taken for a newer request of the same size.
// Exceptions carry no size: one is reported as the failure of the transaction it came in, and that
// transaction is still kept as unanswered when an older kept read could have caused it.
// Memory is bounded: past kKept runs, the oldest are merged into one set of sizes whose order is
// lost; that costs probes, never a wrong reply. When every read size is kept before the last
// conflicting request, the probe reads a size that is kept: its reply is never taken, it only
// lets the older replies drain.
//
// Plain bookkeeping, no I/O; the bus calls it from its own thread only.
#include "platform/modbus/RtuFrame.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

class LineSync {
public:
    static constexpr int kKept = 32;
    enum class Verdict {
        Answer,  // the reply of the request on the wire; every older request of the node is done
        Older,   // may be the reply of a kept request: those before it are done; the one on the wire still waits
        Stray,   // answers nothing asked: the request on the wire is kept, the node is probed before it is trusted
    };

    // Whether a reply to r could be taken for the reply of a kept request of its node.
    bool needsProbe(const rtu::Request& r) const;
    // The probe to send before r: a read within registers the node has answered before (else
    // within r's own).
    rtu::Request probe(const rtu::Request& r) const;
    // r got no answer, or a garbled one: its reply may still come.
    void unanswered(const rtu::Request& r);
    // A recognised frame of f.node came; onWire is the request waiting on that node (or null).
    Verdict frame(const rtu::Frame& f, const rtu::Request* onWire);

    // Nothing of the node is kept.
    bool inStep(uint8_t node) const { return m_nodes[node].runs.empty() && m_nodes[node].merged.none(); }
    // Requests of the node kept in order (runs of one size count once), for the bound's tests.
    int keptRuns(uint8_t node) const { return int(m_nodes[node].runs.size()); }

private:
    // A key is what a frame can be told by: 1..125 a read of that many registers, kFc06 and kFc16
    // writes, kBarrier an unknown request (no frame answers it; it conflicts with every request).
    static constexpr uint8_t kBarrier = 0, kFc06 = 126, kFc16 = 127;
    static uint8_t keyOf(const rtu::Request& r);
    static bool mayAnswer(const rtu::Frame& f, uint8_t key);

    struct Run {
        uint8_t key;
        uint32_t count;  // requests of that key one after the other
    };
    struct Node {
        std::vector<Run> runs;    // oldest first
        std::bitset<128> merged;  // keys of requests older than every run, their order lost
        uint16_t knownAddress = 0, knownCount = 0;  // the last read the node answered
    };
    void keep(Node& n, uint8_t key);
    // The index of the last run that conflicts with a request of this key: -1 when only merged
    // ones do, -2 when none does.
    static int lastConflict(const Node& n, uint8_t key);

    std::array<Node, 256> m_nodes{};
};
