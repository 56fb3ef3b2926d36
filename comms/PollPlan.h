#pragma once
// The reads the polling engine would send next if each of them succeeded and nothing else
// happened meanwhile: the positions, Astrel groups, passed-over devices, wraps and the jump back
// after a write of its own handlers, worked out ahead on a copy of the state. The engine hands
// them to the bus as one run and checks each against its own handling as its event comes, so a
// plan that no longer holds only ends the run early; it never decides what is decoded.
#include <QVector>

#include <array>
#include <cstdint>
#include <vector>

struct PlannedRead {
    int16_t node = 0, start = 0, count = 0;   // the request
    int16_t device = 0, type = 0, group = 0;  // what its reply is decoded for
};

struct PollPosition {
    int16_t readCount = 0;  // commsCls::deviceReadCount
    int16_t readGroup = 0;  // commsCls::deviceReadGroup
    bool resetReadAdd = false;
    int16_t lastAryPosWritten = 0;
};

// At most maxReads reads from the position p, over the list of node addresses (addressCount
// of them) with the ControllerType of each device index.
std::vector<PlannedRead> planReads(PollPosition p, const QVector<int16_t>& activeDeviceList, int addressCount,
                                   const std::array<int16_t, 128>& controllerType, int maxReads);
