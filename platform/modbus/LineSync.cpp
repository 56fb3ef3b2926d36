#include "platform/modbus/LineSync.h"

#include <algorithm>

rtu::Request LineSync::probe(uint8_t node, const rtu::Request& next) const {
    const Node& n = m_nodes[node];
    rtu::Request p;
    p.node = node;
    p.write = false;
    p.address = n.knownCount > 0 ? n.knownAddress : next.address;
    // The smallest size that no unanswered read has: at most kRemembered + 1 registers, from the
    // first register of a read the node has answered. Should that read have been shorter, the node
    // may refuse the probe: a failure, never a wrong word.
    const auto taken = [&n](int count) {
        for (int i = 0; i < n.held; ++i)
            if (n.sizes[size_t(i)] == count) return true;
        return false;
    };
    int count = 1;
    while (taken(count)) ++count;
    p.count = static_cast<uint16_t>(count);
    return p;
}

void LineSync::unanswered(const rtu::Request& r) {
    Node& n = m_nodes[r.node];
    n.outOfStep = true;
    if (r.function() != 3) {  // a write's echo can never pass for a read's reply
        n.writeHeld = true;
        return;
    }
    n.sizes[size_t(n.next)] = r.count;
    n.next = (n.next + 1) % kRemembered;
    n.held = std::min(n.held + 1, kRemembered);
}

void LineSync::answered(const rtu::Request& r, bool probe) {
    Node& n = m_nodes[r.node];
    if (probe) {
        n.outOfStep = false;
        n.held = 0;
        n.next = 0;
        n.writeHeld = false;
        return;
    }
    if (r.function() == 3) {
        n.knownAddress = r.address;
        n.knownCount = r.count;
    }
}

bool LineSync::mayBeOlderReply(const rtu::Frame& f) const {
    const Node& n = m_nodes[f.node];
    if (f.kind != rtu::Frame::Reply) return false;
    if (f.function != 3) return n.writeHeld;
    for (int i = 0; i < n.held; ++i)
        if (n.sizes[size_t(i)] == f.wordCount) return true;
    return false;
}
