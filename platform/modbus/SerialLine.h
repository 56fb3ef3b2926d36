#pragma once
// The serial line of the Modbus bus: a tty opened non-blocking in raw mode with the settings of
// Modserv.ini, read and written straight through its file descriptor. No buffering of its own:
// the bus reads what the kernel holds when the line has something, and writes a request whole.
// One owner, one thread.
#include "platform/modbus/ModservIni.h"

#include <cstddef>
#include <sys/types.h>

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine() { close(); }
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens the device and sets the line; false when it cannot be opened or is not a terminal. A
    // pseudo-terminal may refuse some line settings; it is still usable.
    bool open(const SerialSettings& s);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // What the kernel holds, at most size bytes: the count, 0 when nothing is there, -1 when the
    // line has failed (the device gone, the other end of a pseudo-terminal closed).
    ssize_t read(char* buf, size_t size);
    // As much as the line takes now: the count (0: none now), -1 when the line has failed.
    ssize_t write(const char* buf, size_t size);
    // Drops what has been received and not read yet.
    void dropInput();

private:
    int m_fd = -1;
};
