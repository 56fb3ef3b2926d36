#pragma once
// Milliseconds since the last keyboard or mouse input to any window of the station.
#include <QElapsedTimer>
#include <QObject>

class IdleClock : public QObject {
public:
    IdleClock();
    void install();           // watches the application's input events
    qint64 idleMs() const;    // time since the last input (since install when none came)
    void touch();             // counts as input now
    void setNowForTest(qint64 ms) { m_testOffset = ms; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QElapsedTimer m_clock;
    qint64 m_lastInput = 0;
    qint64 m_testOffset = 0;
};
