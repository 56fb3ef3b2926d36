#pragma once
// The polling timer. start(), stop() and isActive() are the station's switch (start-up, project
// load, Device Setup, exit) and keep their QTimer meaning. hold() and release() belong to the
// polling engine: it holds the ticks while a read is in flight, so that a short interval does not
// wake the station for ticks that could send nothing; holding leaves the switch as it is.
// Calls must go through this type: QTimer's own start/stop are not virtual.
#include <QTimer>

#include <functional>

class PollTimer : public QTimer {
public:
    using QTimer::QTimer;
    void start() {
        m_on = true;
        if (!m_held) QTimer::start();
    }
    void start(int ms) {
        setInterval(ms);
        start();
    }
    void stop() {
        m_on = false;
        m_held = false;
        QTimer::stop();
        if (m_stopped) m_stopped();
    }
    // Called when the switch goes off (the engine stops the reads it has ahead).
    void setStopHook(std::function<void()> f) { m_stopped = std::move(f); }
    bool isActive() const { return m_on; }

    bool held() const { return m_held; }
    void hold() {
        if (!m_on) return;
        m_held = true;
        QTimer::stop();
    }
    // Ticks come again, the first one interval() from now.
    void release() {
        if (!m_held) return;
        m_held = false;
        if (m_on) QTimer::start();
    }

private:
    bool m_on = false;
    bool m_held = false;
    std::function<void()> m_stopped;
};
