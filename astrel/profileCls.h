#pragma once
// The Astrel schedule being edited or transferred: a header (stage 0) and up to 99 stages of 28
// words each. One instance for the whole station (svc().profile). Plain logic: the Schedules tab
// is a view of it and redraws itself after each operation.
//
// Every word is a double: counts and times whole, set points and bands in engineering units,
// bit sets and two-byte words as signed 16-bit values (bit 15 set is a negative number).
// Loops are indexed by loop number: step word 12 + L and header word 10 + L belong to loop L.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace astrel {
constexpr int kSchedWords = 28;
constexpr int kSchedStages = 100;  // the header and 99 stages
constexpr int kMaxStages = 99;
using StageWords = std::array<double, kSchedWords>;
using ScheduleTable = std::array<StageWords, kSchedStages>;

namespace hdr {
constexpr int AutoStartMode = 0, MonthYear = 1, DayOfWeekDay = 2, MinuteHour = 3, NameFirst = 4, NameLast = 8;
constexpr int StageCount = 9, LoopsNotProfiled = 10, FirstBand = 11;
}  // namespace hdr
namespace stp {
constexpr int Hours = 0, MinSec = 1, EventsLow = 2, EventsHigh = 3, GuarSoak = 4, WaitLoops = 5, WaitPoints = 6;
constexpr int WaitInputs = 7, WaitSp = 8, RecycleStep = 9, RecycleCount = 10, WaitDeltas = 11, DeltaSp = 12;
constexpr int FirstLoopSp = 13;
}  // namespace stp

StageWords clearedHeader();
StageWords emptyStage();
// A word as the signed 16-bit value its bits and bytes are read from; nullopt when it lies
// outside -32768..32767 (or is not a number).
std::optional<int16_t> asWord(double v);
}  // namespace astrel

class profileCls {
public:
    profileCls();

    // One word of one stage; an index outside 0..27 or 0..99 throws std::out_of_range.
    double profileDataArray(int word, int stage) const;
    void setProfileDataArray(int word, int stage, double v);
    const astrel::ScheduleTable& table() const { return m_data; }
    void setTable(const astrel::ScheduleTable& t) { m_data = t; }

    // Header word 9 as a stage count 1..99 (a value outside it gives the nearest end).
    int stageCount() const;
    void setStageCount(int n);

    // The header cleared, every stage empty (recycle to stage 1).
    void clearProfArray();
    void copySegment(int sN);
    // False (nothing changes) before the first copy.
    bool pasteSegment(int sN);
    // An empty stage at sN in a schedule of tSn stages; false (nothing changes) when the
    // schedule is full or sN is outside 1..tSn.
    bool insertProfSegment(int sN, int tSn);
    // Removes stage sN of tSn; the stages from tSn up are emptied. Returns the stage that is
    // current afterwards, nullopt (nothing changes) when sN is outside 1..tSn or tSn < 2.
    std::optional<int> deleteProfSegment(int sN, int tSn);
    bool copyBufferFilled() const { return m_copyFilled; }

    // The schedule name into header words 4..8: ten single-byte characters, blank padded,
    // the first of each pair in the low byte.
    void convertProfName(const QString& name);
    // Header words 4..8 as ten characters, a 0 byte shown as a blank (not trimmed).
    QString scheduleName() const;

    // Row rule of the schedule grid: columns 1 Hours, 2 Mins, 3 Secs, 4 Rec Cnt, 5 Rec Step,
    // 5 + L the SP of loop L. nullopt for a byte cell whose word is no 16-bit value.
    std::optional<double> cell(int stage, int column) const;
    // A value typed into a cell, into the model (minutes and seconds keep their other byte).
    bool setCell(int stage, int column, double v);

private:
    astrel::ScheduleTable m_data{};
    astrel::StageWords m_copy{};
    bool m_copyFilled = false;
};
