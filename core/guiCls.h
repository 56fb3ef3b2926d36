#pragma once
// Two values shared between windows.
#include <QString>

class guiCls {
public:
    QString curTrendForm;          // "RTPlot", "History Plot" or "Loop Tuning"
    bool updateInProgress = false; // the 500 ms thumbnail refresh is running
};
