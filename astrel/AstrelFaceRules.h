#pragma once
// Rules of the Astrel detail view that need no window: the guards of the faceplate, the event
// words, the active-event cycle, the I/O lamp bits and the schedule status panel.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace astrel {

// A guard's answer: refused with its message and title (an empty title is the application's).
struct Refusal {
    QString text;
    QString title;
};
std::optional<Refusal> loopsGuard(int loopCount);
std::optional<Refusal> runModeGuard(const QString& deviceName, int16_t state16);
// loopIndex 0..14, 99 for a monitor point.
std::optional<Refusal> spLockGuard(int loopIndex, int16_t loops56, int16_t state16);
std::optional<Refusal> eventsGuard(int eventCount);

// Registers 13 and 14 from the tick marks of events 1..n.
std::pair<int16_t, int16_t> eventWords(const std::vector<bool>& ticked);
// Whether event k (1..32) is on in registers 13 and 14.
bool eventOn(int k, int16_t w13, int16_t w14);

// The "Events Active: " cycle: up to eight names, one per call, starting again after the last.
class ActiveEventCycle {
public:
    // names: the names of the active events in event order.
    QString next(const QStringList& activeNames);
    int index() const { return m_index; }

private:
    int m_index = 0;
};

// Register and bit of the lamp of input k / output k (k from 1).
std::pair<int, int> inputLamp(int k);
std::pair<int, int> outputLamp(int k);

// The word with one bit flipped, as a signed 16-bit value.
int16_t toggledBit(int16_t word, int bit);

// The schedule status panel for a profile state; nullopt for a state it does not interpret.
struct ScheduleStatus {
    QString title, stageLine, infoLine;
    bool run = false, stop = false, hold = false, stepButtons = false;
};
struct ScheduleWords {
    int16_t state = 0, stage = 0, hours = 0, minSec = 0, w27 = 0, w28 = 0, w29 = 0;
};
std::optional<ScheduleStatus> scheduleStatus(const ScheduleWords& w, const QString& name);

// What the view says when the station's write path cannot take a command now.
QString notSentText();

// Batch, lot or a device text made safe for a comma-separated row or an audit line: the shared
// record-field cleaning (commas dropped, line breaks and control characters blanked), trimmed.
QString recordField(const QString& s);

}  // namespace astrel
