#pragma once
// A sampling timer whose interval comes from files and the set-up: an interval of 0 or below
// leaves it without ticks (a zero-interval QTimer would fire continuously).
#include <QTimer>

class SampleTimer : public QTimer {
    Q_OBJECT
public:
    using QTimer::QTimer;
    void setEnabled(bool on) {
        m_enabled = on;
        if (on && m_interval > 0) start(m_interval);
        else stop();
    }
    bool enabled() const { return m_enabled; }
    void setIntervalMs(int ms) {
        m_interval = ms;
        if (ms > 0) setInterval(ms);
        setEnabled(m_enabled);
    }
    int intervalMs() const { return m_interval; }

private:
    bool m_enabled = false;
    int m_interval = 1000;
};
