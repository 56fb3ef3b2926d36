#include "platform/modbus/LineSync.h"

#include <algorithm>

uint8_t LineSync::keyOf(const rtu::Request& r) {
    switch (r.function()) {
        case 3: return static_cast<uint8_t>(std::clamp<int>(r.count, 1, 125));
        case 6: return kFc06;
        default: return kFc16;
    }
}

bool LineSync::mayAnswer(const rtu::Frame& f, uint8_t key) {
    if (key == kBarrier) return false;
    if (key == kFc06) return f.function == 6;
    if (key == kFc16) return f.function == 16;
    return f.function == 3 && (f.kind == rtu::Frame::Exception || f.wordCount == key);
}

int LineSync::lastConflict(const Node& n, uint8_t key) {
    for (int i = int(n.runs.size()) - 1; i >= 0; --i)
        if (n.runs[size_t(i)].key == key || n.runs[size_t(i)].key == kBarrier) return i;
    return n.merged.test(key) || n.merged.test(kBarrier) ? -1 : -2;
}

bool LineSync::needsProbe(const rtu::Request& r) const { return lastConflict(m_nodes[r.node], keyOf(r)) > -2; }

rtu::Request LineSync::probe(const rtu::Request& r) const {
    const Node& n = m_nodes[r.node];
    const uint8_t key = keyOf(r);
    // Sizes a frame of which could still be the reply of a kept request up to the last conflict.
    std::bitset<128> used = n.merged;
    const int last = lastConflict(n, key);
    for (int i = 0; i <= last; ++i) used.set(n.runs[size_t(i)].key);
    used.set(key);
    used.set(kBarrier);
    used.set(kFc06);
    used.set(kFc16);
    int count = 0;
    // The size of a probe kept after the last conflict, newest first: the node keeps few sizes.
    for (int i = int(n.runs.size()) - 1; i > last && count == 0; --i)
        if (!used.test(n.runs[size_t(i)].key)) count = n.runs[size_t(i)].key;
    // Else the smallest free size, one register above a free one where it can: a controller
    // that answers a register short is then not taken for an older probe's late reply.
    for (int c = 1; c <= 125 && count == 0; ++c)
        if (!used.test(size_t(c)) && (c == 1 || !used.test(size_t(c - 1)))) count = c;
    for (int c = 1; c <= 125 && count == 0; ++c)
        if (!used.test(size_t(c))) count = c;
    if (count == 0) count = key <= 125 && key != kBarrier ? key : 1;  // drains only (see the header)
    rtu::Request p;
    p.node = r.node;
    p.write = false;
    p.count = static_cast<uint16_t>(count);
    // Within a read the node has answered: should that read have been shorter, the node may
    // refuse the probe, an answer all the same.
    p.address = n.knownCount > 0 ? n.knownAddress : r.address;
    if (int(p.address) + count > 65536) p.address = static_cast<uint16_t>(65536 - count);
    return p;
}

void LineSync::keep(Node& n, uint8_t key) {
    if (!n.runs.empty() && n.runs.back().key == key && key != kBarrier) {
        ++n.runs.back().count;
        return;
    }
    n.runs.push_back({key, 1});
    if (n.runs.size() > size_t(kKept)) {
        n.merged.set(n.runs.front().key);
        n.runs.erase(n.runs.begin());
    }
}

void LineSync::unanswered(const rtu::Request& r) { keep(m_nodes[r.node], keyOf(r)); }

LineSync::Verdict LineSync::frame(const rtu::Frame& f, const rtu::Request* onWire) {
    Node& n = m_nodes[f.node];
    // The earliest kept request the frame can answer: a reply to a merged one leaves all as is.
    for (size_t k = 0; k < n.merged.size(); ++k)
        if (n.merged.test(k) && mayAnswer(f, uint8_t(k))) return Verdict::Older;
    for (size_t i = 0; i < n.runs.size(); ++i) {
        if (!mayAnswer(f, n.runs[i].key)) continue;
        n.merged.reset();
        n.runs.erase(n.runs.begin(), n.runs.begin() + std::ptrdiff_t(i));
        if (--n.runs.front().count == 0) n.runs.erase(n.runs.begin());
        return Verdict::Older;
    }
    if (onWire && rtu::answers(f, *onWire)) {
        n.runs.clear();
        n.merged.reset();
        // The widest read answered: a probe's few registers do not replace a poll's.
        if (f.kind == rtu::Frame::Reply && !onWire->write && onWire->count >= n.knownCount) {
            n.knownAddress = onWire->address;
            n.knownCount = onWire->count;
        }
        return Verdict::Answer;
    }
    if (onWire) keep(n, keyOf(*onWire));
    keep(n, kBarrier);
    return Verdict::Stray;
}
