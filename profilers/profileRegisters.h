#pragma once
// Registers of the T-Series (types 8, 9) and Quillon SV (type 18) that the profilers read and
// write, counted from 1, with the index in rawRegisterImage where the poll leaves each word.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace TSeriesRegisterMap {
constexpr int Setpoint = 1;
constexpr int StartProfileStage = 2;  // profile × 100 + stage
constexpr int RunWord = 12;        // 0 run or continue, 1 hold, 2 stop
constexpr int HeaderFirst = 87, HeaderCount = 5;
constexpr int StageFirst = 92, StageCount = 10;
constexpr int PollFirst = 129, PollCount = 12;
constexpr int ProfileNumber = 9;  // the controller profile the download fills and Run starts
// rawRegisterImage indexes (register − 129)
constexpr int RawPv = 0, RawSp = 1, RawOut = 2, RawStatus = 4, RawProfileStage = 6, RawTotalStages = 7,
              RawStageTime = 8, RawStageSp = 9, RawTimeLeft = 10, RawCyclesLeft = 11;
}  // namespace TSeriesRegisterMap

namespace QuillonSVRegisterMap {
constexpr int Offline = 1;  // non-zero: offline or a download at the device
constexpr int AlarmAck = 2;
constexpr int SystemEvents = 13;
constexpr int StartStage = 15;
constexpr int RunWord = 16;  // 0 run or continue, 1 hold, 2 stop
constexpr int Loop1Sp = 37, Loop2Sp = 42;
constexpr int HeaderFirst = 101, HeaderCount = 14;
constexpr int StageFirst = 115, StageCount = 14;  // stage n at 115 + 14n
constexpr int PollFirst = 1, PollCount = 57;
// rawRegisterImage indexes (register − 1)
constexpr int RawOffline = 0, RawEvents = 12, RawNameFirst = 16, RawNameWords = 7, RawStage = 23,
              RawStartStageMax = 24, RawTimeLeft = 26, RawCyclesLeft = 27, RawLoop1Pv = 35, RawLoop1Sp = 36,
              RawStatus = 38, RawLoop2Pv = 40, RawLoop2Sp = 41;
}  // namespace QuillonSVRegisterMap

// Register 133 of the T-Series.
struct TSeriesRunStatus {
    int16_t word = 0;
    bool running() const { return word & 1; }
    bool held() const { return word & 2; }
    bool stopped() const { return word & 4; }
    bool active() const { return running() || held(); }
};

// Register 39 of the Quillon SV: bits 0..1 as a number (0 none, 1 running, 2 held), bit 2 stopped.
struct QuillonSVRunStatus {
    int16_t word = 0;
    int state() const { return word & 3; }
    bool active() const { return state() != 0; }
    bool stopped() const { return word & 4; }
};

// Lamps of the run panel; a status with none of its three bits set leaves them as they were.
struct RunLamps {
    bool run = false, hold = false, stop = false;
    void follow(bool runBit, bool holdBit, bool stopBit);
};

namespace runview {
// Rows 1..7 of the T-Series run grid from the 12 polled words and the loop's scale factor.
QStringList tseriesRows(const int16_t* raw, double scaleFactor);
QStringList tseriesHeads();
// word × 0.01 with two decimals.
QString hundredths(int16_t word);
// A loop word by its row's scale factor (1, 0.1, 0.01, 0.001).
QString scaled(int16_t word, double scaleFactor);
// The profile name a Quillon SV keeps in registers 17..23.
QString svProfileName(const int16_t* raw);
QString svStageLine(const int16_t* raw);
QString svCycleLine(const int16_t* raw);
}  // namespace runview
