#pragma once
// Whether the master is in step with each node on the line, that is whether the node's next
// reply can only be the answer to the request on the wire.
//
// RTU carries no transaction id: a reply is known by its node, function and size alone. After a
// request went unanswered (a timeout) or was answered garbled, that node's reply may still be on
// its way, however late, and would look like the answer to a later request of the same size. So
// such a node is out of step: before anything else it is asked a probe, a short read whose reply
// differs in size from the reply of every read to it that may still be answered. A controller
// answers its requests in order, so once the probe's own reply has come no older reply of that
// node can follow, and the node is in step again. Until then its frames are dropped unread.
//
// Residual limit: the sizes of only the last kRemembered unanswered reads of a node are kept
// apart from the probe's. A reply that comes after more than kRemembered later requests to its
// node went unanswered (each of them a reply timeout, so many seconds late), or a controller that
// answers out of order, can still have an old reply taken for the probe's; the node is then
// trusted while a reply of an unanswered probe may still come, and a later read of that probe's
// size could take its words.
//
// Plain bookkeeping, no I/O; the bus calls it from its own thread only.
#include "platform/modbus/RtuFrame.h"

#include <array>
#include <cstdint>

class LineSync {
public:
    static constexpr int kRemembered = 8;

    bool inStep(uint8_t node) const { return !m_nodes[node].outOfStep; }
    // The probe to send to an out-of-step node before `next`, the request waiting for it: a read
    // within registers the node has answered before (else within next's own), of a size no
    // unanswered read of that node has.
    rtu::Request probe(uint8_t node, const rtu::Request& next) const;
    // r got no answer, or a garbled one, or an answer that can't be trusted: its reply may still come.
    void unanswered(const rtu::Request& r);
    // r was answered while the node was in step, or r was the node's probe.
    void answered(const rtu::Request& r, bool probe);
    // Whether f, a frame of an out-of-step node, can be the reply of one of its unanswered requests.
    bool mayBeOlderReply(const rtu::Frame& f) const;
    // A frame of the node came while no request of it was waiting for one, or an intact frame
    // that answers the request on the wire wrongly (no reply of that request is still to come).
    void stray(uint8_t node) { m_nodes[node].outOfStep = true; }

private:
    struct Node {
        bool outOfStep = false;
        std::array<uint16_t, kRemembered> sizes{};  // register counts of unanswered reads
        int held = 0, next = 0;
        bool writeHeld = false;  // a write among its unanswered requests
        uint16_t knownAddress = 0, knownCount = 0;  // the last read the node answered
    };
    std::array<Node, 256> m_nodes{};
};
