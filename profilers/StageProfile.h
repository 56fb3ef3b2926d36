#pragma once
// A ramp/soak profile of up to 64 stages as the operator edits it: a header of global settings
// and 64 stage records, all held as doubles in engineering units. Plain data and the editing
// commands that work on whole stages; the grid rules live in ProfileEditor.
//
// Stage words (both families): 0 number, 1 StageType, 2 SP, 3 ramp, 4 events, 5 hold-back type,
// 6 dwell, 7 jump-to (0-based), 8 jump cycles, 9 End SP; the Quillon SV adds 10 loop-2 SP,
// 11 events 4..6, 12 loop-2 hold-back type, 13 loop-2 End SP.
#include "profilers/profileFamily.h"

#include <QString>
#include <QVector>

#include <array>

class StageProfile {
public:
    static constexpr int kStages = 64;
    // Header words of the Quillon SV.
    static constexpr int SvTotalWord = 6, SvNameWord = 7, SvNameWords = 7;

    explicit StageProfile(ProfilerFamily f = ProfilerFamily::TSeries);

    ProfilerFamily family() const { return m_family; }
    const FamilyTraits& traits() const { return ::traits(m_family); }

    QVector<double> header;
    std::array<QVector<double>, kStages> stages;

    // Loop low limits that new and reset stages take as their setpoints.
    void setLowLimits(double loop1, double loop2) { m_low1 = loop1; m_low2 = loop2; }
    double lowLimit(int loop) const { return loop == 2 ? m_low2 : m_low1; }

    // Stages in use: the T-Series keeps it beside the header, the Quillon SV in header word 6.
    int totalStages() const;
    void setTotalStages(int n);

    // A new profile: the family's header defaults, every stage new and numbered.
    void clear();
    // Words 1.. of stage index i to the new-stage values; word 0 stays.
    void resetStage(int index);

    // Stage n counted from 1. False (nothing changed) when the command does not apply.
    void copyStage(int n);
    bool pasteStage(int n);
    bool hasCopy() const { return m_copyValid; }
    bool insertStage(int n);  // at n, the stages from n moving down; needs a total below 64
    bool deleteStage(int n);  // stages after n move up; needs a total above 1

    // Stage event box b (0-based) of stage index i.
    bool event(int index, int box) const;
    void setEvent(int index, int box, bool on);

    // The setpoint a row shows for loop 1 or 2: the End SP for an End stage.
    double shownSetpoint(int index, int loop) const;
    int stageType(int index) const;

    // Quillon SV: the first 14 Latin-1 characters of the name into header words 7..13.
    void setProfileName(const QString& name);
    QString profileName() const;

    // What saves and downloads rely on: stage numbers equal their index, End SPs 0 but on End stages.
    void numberStagesAndClearEndSp();

private:
    QVector<double> newStage(int index) const;

    ProfilerFamily m_family;
    int m_total = 1;
    double m_low1 = 0, m_low2 = 0;
    QVector<double> m_copy;
    bool m_copyValid = false;
};
